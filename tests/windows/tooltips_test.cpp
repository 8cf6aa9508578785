// Tooltips: the tip file's lines, loading by language, the hover timer with a fake clock, the
// text of the box (wrapping, shortcut names), its place at the screen edges, the id box, and the
// tips of the menu bar through the interface's own message dispatch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/_options.h"
#include "platform/_fps.h"
#include "platform/_globalFUNC.h"
#include "ui/uiworld.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"

namespace fs = std::filesystem;
using tstest::UiWorld;

namespace {

// Measures text at 7 units per character, so widths stay exact: "Example" is 49 wide.
float sevenPerChar(const std::wstring& s) { return 7.0f * float(s.size()); }

// Prints tips as "window,kind,index text" joined by " | ", such as "9,1,3 Example".
std::string tipsOf(const std::vector<_ttip>& tips) {
  std::string s;
  for (const _ttip& t : tips)
    s += (s.empty() ? "" : " | ") + std::to_string(t.window) + "," + std::to_string(t.kind) + "," +
         std::to_string(t.index) + " " + wstringToString(t.text);
  return s;
}

TEST(TipFile, LinesAndWhatTheyGive) {
  // 1011 characters after the 13-character prefix "#009 001 003 " make a line of exactly 1024.
  const std::string longText(1024 - 13, 'x');
  struct Case {
    const char* why;
    std::string file;
    std::string tips;
  } cases[] = {
      {"the example line", "#009 001 003 Example#", "9,1,3 Example"},
      {"the separators are not looked at", "#009-001/003_Example#", "9,1,3 Example"},
      {"lines not starting with # are ignored", "note\n #009 001 003 A#\n#009 001 003 B#", "9,1,3 B"},
      {"too short for three numbers", "#009 001 00\n#009 001", ""},
      {"numbers only: an empty text", "#009 001 003", "9,1,3 "},
      {"a number that is not three digits", "#0x9 001 003 A#\n#009 001 0 3 B#", ""},
      {"no closing #: the text ends at the line end", "#009 001 003 Open\r\n#010 001 000 Next#",
       "9,1,3 Open | 10,1,0 Next"},
      {"the text ends at the first #", "#009 001 003 One# two#", "9,1,3 One"},
      {"a byte-order mark", "\xEF\xBB\xBF#009 001 003 A#", "9,1,3 A"},
      {"bytes that are not UTF-8 show as replacement characters", "#009 001 003 a\xFF\xC3 b#",
       "9,1,3 a\xEF\xBF\xBD\xEF\xBF\xBD b"},
      {"UTF-8 text", "#009 001 003 \xC3\xA9t\xC3\xA9#", "9,1,3 \xC3\xA9t\xC3\xA9"},
      {"a line of 1024 characters is read whole", "#009 001 003 " + longText + "\n#001 001 001 B#",
       "9,1,3 " + longText + " | 1,1,1 B"},
      {"a longer line goes on as a line of its own", "#009 001 003 " + longText + "#001 001 001 C#",
       "9,1,3 " + longText + " | 1,1,1 C"},
  };
  // The cases show the rules: a line must start with # in its first column, followed by three
  // three-digit numbers with any separators; the text runs to the next # or the line end, and a
  // carriage return is dropped.
  for (const Case& c : cases) EXPECT_EQ(tipsOf(parseTipFile(c.file)), c.tips) << c.why;
}

// ---- Loading ----

struct Loading : ::testing::Test {
  // The folder is named after the process id, so separate runs do not share it.
  fs::path dir = fs::temp_directory_path() / ("tips-load-" + std::to_string(::getpid()));
  std::vector<std::string> boxes;
  // Holds the previous dialog provider, which the destructor puts back.
  DialogProvider old;
  _tooltips t;
  Loading() {
    fs::remove_all(dir);
    fs::create_directories(dir / "Tooltips");
    write("Tooltips/t-English.txt", "#006 001 003 English#");
    write("Tooltips/t-Polish.txt", "#006 001 003 Polski#");
    // Records each box as "caption: text" and answers 1 without showing anything.
    old = setDialogProvider([this](const DialogRequest& r) {
      boxes.push_back(r.caption + ": " + r.text);
      return DialogAnswer{1, {}};
    });
  }
  ~Loading() override {
    setDialogProvider(old);
    fs::remove_all(dir);
  }
  void write(const std::string& rel, const std::string& content) {
    // Binary mode writes the bytes exactly as given, without changing line ends.
    std::ofstream(dir / rel, std::ios::binary) << content;
  }
  std::string load(bool showBoxes = true) {
    // Reads the language name from language.txt and loads the matching file from the Tooltips
    // folder; showBoxes says whether a failure shows a box.
    t.initLoadFrom(dir / "language.txt", dir / "Tooltips", showBoxes);
    return tipsOf(t.tips);
  }
};

TEST_F(Loading, TheNamedLanguageElseEnglishElseNothing) {
  struct Case {
    const char* why;
    const char* languageTxt;  // null: no file
    std::string tips;
    std::vector<std::string> boxes;
  } cases[] = {
      {"the named language", "Polish", "6,1,3 Polski", {}},
      {"a language without its tip file falls back to English", "German", "6,1,3 English", {}},
      {"no language.txt: English, and the user is told", nullptr, "6,1,3 English",
       {"Application: Can not load language.txt"}},
      {"a name that is none of the eleven loads nothing", "Klingon", "", {}},
      {"a name is never part of a path", "../Tooltips/t-Polish", "", {}},
  };
  for (const Case& c : cases) {
    // language.txt is removed first so that the null case finds no file.
    fs::remove(dir / "language.txt");
    if (c.languageTxt) write("language.txt", c.languageTxt);
    boxes.clear();
    EXPECT_EQ(load(), c.tips) << c.why;
    EXPECT_EQ(boxes, c.boxes) << c.why;
  }
}

TEST_F(Loading, MissingTipFilesLeaveTheTipsEmptyAndTheCallerMayHaveToldAlready) {
  write("language.txt", "Polish");
  // The first load succeeds; the second, once the folder is gone, finds no Polish or English file
  // and shows one box.
  load();
  fs::remove_all(dir / "Tooltips");
  EXPECT_EQ(load(), "");
  EXPECT_EQ(boxes, std::vector<std::string>{"Application: Can not load language file"});
  fs::remove(dir / "language.txt");
  boxes.clear();
  // With no language.txt and showBoxes false, nothing is loaded and no box is shown.
  EXPECT_EQ(load(false), "");
  EXPECT_TRUE(boxes.empty()) << "the language loader has shown both boxes already";
}

// ---- Hover timer, text and place ----

struct Tips : ::testing::Test {
  UiWorld world;
  _keyboard keys;
  // The keyboard, frame time and tip switch are global; their old values are saved here and
  // restored in the destructor.
  _keyboard* oldKeyb = keyb;
  double oldFps = FPSherz;
  bool oldShow = opt.showTooltips;
  _tooltips t;
  Tips() {
    keyb = &keys;
    keys.init();
    opt.showTooltips = true;
    // Each calculateTimer step counts as 0.125 s, so one second is eight steps.
    FPSherz = 0.125;  // exact in binary, so that the sums are too
    t.tips = parseTipFile("#009 001 003 Example#\n#023 001 000 Custom#\n#006 001 003 File menu#");
  }
  ~Tips() override {
    keyb = oldKeyb;
    FPSherz = oldFps;
    opt.showTooltips = oldShow;
  }
  void rest(double seconds) {
    // Rounds to whole steps: 0.875 s gives 7, 9.0 s gives 72.
    for (int k = 0; k < int(seconds / FPSherz + 0.5); k++) t.calculateTimer();
  }
  bool showing() { return t.layout(sevenPerChar).has_value(); }
  std::vector<std::wstring> lines() {
    // Sets the hover time to the showing point, so the text can be read without running the timer.
    t.hoverTime = TIP_SHOW_AFTER;
    const auto box = t.layout(sevenPerChar);
    return box ? box->lines : std::vector<std::wstring>{};
  }
};

TEST_F(Tips, ShowsAfterOneSecondAndHidesAfterTen) {
  t.onMouseMove(100, 100);
  t.seekCurrentTip(9, 1, 3, -1);
  // Seven steps stay short of one second; the eighth shows the tip, and after 80 steps (ten
  // seconds) the 81st hides it.
  rest(0.875);
  EXPECT_FALSE(showing());
  rest(0.125);
  EXPECT_TRUE(showing());
  rest(9.0);
  EXPECT_TRUE(showing()) << "at ten seconds";
  rest(0.125);
  EXPECT_FALSE(showing());
  EXPECT_EQ(t.shown.window, -1) << "dropped, not only hidden";
}

TEST_F(Tips, ASmallMoveKeepsTheTimerAndThreePixelsRestartIt) {
  t.onMouseMove(100, 100);
  t.seekCurrentTip(9, 1, 3, -1);
  rest(1.0);
  // Both points are under 3 px from (100, 100): 2 and about 2.12, so the timer keeps running.
  t.onMouseMove(102, 100);
  t.onMouseMove(101.5f, 101.5f);
  EXPECT_TRUE(showing()) << "2 px from where it came to rest";
  // Exactly 3 px restarts: the hover time goes to 0 and the hovered control is forgotten.
  t.onMouseMove(103, 100);
  EXPECT_FALSE(showing());
  EXPECT_EQ(t.hoverTime, 0);
  EXPECT_EQ(t.hovered.window, -1);
  t.seekCurrentTip(9, 1, 3, -1);
  rest(0.875);
  EXPECT_FALSE(showing()) << "the second counts from the move";
  // (104, 101) is about 1.41 px from the new resting point (103, 100) but over 4 from (100, 100),
  // so the timer goes on only if it is measured from the new point.
  t.onMouseMove(104, 101);
  rest(0.125);
  EXPECT_TRUE(showing()) << "measured from the new resting point";
}

TEST_F(Tips, NeverOverTheCustomPanelsNorWithTipsSwitchedOff) {
  for (int w : {23, 27, 28}) {
    // Each window starts from a reset state, so the previous one cannot leave a tip behind.
    t.reset();
    t.tips = parseTipFile("#023 001 000 Custom#\n#027 001 000 Custom#\n#028 001 000 Custom#");
    t.seekCurrentTip(w, 1, 0, 46);
    EXPECT_EQ(t.shown.window, -1) << w;
    EXPECT_EQ(t.hovered.window, -1) << w;
  }
  opt.showTooltips = false;
  t.seekCurrentTip(9, 1, 3, -1);
  EXPECT_EQ(t.shown.window, -1);
}

TEST_F(Tips, TheTooltipToolShowsAtOnceKeepsTheTipAndTakesThePress) {
  // Button 3 covers screen x 110 to 150 and y 110 to 130, so the pointer at (125, 125) is on it.
  _wnd& w = world.place(9, 100, 100, 200, 200);
  w.buttons.assign(4, _button());
  _button& b = w.buttons[3];
  b.owner = 9, b.controlIndex = 3, b.x = 10, b.y = 10, b.w = 40, b.h = 20;
  irf->activeWnd = 9;
  tooltips.reset();
  tooltips.tips = t.tips;
  maintool = tool = TOOL_TOOLTIP;
  mousex = mousey = 125;
  // The press returns false and does not press the button; it only shows the tip at once.
  EXPECT_FALSE(b.getMessage(MSG_LBUTTON_DOWN));
  EXPECT_FALSE(b.pressed) << "a press only shows the tip";
  EXPECT_TRUE(tooltips.layout(sevenPerChar).has_value()) << "at once";
  tooltips.hoverTime = 30;
  EXPECT_TRUE(tooltips.layout(sevenPerChar).has_value()) << "past ten seconds";
  EXPECT_EQ(tooltips.shown.text, L"Example");
  maintool = tool = TOOL_BRUSH;
  // With another tool the hover time of 30 counts as past ten seconds again, so the tip hides.
  EXPECT_FALSE(tooltips.layout(sevenPerChar).has_value()) << "without the tool the ten seconds count";
  tooltips.reset();
}

TEST(TipText, WrapsAtTheFirstSpaceAfterFortyOneCharactersAndKeepsTenLines) {
  const std::wstring a41(41, L'a'), b40(40, L'b');
  struct Case {
    const char* why;
    std::wstring text;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"short", L"Opens a file", {L"Opens a file"}},
      {"a space after 40 characters does not wrap", b40 + L" x", {b40 + L" x"}},
      {"the first space after 41 ends the line and stays", a41 + L" next word", {a41 + L" ", L"next word"}},
      {"a word runs past the limit until its space", L"ab " + a41 + L" c", {L"ab " + a41 + L" ", L"c"}},
      {"empty", L"", {L""}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapTipText(c.text), c.lines) << c.why;

  std::wstring many;
  // Twelve words of 41 characters each end a line, so more than ten lines are made and only the
  // first ten are kept.
  for (int k = 0; k < 12; k++) many += a41 + L" ";
  const auto lines = wrapTipText(many + L"tail");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.back(), a41 + L" ") << "the text beyond the tenth line is not shown";
}

