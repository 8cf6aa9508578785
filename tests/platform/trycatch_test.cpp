// The error trap: breadcrumb, crash logs, repairs, the limits and the give-up path.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "_includes.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Lists every entry of logsFolder(). The error_code overload turns a missing folder into an empty
// list instead of an exception, so a test that expects one log fails on the count, not with a
// throw.
std::vector<fs::path> logFiles() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(logsFolder(), ec)) out.push_back(e.path());
  return out;
}

// Reads the whole file in binary mode so its newlines stay as written, because the tests compare
// the log text against the breadcrumb byte for byte.
std::string readText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Waits until the wall clock is early in a second, so that two quick calls share it.
void waitForFreshSecond() {
  // Returns only within the first 200 ms of a second. Otherwise it sleeps to about 5 ms past the
  // next boundary and checks again: at 730 ms it sleeps 1000 - 730 + 5 = 275 ms.
  for (;;) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000;
    if (ms < 200) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 - ms + 5));
  }
}

// Message boxes are answered by script and written to standard error, so a death test can
// match what the user was shown.
void scriptedDialogs(int answer) {
  // Boxes of type 0 always get button 1, and every other type gets the scripted answer. The "<box
  // caption|text|type>" line on standard error is what the death-test regexes match.
  setDialogProvider([answer](const DialogRequest& r) {
    std::fprintf(stderr, "<box %s|%s|%d>\n", r.caption.c_str(), r.text.c_str(), r.type);
    DialogAnswer a;
    a.button = r.type == 0 ? 1 : answer;
    return a;
  });
}

class TrapTest : public ::testing::Test {
 protected:
  tstest::TempProfile profile;
  void SetUp() override {
    // The threadsafe style re-runs the test binary for each child, so the child goes through SetUp
    // again with a profile folder of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Resets the trap to a default object, so that calls, errors and critical start from zero in
    // each case.
    mtry = _trycatch();
    scriptedDialogs(0);
  }
};

}  // namespace

TEST(Breadcrumb, PushLabelValueAndPop) {
  _trycatch t;
  t.trace = "\n Idle:";
  // addToStr opens a new line, addToStrLabel and a false flag append after a space, a true flag
  // starts a new line, and floats print with six decimals.
  t.addToStr("startDraw");
  t.addToStrLabel("dabs");
  t.addToStrInt("n", -7, false);
  t.addToStrInt("cd", 3, true);
  t.addToStrFloat("zoom", 1.5f, false);
  EXPECT_EQ(t.trace, "\n Idle:\nstartDraw dabs n=-7\n cd=3 zoom=1.500000");
  // popBack cuts from the last newline to the end, so the whole "\n cd=3 zoom=1.500000" entry goes
  // at once.
  t.popBack();
  EXPECT_EQ(t.trace, "\n Idle:\nstartDraw dabs n=-7");
  t.popBack();
  EXPECT_EQ(t.trace, "\n Idle:");
}

TEST(Breadcrumb, PopEdgeCases) {
  struct Case {
    const char* before;
    const char* after;
  };
  // popBack cuts at the last newline but always leaves at least one character, and an empty string
  // stays empty.
  const Case cases[] = {
      {"start", "s"},          // no newline: down to the first character
      {"s", "s"},              // one character stays
      {"", ""},                // empty stays
      {"\n", "\n"},            // never below one character
      {"ab\n", "ab"},          // the newline itself goes
      {"\nMAIN:", "\n"},       // stops at one character
      {"x\ny\nz", "x\ny"},     // only the last entry
  };
  for (const Case& c : cases) {
    _trycatch t;
    t.trace = c.before;
    t.popBack();
    EXPECT_EQ(t.trace, c.after) << "popBack of \"" << c.before << "\"";
  }
}

