// Start-up with the profile's resources, under Xvfb: a profile with form, texture, category icon
// and brush icon folders and one empty pack folder starts to the main loop; closing it writes the
// order of the forms and textures, and the empty pack folder is gone.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

void writePng(const fs::path& file, int side, int channels) {
  fs::create_directories(file.parent_path());
  std::vector<unsigned char> px(size_t(side) * side * channels, 160);
  stbi_write_png(file.c_str(), side, side, channels, px.data(), side * channels);
}

bool holdsName(const std::vector<unsigned char>& bytes, const std::string& name) {
  std::string wide;
  for (char c : name) wide += c, wide += '\0';
  return std::string(bytes.begin(), bytes.end()).find(wide) != std::string::npos;
}

}  // namespace

TEST(GuiResourcesStartup, AProfileWithResourcesStartsAndKeepsTheirOrder) {
  tstest::TempDir dir;
  const fs::path brush = dir.path() / "Tessaro Studio/Brush";
  writePng(brush / "Brforms/Basic/round.png", 32, 1);
  writePng(brush / "Brforms/Basic/Chalk.png", 32, 4);
  writePng(brush / "Textures/Paper/rough.png", 64, 1);
  writePng(brush / "Groupicons/pencil.png", 32, 2);
  writePng(brush / "Brprevs/Set/icon.png", 64, 4);
  fs::create_directories(brush / "Packs/Empty");
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Round", false, true, 20}, {L"Small", false, true, 6},
                                                     {L"Eraser", true}}));
  const std::string scenario = std::string("set -e\nts_start\necho IN_MAIN_LOOP\n") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240);
  ASSERT_NE(run.output.find("IN_MAIN_LOOP"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  const fs::path data = dir.path() / "Tessaro Studio/Data";
  const auto forms = tstest::readFileBytes(data / "brformsarr.dat");
  const auto textures = tstest::readFileBytes(data / "texarr.dat");
  EXPECT_TRUE(holdsName(forms, "Basic/Chalk.png") && holdsName(forms, "Basic/round.png")) << forms.size();
  EXPECT_TRUE(holdsName(textures, "Paper/rough.png")) << textures.size();
  EXPECT_FALSE(fs::exists(brush / "Packs/Empty"));
  EXPECT_TRUE(fs::exists(brush / "Packs"));
}