TEST_F(Tips, ShortcutNamesFollowTheLastLine) {
  // Entry 46 is shown as "[Ctrl+n]"; entry 47 has no keys and is shown as "[...]".
  keys.entries[46].keys = _definekeybase{{KEY_CMD, 53, KEY_NONE, KEY_NONE}};
  keys.entries[47].keys = _definekeybase{};
  t.tips = parseTipFile("#007 004 000 New document#\n#007 004 001 Open#");
  struct Case {
    const char* why;
    int index, entry;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"a text and its keys", 0, 46, {L"New document [Ctrl+n]"}},
      {"a shortcut without keys", 1, 47, {L"Open [...]"}},
      {"a shortcut and no text shows only the keys", 5, 46, {L" [Ctrl+n]"}},
      {"no shortcut", 0, -1, {L"New document"}},
  };
  for (const Case& c : cases) {
    // The shown tip is cleared each case so a previous text cannot be kept.
    t.shown = _ttip();
    t.seekCurrentTip(7, 4, c.index, c.entry);
    EXPECT_EQ(lines(), c.lines) << c.why;
  }
  t.shown = _ttip();
  // Index 9 has no text, and -1 means no shortcut, so nothing is shown.
  t.seekCurrentTip(7, 4, 9, -1);
  EXPECT_EQ(t.shown.window, -1) << "no text and no shortcut: nothing to show";
}