TEST_F(TrapTest, LogIsNamedByDateAndTimeInTheProfileLogsFolder) {
  mtry.trace = "\n Idle:\nrender";
  mtry.myCatch("render");
  auto files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].parent_path(), profile.profile() / "Logs");
  std::string name = files[0].filename().string();
  // The name starts with the date and holds no colon or dot before ".txt".
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d{2}-\d{2}-[^:.]+\.txt)"))) << name;
  std::string text = readText(files[0]);
  EXPECT_EQ(text.rfind("\n Idle:\nrender", 0), 0u) << text;
  // The dump follows the breadcrumb, its groups separated by lines with one blank.
  EXPECT_NE(text.find("\n mousex="), std::string::npos) << text;
  EXPECT_NE(text.find("\n WindowWidth="), std::string::npos);
  EXPECT_NE(text.find("\n cm="), std::string::npos);
  // calls counts every trapped failure, while errors counts only places that count towards the
  // limit.
  EXPECT_EQ(mtry.calls, 1);
  EXPECT_EQ(mtry.errors, 0) << "render failures do not count towards the limit";

  std::tm t{};
  // tm_mon is zero-based and tm_year counts from 1900, so these fields give the "2024-03-07-"
  // prefix.
  t.tm_year = 2024 - 1900, t.tm_mon = 2, t.tm_mday = 7, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 3;
  std::wstring n = logFileName(t);
  EXPECT_EQ(n.substr(0, 11), L"2024-03-07-");
  EXPECT_EQ(n.find_first_of(L":"), std::wstring::npos);
  EXPECT_EQ(n.substr(n.size() - 4), L".txt");
}

TEST_F(TrapTest, TwoFailuresInOneSecondKeepTheFirstLog) {
  // The log name carries the time to the second, so both failures must land in the same second for
  // the second log to find the name already taken and leave the first file as it is.
  waitForFreshSecond();
  mtry.trace = "first";
  mtry.myCatch("render");
  mtry.trace = "second";
  mtry.myCatch("render");
  auto files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(readText(files[0]).rfind("first", 0), 0u);
}

TEST_F(TrapTest, UncountedPlacesNeverGiveUpBelowTheCallLimit) {
  // Three uncounted places eleven times each make 33 calls, below the call limit, and none of them
  // raises errors or critical.
  for (const char* place : {"render", "drawWnds", "cutdFast"}) {
    for (int i = 0; i < 11; ++i) mtry.myCatch(place);
  }
  EXPECT_EQ(mtry.errors, 0);
  EXPECT_EQ(mtry.calls, 33);
  EXPECT_EQ(mtry.critical, 0);
}

TEST_F(TrapTest, ElevenCountedFailuresGiveUpWithAnErrorStatus) {
  // Ten counted failures still return, the eleventh exits with the error status, and the regex
  // requires the marker line before the "Critical ERROR" box.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 10; ++i) mtry.myCatch("makeUnderLayer");
        std::fprintf(stderr, "still running after ten\n");
        mtry.myCatch("makeUnderLayer");
        std::fprintf(stderr, "survived eleven\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(kErrorExitStatus), "still running after ten(.|\n)*Critical ERROR");
}

TEST_F(TrapTest, AnErrorOrCriticalPlaceGivesUpAtOnce) {
  // Each place gets its own child process, so the first exit cannot hide the second.
  for (const char* place : {"ERROR", "CRITICAL"}) {
    EXPECT_EXIT(
        {
          mtry.myCatch(place);
          std::exit(0);
        },
        ::testing::ExitedWithCode(kErrorExitStatus), "Critical ERROR")
        << place;
  }
}

TEST_F(TrapTest, MoreThanAHundredCallsGiveUp) {
  // A hundred calls return even from an uncounted place, and call 101 exits.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 100; ++i) mtry.myCatch("render");
        std::fprintf(stderr, "hundred ok\n");
        mtry.myCatch("render");
        std::exit(0);
      },
      ::testing::ExitedWithCode(kErrorExitStatus), "hundred ok");
}

