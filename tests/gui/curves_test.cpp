// The running application takes its curve presets from the profile and writes them back when it
// closes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/testsupport.h"
#include "ui/_graph.h"

namespace {

_graphpoint pt(double x, double y) {
  _graphpoint p;
  p.x = p.inX = p.outX = x;
  p.y = p.inY = p.outY = y;
  return p;
}

void put32(std::vector<unsigned char>& b, int32_t v) {
  unsigned char t[4];
  std::memcpy(t, &v, 4);
  b.insert(b.end(), t, t + 4);
}

void putCurve(std::vector<unsigned char>& b, std::initializer_list<_graphpoint> pts) {
  put32(b, int32_t(pts.size()));
  for (const _graphpoint& p : pts) {
    unsigned char t[56];
    std::memcpy(t, &p, 56);
    b.insert(b.end(), t, t + 56);
  }
}

}  // namespace

TEST(AppCurves, TheProfileCurvesAreReadAtStartAndSavedAtClose) {
  tstest::TempDir data;
  // 52 presets, two more than the application holds, preset 3 a constant: only a program that
  // read the file can write back 50 presets with preset 3 kept
  std::vector<unsigned char> in;
  put32(in, 142);
  put32(in, 52);
  for (int i = 0; i < 52; i++) {
    if (i == 3)
      putCurve(in, {pt(0, 0.25), pt(1, 0.25)});
    else
      putCurve(in, {pt(0, 1), pt(1, 0)});
  }
  putCurve(in, {pt(0, 1), pt(1, 0.5)});
  auto file = data.path() / "Tessaro Studio" / "Data" / "graph.dat";
  std::filesystem::create_directories(file.parent_path());
  tstest::writeFileBytes(file, in);

  const std::string scenario = std::string(R"(
set -e
ts_start
echo "STARTED"
)") + tstest::closeWindow();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 90);
  ASSERT_NE(run.output.find("STARTED"), std::string::npos) << run.output;
  ASSERT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  _graphminibase presets[numofminigraphsMax];
  _graphminibase global;
  std::string err;
  ASSERT_TRUE(readGraphsFile(file, presets, numofminigraphsMax, global, &err)) << err;
  auto out = tstest::readFileBytes(file);
  int32_t head[2];
  ASSERT_GE(out.size(), 8u);
  std::memcpy(head, out.data(), 8);
  EXPECT_EQ(head[0], 142);
  EXPECT_EQ(head[1], 50);
  EXPECT_NEAR(1 - presets[3].returnXY(0.6).y, 0.75, 1e-6);
  EXPECT_NEAR(1 - presets[4].returnXY(0.6).y, 0.6, 1e-4);
  EXPECT_NEAR(1 - global.returnXY(1).y, 0.5, 1e-6);
}
