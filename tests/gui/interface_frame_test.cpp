// The running application draws its interface frame over the canvas: a screenshot of the X
// screen shows the menu bar, the tool box with its buttons and the layers panel. The shot is kept
// in the build folder; with TESSARO_UPDATE_REFERENCE=1 it becomes the committed reference
// tests/gui/interface-frame-reference.png.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/testsupport.h"

namespace {

struct Shot {
  int w = 0, h = 0;
  unsigned char* px = nullptr;
  ~Shot() { stbi_image_free(px); }
  const unsigned char* at(int x, int y) const { return px + (size_t(y) * size_t(w) + size_t(x)) * 3; }
  bool near(int x, int y, int r, int g, int b, int tol = 6) const {
    const unsigned char* p = at(x, y);
    return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
  }
};

}  // namespace

TEST(InterfaceFrame, TheRunningApplicationDrawsItsWindowsOverTheCanvas) {
  tstest::TempDir data;
  const std::filesystem::path shot = std::filesystem::current_path() / "interface-frame.png";
  std::filesystem::remove(shot);
  const std::string scenario = std::string(R"SH(
set -e
# ts_start returns once the application has drawn its settled interface.
ts_start
import -window root ')SH") + shot.string() + R"SH('
echo "SHOT"
)SH" + tstest::closeWindow();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  ASSERT_NE(run.output.find("SHOT"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  Shot s;
  int n = 0;
  s.px = stbi_load(shot.c_str(), &s.w, &s.h, &n, 3);
  ASSERT_NE(s.px, nullptr);
  ASSERT_GE(s.w, 1000);
  ASSERT_GE(s.h, 700);
  // Panels in the first window colour (theme 3: 47, 51, 51), captions in the third (68, 68, 67).
  EXPECT_TRUE(s.near(800, 10, 50, 50, 50)) << "menu bar, in the theme's dark grey";
  EXPECT_TRUE(s.near(800, 45, 47, 51, 51)) << "tool options bar";
  EXPECT_TRUE(s.near(12, 200, 47, 51, 51)) << "tool box";
  EXPECT_TRUE(s.near(s.w - 100, 86, 68, 68, 67)) << "layers caption";
  EXPECT_TRUE(s.near(s.w - 100, 300, 47, 51, 51)) << "layers panel";
  // The tool box's brush button (seventh place, chosen at start) shows pressed: its cell is not
  // the panel's colour.
  EXPECT_FALSE(s.near(8, 80 + 16 + 33 * 6 + 5, 47, 51, 51)) << "pressed brush button";
  // The canvas between the panels is not painted over.
  EXPECT_FALSE(s.near(800, 600, 47, 51, 51));

  if (const char* u = std::getenv("TESSARO_UPDATE_REFERENCE"); u && std::string(u) == "1")
    std::filesystem::copy_file(shot,
                               std::string(TESSARO_SOURCE_DIR) + "/tests/gui/interface-frame-reference.png",
                               std::filesystem::copy_options::overwrite_existing);
}