TEST_F(TrapTest, GivingUpNamesTheRealLogsFolderAndSavesOnlyToNewRecoveryCopies) {
  // The child re-runs this test with a profile of its own, so only the folder's tail is known.
  EXPECT_EXIT(
      {
        scriptedDialogs(1);  // "Yes" to every save question
        doc = new _DOCUMENT[11];
        cd = 1;
        doc[1].init(64, 64, 1);
        doc[1].name = L"Portrait";
        doc[1].modifiedState = 2;
        doc[2].init(64, 64, 1);
        doc[2].name = L"Untouched";
        doc[2].modifiedState = 1;
        mtry.myCatch("ERROR");
      },
      ::testing::ExitedWithCode(kErrorExitStatus),
      "<box Error\\|Critical ERROR. See details in /[^|]*/Tessaro Studio/Logs/\n Try to save your "
      "work...\\|0>\n<box save\\|Save Portrait \\?\\|4>\nRecovery copy: .*/Tessaro Studio/Recovered/"
      "Portrait .recovered .*\\.tsd\n$");
  // Nothing was offered for the untouched start document, nor saved over any file.
}

TEST_F(TrapTest, RecoveryCopiesGetUnusedNamesInsideTheirFolder) {
  std::tm t{};
  // tm_year 124 is 2024 and tm_mon 0 is January.
  t.tm_year = 124, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 3, t.tm_min = 4, t.tm_sec = 5;
  fs::path dir = profile.profile() / "Recovered";
  fs::path a = recoveryCopyPath(L"Portrait", t);
  EXPECT_EQ(a.parent_path(), dir);
  // With a file now at the first path, the same name and time must give a different path that does
  // not exist yet.
  tstest::writeFileBytes(a, {1, 2, 3});
  fs::path b = recoveryCopyPath(L"Portrait", t);
  EXPECT_NE(a, b);
  EXPECT_FALSE(fs::exists(b));
  // Names with separators, parent steps, an absolute path or nothing at all must still give a path
  // directly inside Recovered.
  for (const wchar_t* hostile : {L"../../etc/passwd", L"/abs/name", L"..", L"a\\b", L""}) {
    fs::path p = recoveryCopyPath(hostile, t);
    EXPECT_EQ(p.parent_path(), dir) << p;
  }
}

TEST_F(TrapTest, LayerUploadFailureIsNotRetriedAtOnce) {
  _DOCUMENT docs[11];
  doc = docs;
  cd = 4;
  docs[4].needRedraw = 1;
  // This place counts as an error and also clears the current document's redraw request, so the
  // next step does not repeat the failing upload at once.
  mtry.myCatch("layerToData");
  EXPECT_EQ(docs[4].needRedraw.load(), 0);
  EXPECT_EQ(mtry.errors, 1);
  doc = nullptr;
}

TEST_F(TrapTest, WindowDrawingFailureClearsEveryRedrawFlag) {
  // A plain array of 80 windows stands in for the window table, all of them marked for redraw.
  wnd = new _wnd[80];
  for (int i = 0; i < 80; ++i) wnd[i].redraw = 1;
  mtry.myCatch("drawWnds");
  for (int i = 0; i < 80; ++i) EXPECT_EQ(wnd[i].redraw, 0) << i;
  delete[] wnd;
  wnd = nullptr;
}

TEST_F(TrapTest, DabFailureEmptiesTheStrokeBufferAndIdlesBothStrokes) {
  doc = new _DOCUMENT[11];
  cd = 1;
  ASSERT_TRUE(doc[1].init(32, 16, 1));
  // Allocates the stroke buffer here if init left it null, so the reset can be checked on 32 x 16
  // RGBA values.
  if (!doc[1].ldataf) doc[1].ldataf = new uint16_t[32 * 16 * 4];
  doc[1].canvas.width = 32;
  doc[1].canvas.height = 16;
  for (int i = 0; i < 32 * 16 * 4; ++i) doc[1].ldataf[i] = 777;
  doc[1].canvas.strokeActive = 1;
  mazok = new _mazok[2];
  for (int k = 0; k < 2; ++k) {
    _mazok& m = mazok[k];
    m.splitActive = 1;
    m.splitCount = 4;
    m.cursor = 50;
    m.drawLimit = 90;
    m.prevTangent = m.prevHandle = 12;
    m.active = 1;
    for (int32_t* r : {m.strokeRect, m.dabRect, m.prevDabRect}) r[0] = r[1] = 1, r[2] = r[3] = 9;
  }
  mtry.myCatch("startDraw");
  // the stroke buffer's empty pixel, which a wet-paint merge leaves the layer alone under
  for (int i = 0; i < 32 * 16 * 4; ++i) ASSERT_EQ(doc[1].ldataf[i], i % 4 == 1 ? 1 : 0) << i;
  EXPECT_EQ(doc[1].canvas.strokeActive.load(), 0);
  for (int k = 0; k < 2; ++k) {
    _mazok& m = mazok[k];
    EXPECT_EQ(m.splitActive.load(), 0);
    EXPECT_EQ(m.splitCount, 1);
    EXPECT_EQ(m.cursor, 0);
    EXPECT_EQ(m.drawLimit, 0);
    EXPECT_EQ(m.prevTangent, 0);
    EXPECT_EQ(m.active.load(), 0);
    // The stroke bounds go back to the empty box: minimum 20000 and maximum -20000, so the next
    // dab sets them.
    EXPECT_EQ(m.strokeRect[0], 20000);
    EXPECT_EQ(m.strokeRect[3], -20000);
    EXPECT_EQ(m.dabRect[0], 1) << "the last dab's rectangle is left alone";
    EXPECT_EQ(m.prevDabRect[2], -20000);
  }
  delete[] mazok;
  mazok = nullptr;
}

