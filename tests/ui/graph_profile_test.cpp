// The interface object's curve presets: read from the profile's "Data/graph.dat" when the
// workspace loads, written back when it is saved, and a damaged file never costs a curve.
#include <gtest/gtest.h>

#include <memory>

#include "brush/_brush.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"
#include "ui/_INTERFACE.h"

namespace {

namespace fs = std::filesystem;

_graphpoint pt(double x, double y) {
  _graphpoint p;
  p.x = p.inX = p.outX = x;
  p.y = p.inY = p.outY = y;
  return p;
}

double output(const _graphminibase& c, double x) { return 1 - c.returnXY(x).y; }

struct Captions {
  std::vector<std::string> asked;
  DialogProvider old;
  Captions() {
    old = setDialogProvider([this](const DialogRequest& r) {
      asked.push_back(r.caption);
      DialogAnswer a;
      a.button = 1;
      return a;
    });
  }
  ~Captions() { setDialogProvider(old); }
};

class GraphProfile : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(prof.profile() / "Data"); }
  // the workspace load also loads the brush library into the globals
  void TearDown() override {
    brushf.clear();
    brush = nullptr;
    numberOfBrushes = currentBrush = 0;
  }
  fs::path file() const { return prof.profile() / "Data/graph.dat"; }
  tstest::TempProfile prof;
  Captions dialogs;
};

}  // namespace

TEST_F(GraphProfile, TheWorkspaceReadsTheProfileCurvesAndWritesThemBack) {
  _graphminibase presets[numofminigraphsMax];
  presets[7].points = {pt(0, 0.5), pt(1, 0.5)};  // constant 0.5
  _graphminibase global;
  global.points = {pt(0, 1), pt(1, 0.6)};  // pressure scaled by 0.4
  ASSERT_TRUE(writeGraphsFile(file(), presets, numofminigraphsMax, global));
  const auto written = tstest::readFileBytes(file());

  auto ui = std::make_unique<_INTERFACE>();
  ui->initGraphs();
  ui->loadWorkSpace();
  ASSERT_EQ(ui->numofminigraphs, 50);
  EXPECT_NEAR(output(ui->minigraphs[7], 0.3), 0.5, 1e-6);
  EXPECT_NEAR(output(ui->minigraphs[6], 0.3), 0.3, 1e-4);
  EXPECT_NEAR(output(ui->globalgraph, 0.5), 0.2, 1e-4);
  // the stroke engine and the preset copies use these curves
  EXPECT_EQ(boundGlobalGraph(), &ui->globalgraph);
  _graphminibase c;
  c.copyFromMiniGraph(7);
  EXPECT_NEAR(output(c, 0.9), 0.5, 1e-6);
  EXPECT_TRUE(dialogs.asked.empty());

  ui->saveWorkSpace();
  EXPECT_EQ(tstest::readFileBytes(file()), written);
  ui.reset();
  EXPECT_EQ(boundGlobalGraph(), nullptr) << "no pointer into a destroyed interface";
}

TEST_F(GraphProfile, ADamagedFileKeepsTheCurvesAndIsSetAside) {
  _graphminibase presets[numofminigraphsMax];
  _graphminibase global;
  ASSERT_TRUE(writeGraphsFile(file(), presets, numofminigraphsMax, global));
  const auto sound = tstest::readFileBytes(file());
  auto damaged = sound;
  damaged.resize(1000);  // cut in the middle of a curve
  tstest::writeFileBytes(file(), damaged);

  auto ui = std::make_unique<_INTERFACE>();
  ui->initGraphs();
  ui->minigraphs[3].reset(1);  // what the interface held before the load
  ui->loadWorkSpace();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0], "Curve presets");
  EXPECT_NEAR(output(ui->minigraphs[3], 0.3), 0.5, 1e-6) << "nothing of the damaged file was taken";
  EXPECT_NEAR(output(ui->minigraphs[4], 0.3), 0.3, 1e-4);
  EXPECT_EQ(tstest::readFileBytes(prof.profile() / "Data/graph.dat.damaged"), damaged);

  // the next save writes the curves in use; the damaged bytes stay in their copy
  ui->minigraphs[3].reset(0);
  ui->saveWorkSpace();
  EXPECT_EQ(tstest::readFileBytes(file()), sound);
  EXPECT_EQ(tstest::readFileBytes(prof.profile() / "Data/graph.dat.damaged"), damaged);
}

TEST_F(GraphProfile, AMissingFileKeepsTheCurvesAndAnUnwritableOneIsReported) {
  auto ui = std::make_unique<_INTERFACE>();
  ui->initGraphs();
  ui->globalgraph.reset(1);
  ui->loadWorkSpace();
  EXPECT_NEAR(output(ui->globalgraph, 0.9), 0.5, 1e-6);
  EXPECT_TRUE(dialogs.asked.empty());

  fs::create_directories(file());  // a folder where the file should go
  ui->saveWorkSpace();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0], "Can not save file");
  EXPECT_TRUE(fs::is_directory(file()));
}
