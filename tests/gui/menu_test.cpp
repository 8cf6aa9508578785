// The running application's menu bar under Xvfb: a click on the File title opens the File menu,
// and a click on its Exit item quits the application without any other request to close. The
// screenshot of the open menu is kept in the build folder; with TESSARO_UPDATE_REFERENCE=1 it
// becomes the committed reference tests/gui/menu-bar-reference.png.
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
  int sum(int x, int y) const { const unsigned char* p = at(x, y); return p[0] + p[1] + p[2]; }
};

}  // namespace

TEST(GuiMenu, TheFileMenuOpensFromTheBarAndItsExitItemQuits) {
  tstest::TempDir data;
  const std::filesystem::path shot = std::filesystem::current_path() / "menu-bar.png";
  std::filesystem::remove(shot);
  // The File title starts 10 units from the left of the bar; the menu opens 22 pixels down and
  // its thirteenth item, Exit, lies 305 units into it.
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_do xdotool mousemove --window "$wid" 22 10
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" 60 120
import -window root ')SH") + shot.string() + R"SH('
echo "SHOT"
ts_do xdotool mousemove --window "$wid" 60 335
xdotool click 1
for i in $(seq 1 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && echo "STILL_RUNNING" || echo "QUIT_BY_MENU"
)SH";
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  ASSERT_NE(run.output.find("SHOT"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("QUIT_BY_MENU"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  Shot s;
  int n = 0;
  s.px = stbi_load(shot.c_str(), &s.w, &s.h, &n, 3);
  ASSERT_NE(s.px, nullptr);
  ASSERT_GE(s.w, 1000);
  // The open menu is lighter than the bar above it and than the canvas area beside it.
  const int menu = s.sum(150, 200), bar = s.sum(800, 10);
  EXPECT_GT(menu, bar + 60) << "menu " << menu << " bar " << bar;
  EXPECT_NE(s.sum(150, 200), s.sum(800, 600));
  if (const char* u = std::getenv("TESSARO_UPDATE_REFERENCE"); u && std::string(u) == "1")
    std::filesystem::copy_file(shot, std::string(TESSARO_SOURCE_DIR) + "/tests/gui/menu-bar-reference.png",
                               std::filesystem::copy_options::overwrite_existing);
}