TEST_F(TrapTest, FatalSignalWritesTheBreadcrumbToACrashLog) {
  // The fast style forks without re-running the binary, so the child keeps this profile, and the
  // crash log it writes is visible to the parent afterwards.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps this test's profile folder
  installCrashHandler();
  EXPECT_EXIT(
      {
        mtry.trace = "\n Idle:\nstartDraw dab=3";
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "Fatal signal SIGSEGV");
  auto files = logFiles();
  ASSERT_EQ(files.size(), 1u);
  std::string name = files[0].filename().string();
  // Unlike the trapped-failure logs, a crash log names the time down to seconds and ends in
  // "-crash.txt".
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}-crash\.txt)"))) << name;
  std::string text = readText(files[0]);
  // The log starts with the signal line, then a blank line, then the breadcrumb as it stood when
  // the signal arrived.
  EXPECT_NE(text.find("Fatal signal SIGSEGV\n\n Idle:\nstartDraw dab=3"), std::string::npos) << text;
}

TEST(DebugOverlay, PrintFormatsAndAgesItsLines) {
  mydebugprint.lines.clear();
  // Five lines are added in all before drawing, newest first. Floats print with two decimals here,
  // and a line is cut to ten characters.
  mprint("a%cb %d %f|%s|%ls|%x!", 'Z', -42, 1.5, "txt", L"wide", 7);
  ASSERT_EQ(mydebugprint.lines.size(), 1u);
  EXPECT_EQ(mydebugprint.lines[0].text, L"aZb -42 1.50|txt|wide|!");
  mprintf(3.14159265f);
  EXPECT_EQ(mydebugprint.lines[0].text, L"3.141593") << "newest first";
  mprint("%f", 123456.125);
  EXPECT_EQ(mydebugprint.lines[0].text, L"123456.125") << "cut to ten characters";
  mprint("%f", 1234567.0);
  EXPECT_EQ(mydebugprint.lines[0].text, L"1234567.00");
  mprinti(7);
  EXPECT_EQ(mydebugprint.lines[0].text, L"7");

  wacom = nullptr;
  mousex = 500;
  mousey = 500;
  FPSherz = 1.5;
  // FPSherz is the frame time added to each line's age. Ages of 1.5 s keep all five lines, and 3 s
  // passes the 2 s limit, so one line leaves on that frame.
  mydebugprint.drawStrokes();
  EXPECT_EQ(mydebugprint.lines.size(), 5u);
  mydebugprint.drawStrokes();  // ages past 2 s: one line leaves per frame
  EXPECT_EQ(mydebugprint.lines.size(), 4u);
  for (int i = 0; i < 60; ++i) mydebugprint.mprint_i(i);
  // With 64 lines and no time passing, a frame trims the list to 47.
  FPSherz = 0;
  mydebugprint.drawStrokes();
  EXPECT_EQ(mydebugprint.lines.size(), 47u);
  mousex = 10;
  mousey = 10;
  mydebugprint.drawStrokes();
  EXPECT_TRUE(mydebugprint.lines.empty()) << "the top-left corner clears the overlay";
}
