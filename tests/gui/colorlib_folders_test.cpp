// The colour library's folders under Xvfb, across a restart: on a profile holding a folder "Warm"
// (red, orange) above a folder "Cool" (blue, green), a click on Warm's icon closes it and Cool is
// dragged by its row above Warm; the application quits and starts again, and the list shows Cool
// with its colours on top and Warm still closed. Each state is a screenshot whose colour squares
// are checked. The list's place comes from the application's trace notes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "colorlibscenario.h"
#include "support/testsupport.h"
#include "windows/_collib.h"

namespace {

// The prologue and epilogue shared by both runs: the library opened with F5, LX LY its list's top
// left; the application quits through its window's close button.
std::string scenario(const std::string& body) {
  return std::string(tstest::kOpenColourLibrary) + body + R"SH(
echo "SCENARIO_DONE"
)SH" + tstest::closeAndDontSave();
}

using Rgb = std::vector<unsigned char>;

}  // namespace

TEST(GuiColourLibrary, AClosedFolderAndTheFolderOrderStayAcrossARestart) {
  tstest::TempDir dir;
  tstest::ScenarioHooks hooks(dir.path(), {.trace = false});
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Round", false, true}}));
  ASSERT_TRUE(tstest::bindColourLibraryToF5(dir.path()));
  // Shown from the highest place down: Warm, red, orange, Cool, blue, green.
  _collib lib;
  lib.colors.assign(6, _colorlib_color());
  struct Entry {
    const wchar_t* name;
    bool folder;
    int parent;
    _rgbaf colour;
  };
  const Entry entries[6] = {{L"Warm", true, -1, {}},           {L"Red", false, 0, {1, 0, 0, 1}},
                            {L"Orange", false, 0, {1, 0.5f, 0, 1}}, {L"Cool", true, -1, {}},
                            {L"Blue", false, 3, {0, 0, 1, 1}},   {L"Green", false, 3, {0, 1, 0, 1}}};
  for (int i = 0; i < 6; i++) {
    _colorlib_color& c = lib.colors[size_t(i)];
    c.id = i;
    c.arrange = 5 - i;
    c.name = entries[i].name;
    c.folder = entries[i].folder;
    c.parent = entries[i].parent;
    c.color = entries[i].colour;
  }
  std::filesystem::create_directories(dir.path() / "Tessaro Studio" / "Data");
  ASSERT_TRUE(lib.saveTo((dir.path() / "Tessaro Studio" / "Data" / "collib.tsrcollib").wstring()));

  // Rows are 25 high; a colour inside a folder has its square 8 further right than a folder's icon.
  // Each run writes its own input trace.
  hooks.set("TESSARO_INPUT_TRACE", (dir.path() / "trace1.txt").string());
  const std::string first = scenario(R"SH(
ts_shoot open
# a click on Warm's folder icon closes it: Cool moves up to the second row
at $((LX + 12)) $((LY + 12))
ts_do xdotool click 1
at $((LX + 150)) $((LY + 200))
ts_shoot closed
# Cool's row is pressed and dragged up onto Warm's row
at $((LX + 60)) $((LY + 37))
ts_do xdotool mousedown 1
for y in 33 28 23 18 14 10 10; do at $((LX + 60)) $((LY + y)); done
ts_do xdotool mouseup 1
at $((LX + 150)) $((LY + 200))
ts_shoot dragged
)SH");
  tstest::AppRun run = tstest::runAppScenario(first, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;

  hooks.set("TESSARO_INPUT_TRACE", (dir.path() / "trace2.txt").string());
  tstest::AppRun again = tstest::runAppScenario(scenario("ts_shoot restarted\n"), dir.path(), 300);
  ASSERT_NE(again.output.find("SCENARIO_DONE"), std::string::npos) << again.output;

  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump));
  const int ww = view.windowWidth, wh = view.windowHeight;
  const auto list = tstest::numbers(tstest::scenarioValues(run.output)["LIST"]);
  const auto list2 = tstest::numbers(tstest::scenarioValues(again.output)["LIST"]);
  ASSERT_EQ(list.size(), 2u) << run.output;
  ASSERT_EQ(list2.size(), 2u) << again.output;
  // The colour in the middle of the square of a colour row inside a folder (x + 20) on row `row`
  // of the list at `at`.
  const auto square = [&](const std::vector<unsigned char>& shot, const std::vector<double>& at, int row) {
    const size_t x = size_t(at[0]) + 20, y = size_t(at[1]) + 25 * size_t(row) + 12;
    const unsigned char* p = &shot[(y * size_t(ww) + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  const auto near = [](const Rgb& got, const Rgb& want) {
    for (int c = 0; c < 3; c++)
      if (std::abs(int(got[size_t(c)]) - int(want[size_t(c)])) > 12) return false;
    return true;
  };
  const Rgb red{255, 0, 0}, orange{255, 127, 0}, blue{0, 0, 255}, green{0, 255, 0};
  struct State {
    const char* shot;
    const char* what;
    std::vector<std::pair<int, Rgb>> colourRows;  // rows that show a colour square
    std::vector<int> plainRows;                     // rows that show no red, orange, blue or green
  };
  const State states[] = {
      {"open", "as installed", {{1, red}, {2, orange}, {4, blue}, {5, green}}, {0, 3}},
      {"closed", "Warm closed", {{2, blue}, {3, green}}, {0, 1, 4}},
      {"dragged", "Cool above Warm", {{1, blue}, {2, green}}, {0, 3, 4}},
      {"restarted", "after the restart", {{1, blue}, {2, green}}, {0, 3, 4}},
  };
  for (const State& s : states) {
    const auto shot = tstest::readShot(dir.path(), s.shot, ww, wh);
    ASSERT_FALSE(shot.empty()) << s.shot;
    const std::vector<double>& at = std::string(s.shot) == "restarted" ? list2 : list;
    for (const auto& [row, colour] : s.colourRows)
      EXPECT_TRUE(near(square(shot, at, row), colour)) << s.what << ": row " << row;
    for (int row : s.plainRows)
      for (const Rgb& c : {red, orange, blue, green})
        EXPECT_FALSE(near(square(shot, at, row), c)) << s.what << ": row " << row << " shows no colour square";
  }
}