TEST_F(Tips, SliderKeysFromTheSliderAndTheTable) {
  _wnd& w = wnd[0];
  w.polzuns.assign(2, _polzun());
  w.polzuns[0].typeId = 5;
  w.polzuns[1].typeId = 128;
  w.polzuns[1].hotkeys[0] = _definekeybase{{KEY_SHIFT, 42, KEY_NONE, KEY_NONE}};
  keys.entries[3].keys = _definekeybase{{52, KEY_NONE, KEY_NONE, KEY_NONE}};
  keys.entries[4].keys = _definekeybase{};
  keys.entries[35].keys = _definekeybase{{KEY_ALT, KEY_NONE, KEY_NONE, KEY_NONE}};
  // The slider's own hotkey comes first, then the three table entries set above; an entry without
  // keys shows here as "[  ]", unlike "[...]" for a shortcut.
  t.getPolzunDefkeyname(0, 128);
  EXPECT_EQ(t.keyText, L" [Shift+c] [m] [  ] [Alt]");
  t.tips = parseTipFile("#000 002 001 Size#");
  // TIP_SLIDER as the entry adds the slider's keys to the tip text.
  t.seekCurrentTip(0, 2, 1, TIP_SLIDER);
  EXPECT_EQ(lines(), std::vector<std::wstring>{L"Size [Shift+c] [m] [  ] [Alt]"});
  t.getPolzunDefkeyname(0, 5);
  EXPECT_EQ(t.keyText, L"") << "a slider without keys of a type without table entries";
}

