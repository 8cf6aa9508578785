// Tooltips in the running application under Xvfb, tried as a new user would: the pointer rests
// on the File title of the menu bar until the application says its tip has come, and the
// screenshot shows the light box with dark text under the title; a move of 3 pixels hides it.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/testsupport.h"

namespace {

struct Shot {
  int w = 0, h = 0;
  unsigned char* px = nullptr;
  ~Shot() { stbi_image_free(px); }
  const unsigned char* at(int x, int y) const { return px + (size_t(y) * size_t(w) + size_t(x)) * 3; }
  bool tipColour(int x, int y) const {
    const unsigned char* p = at(x, y);
    return p[0] == 255 && p[1] == 243 && p[2] == 188;
  }
};

// The box of tip-coloured pixels in the top left of the screen, and how many dark pixels (text)
// lie inside it.
struct Found {
  int pixels = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, dark = 0;
};
Found findTip(const Shot& s) {
  Found f;
  for (int y = 0; y < std::min(s.h, 200); y++)
    for (int x = 0; x < std::min(s.w, 1000); x++)
      if (s.tipColour(x, y)) {
        f.pixels++;
        f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y);
        f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
      }
  for (int y = f.y0; y <= f.y1; y++)
    for (int x = f.x0; x <= f.x1; x++) {
      const unsigned char* p = s.at(x, y);
      if (p[0] + p[1] + p[2] < 250) f.dark++;
    }
  return f;
}

}  // namespace

TEST(GuiTooltips, ATipShowsWhileThePointerRestsOnTheFileTitleAndAMoveHidesIt) {
  tstest::TempDir data;
  const std::filesystem::path shown = std::filesystem::current_path() / "tooltip-shown.png";
  const std::filesystem::path moved = std::filesystem::current_path() / "tooltip-moved.png";
  std::filesystem::remove(shown);
  std::filesystem::remove(moved);
  // The File title starts 10 units from the left of the bar.
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_do xdotool mousemove --window "$wid" 300 400
ts_do xdotool mousemove --window "$wid" 18 10
ts_do xdotool mousemove --window "$wid" 22 10
ts_wait_log "Tessaro Studio: tooltip shown: File" 1 300 || { echo "NO_TIP"; exit 1; }
import -window root ')SH") + shown.string() + R"SH('
# A move of 3 pixels hides the tip. Resting there would bring it back after a second, which a
# slow screenshot can outlast, so the picture is taken with the pointer off the bar, where no tip
# comes, and only while the last tip the application reported is still the hidden one.
last_tip() { grep -E "Tessaro Studio: tooltip (shown|hidden)" "$APP_LOG" | tail -n1; }
tip_is() {
  local i
  for ((i = 0; i < 300; i++)); do
    last_tip | grep -q "$1" && return 0
    sleep 0.1
  done
  return 1
}
hides=$(grep -c -F "Tessaro Studio: tooltip hidden" "$APP_LOG" || true)
ts_do xdotool mousemove --window "$wid" 25 10
ts_wait_log "Tessaro Studio: tooltip hidden" $((hides + 1)) 300 || { echo "NOT_HIDDEN"; exit 1; }
ts_do xdotool mousemove --window "$wid" 300 400
tip_is hidden || { echo "NOT_HIDDEN"; exit 1; }
import -window root ')SH" + moved.string() + R"SH('
last_tip | grep -q hidden && echo "SHOTS" || echo "TIP_CAME_BACK"
)SH";
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  ASSERT_NE(run.output.find("SHOTS"), std::string::npos) << run.output;

  Shot a, b;
  int n = 0;
  a.px = stbi_load(shown.c_str(), &a.w, &a.h, &n, 3);
  b.px = stbi_load(moved.c_str(), &b.w, &b.h, &n, 3);
  ASSERT_NE(a.px, nullptr);
  ASSERT_NE(b.px, nullptr);
  const Found tip = findTip(a);
  EXPECT_GT(tip.pixels, 500) << "a box, not a stray pixel";
  EXPECT_GE(tip.y0, 20) << "below the menu bar";
  EXPECT_GT(tip.x1 - tip.x0, 100) << "as wide as a line of text";
  EXPECT_GT(tip.dark, 30) << "with its text";
  EXPECT_EQ(findTip(b).pixels, 0) << "gone after a move of 3 pixels";
}

// The File title's tip, come while the pointer rests there, is gone as soon as a click opens the
// File menu: it would lie over the menu's first items.
TEST(GuiTooltips, OpeningTheMenuHidesItsTitlesTip) {
  tstest::TempDir data;
  tstest::Hooks usualStart;
  usualStart.canvas.clear();
  const tstest::ScenarioHooks hooks(data.path(), usualStart);  // for the input trace
  const std::filesystem::path open = std::filesystem::current_path() / "tooltip-menu-open.png";
  std::filesystem::remove(open);
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_do xdotool mousemove --window "$wid" 300 400
ts_do xdotool mousemove --window "$wid" 18 10
ts_do xdotool mousemove --window "$wid" 22 10
ts_wait_log "Tessaro Studio: tooltip shown: File" 1 300 || { echo "NO_TIP"; exit 1; }
ts_do xdotool click 1
echo "MENU=$(ts_note window 7)"
import -window root ')SH") + open.string() + R"SH('
echo "SHOT"
)SH";
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  ASSERT_NE(run.output.find("SHOT"), std::string::npos) << run.output;
  ASSERT_EQ(tstest::numbers(tstest::scenarioValues(run.output)["MENU"]).size(), 4u) << "the File menu opened\n"
                                                                                     << run.output;
  Shot s;
  int n = 0;
  s.px = stbi_load(open.c_str(), &s.w, &s.h, &n, 3);
  ASSERT_NE(s.px, nullptr);
  EXPECT_EQ(findTip(s).pixels, 0) << "no tip over the open menu";
}
