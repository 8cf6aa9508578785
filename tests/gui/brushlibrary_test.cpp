// The brush library across a run of the application under Xvfb, as a new user meets it: an empty
// profile starts with its whole folder tree and one category holding one brush; a profile whose
// first brush is large paints a stroke of that width; and closing the application leaves every
// category's "ico.dtt", the tab separators and each plain brush's factory copy on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLarge = 40;

// Runs the scenario body in a session with the test canvas, then closes the application.
tstest::AppRun runLibraryScenario(const tstest::TempDir& dir, const std::string& body) {
  const tstest::ScenarioHooks hooks(dir.path());
  const std::string scenario =
      tstest::kBrushScenarioHelpers + body + "echo SCENARIO_DONE\n" + tstest::closeAndDontSave();
  return tstest::runAppScenario(scenario, dir.path(), 300);
}

std::vector<fs::path> categoryFolders(const fs::path& settings) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(settings))
    if (e.is_directory()) out.push_back(e.path());
  return out;
}

std::vector<std::string> brushStems(const fs::path& category) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(category))
    if (e.is_regular_file() && e.path().extension() == ".dat") out.push_back(e.path().stem().string());
  return out;
}

// What a closed application leaves of every category.
void expectLibrarySaved(const fs::path& profile) {
  EXPECT_TRUE(fs::exists(profile / "Data/gsep.dat"));
  for (const fs::path& cat : categoryFolders(profile / "Brush/Settings")) {
    EXPECT_TRUE(fs::exists(cat / "ico.dtt")) << cat;
    for (const std::string& stem : brushStems(cat)) {
      EXPECT_TRUE(fs::exists(cat / "Default" / (stem + ".dat"))) << cat << " " << stem;
      EXPECT_TRUE(fs::exists(cat / "Default" / (stem + ".cdat"))) << cat << " " << stem;
    }
  }
}

}  // namespace

TEST(GuiBrushLibrary, AnEmptyProfileStartsWithTheTreeAndTheFactoryLibrary) {
  tstest::TempDir dir;
  tstest::AppRun run = runLibraryScenario(dir, "");
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  const fs::path profile = dir.path() / "Tessaro Studio";
  for (const char* f : {"Autosaves", "Drawing steps", "Gradients", "Data/Workspace/6", "Logs", "Brush/Brforms",
                        "Brush/Packs", "Brush/Textures", "Brush/Brprevs", "Brush/Groupicons", "Colors/Cmask",
                        "Colors/Presets"})
    EXPECT_TRUE(fs::is_directory(profile / f)) << f;
  EXPECT_EQ(tstest::readFileBytes(profile / "language.txt"), (std::vector<unsigned char>{'E', 'n', 'g', 'l', 'i', 's', 'h'}));
  size_t brushes = 0;
  for (const fs::path& cat : categoryFolders(profile / "Brush/Settings")) brushes += brushStems(cat).size();
  EXPECT_GT(brushes, 1u) << "the factory library, not a lone default brush";
  expectLibrarySaved(profile);
}

TEST(GuiBrushLibrary, TheFirstBrushPaintsAfterAStartAndTheLibraryIsSavedAtClose) {
  tstest::TempDir dir;
  ASSERT_TRUE(tstest::writeBrushLibrary(
      dir.path(), {{L"Large", false, true, float(kLarge)}, {L"Small", false, true, 6}, {L"Eraser", true}}));
  tstest::AppRun run = runLibraryScenario(dir, R"SH(
at "$ox + 300" "$oy + 200"
ts_shoot before
stroke 200
at "$ox + 300" "$oy + 350"
ts_shoot after
echo "OFFSET=$ox $oy"
)SH");
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(dir.path() / "canvas.dump"));
  const int ww = view.windowWidth, wh = view.windowHeight;
  const auto before = tstest::readShot(dir.path(), "before", ww, wh);
  const auto after = tstest::readShot(dir.path(), "after", ww, wh);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  const auto offset = tstest::numbers(tstest::scenarioValues(run.output)["OFFSET"]);
  ASSERT_EQ(offset.size(), 2u);
  const int band = tstest::paintedRows(before, after, ww, int(offset[0]), int(offset[1]), 200);
  EXPECT_GE(band, kLarge - 4) << "the stroke paints with the library's first brush";
  EXPECT_LE(band, kLarge + 4);

  const fs::path profile = dir.path() / "Tessaro Studio";
  expectLibrarySaved(profile);
  EXPECT_EQ(brushStems(profile / "Brush/Settings/Basic").size(), 3u);
}