TEST(TipPlace, StaysOnTheScreenAtItsFourEdges) {
  struct Case {
    const char* why;
    float x, y;
    int lines;
    float left, top;
  } cases[] = {
      {"below the pointer, centred", 800, 500, 1, 750, 525},
      {"left edge", 20, 500, 1, 10, 525},
      {"right edge", 1590, 500, 1, 1600 - 100 - 10, 525},
      {"top edge: below the pointer as ever", 800, 0, 1, 750, 25},
      {"bottom edge: above the screen's bottom", 800, 990, 2, 750, 1000 - 23 - 10},
  };
  // With width 100 a box is centred: left is x − 50, and one line puts its top at y + 25. Left is
  // kept at least 10, and a box is kept at least 10 from the right and bottom edges.
  for (const Case& c : cases) {
    _tipbox b;
    b.width = 100;
    b.lines.assign(size_t(c.lines), L"x");
    // Scale 1 on a 1600 × 1000 screen.
    placeTip(b, c.x, c.y, 1, 1600, 1000);
    EXPECT_EQ(b.left, c.left) << c.why;
    EXPECT_EQ(b.top, c.top) << c.why;
  }
  _tipbox b;
  b.width = 100;
  b.lines = {L"x"};
  // At scale 2 the point is halved first: 800 / 2 − 50 = 350 and 500 / 2 + 25 = 275.
  placeTip(b, 800, 500, 2, 1600, 1000);
  EXPECT_EQ(b.left, 350) << "in units of a window drawn at twice the size";
  EXPECT_EQ(b.top, 275);
}

TEST_F(Tips, TheIdBoxNamesTheControlUnderThePointer) {
  // Empty until a control has been sought; afterwards "window kind index", even when the control
  // has no tip.
  EXPECT_EQ(t.idText(), L"");
  t.seekCurrentTip(9, 5, 1, -1);
  EXPECT_EQ(t.idText(), L"9 5 1") << "also for a control without a tip";
}

TEST_F(Tips, AMenuBarTitleShowsItsTipThroughTheDispatch) {
  createWndObj(6);
  wnd[6].getWidthHeight_draw();
  const _button& file = wnd[6].buttons[3];
  tooltips.reset();
  tooltips.tips = t.tips;
  // The centre of the File title in screen units: the window's origin plus Scale(6) times the
  // button's own coordinates, 5 below its top.
  const float x = wnd[6].x + Scale(6) * (file.x + file.w / 2), y = wnd[6].y + Scale(6) * (file.y + 5);
  tooltips.onMouseMove(x, y);
  world.move(x, y);
  // The second move of 1 px goes through the dispatch, which seeks the tip of the title under the
  // pointer.
  world.move(x + 1, y);
  EXPECT_EQ(tooltips.hovered.window, 6);
  EXPECT_EQ(tooltips.shown.text, L"File menu");
  // The menu it opens takes the tip's place: gone at once, and not back while the menu is open.
  createWndObj(7);
  // The click opens menu window 7; the tip is dropped at once, and a further move does not bring
  // it back while the menu is open.
  world.press(x + 1, y);
  world.release(x + 1, y);
  ASSERT_TRUE(wnd[7].visible);
  EXPECT_EQ(tooltips.shown.window, -1);
  world.move(x + 2, y);
  EXPECT_EQ(tooltips.shown.window, -1);
  // The global tooltips are reset so later tests start without this tip.
  tooltips.reset();
}

}  // namespace
