/*
 * Checks the platform shims: UTF-8 and byte-preserving text conversion, number parsing and
 * formatting, time texts, the GL and scale stubs, and the dialog layer. Script swaps the global
 * dialog provider for its lifetime, records each request and answers from a queue in first-in,
 * first-out order. Dialog tests read the returned value, the recorded type, caption, text,
 * proposed name and kind. The explorer test puts a stub opener first on PATH and reads the
 * arguments it logged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "windows/_keyboard.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

TEST(Conversions, Utf8RoundTripsAndNeverThrows) {
  // Includes the empty string, characters above U+FFFF and the highest code point.
  const std::wstring texts[] = {L"", L"plain", L"\x4E2D\x6587/\xE9t\xE9", L"emoji \U0001F600\U0001F58C",
                                L"\U0010FFFF"};
  for (const auto& w : texts) EXPECT_EQ(stringToWstring(wstringToString(w)), w);
  // A character above U+FFFF becomes a single four-byte UTF-8 sequence.
  EXPECT_EQ(wstringToString(L"\U0001F600"), "\xF0\x9F\x98\x80");

  // Bytes that are not UTF-8 (a file name from the disk) survive both ways.
  const std::string bad[] = {"\xFF\xFE", "abc\xC3", "\xC0\xAF", "\xED\xA0\x80", "ok\xE2\x82", "\xF5\x80\x80\x80"};
  // Each invalid byte string must convert to wide text and back to exactly the same bytes, without
  // throwing.
  for (const auto& s : bad) {
    std::wstring w;
    EXPECT_NO_THROW(w = stringToWstring(s));
    EXPECT_EQ(wstringToString(w), s);
  }
  // Values that are no characters become U+FFFD instead of failing.
  EXPECT_EQ(wstringToString(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(wstringToString(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
  EXPECT_EQ(wstringToString(std::wstring(1, wchar_t(-5))), "\xEF\xBF\xBD");

  // The test takes ownership of both returned buffers and frees them with delete[].
  std::unique_ptr<char[]> c(WcharToChar(L"\xE9t\xE9"));
  EXPECT_STREQ(c.get(), "\xC3\xA9t\xC3\xA9");
  std::unique_ptr<wchar_t[]> w(charToWChar("\xC3\xA9t\xC3\xA9"));
  EXPECT_STREQ(w.get(), L"\xE9t\xE9");

  // Only the low byte of each character is kept: 'A' stays, 0x0141 gives 0x41, and 0x4E2D gives
  // 0x2D.
  EXPECT_EQ(wstringToStringMy(L"A\x0141\x4E2D"), std::string("A\x41\x2D"));
  EXPECT_EQ(stringToWstringMy("Ab\xC1\xF7"), L"Ab\x0430\x0412");  // KOI8-R
}

TEST(Numbers, WtoiAndWtof) {
  struct Case {
    const wchar_t* in;
    int out;
  } cases[] = {{L"12abc", 12}, {L"abc", 0}, {L"  -42", -42}, {L"+7", 7}, {L"", 0}, {L"99999999999", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(_wtoi(c.in), c.out) << wstringToString(c.in);
  EXPECT_DOUBLE_EQ(_wtof(L" 2.5x"), 2.5);
  EXPECT_FLOAT_EQ(wstringToFloat(L"0.25"), 0.25f);
  // The most negative int formats correctly.
  EXPECT_EQ(intToWstringMy(-2147483647 - 1), L"-2147483648");
}

TEST(Numbers, FloatToChar) {
  struct Case {
    float v;
    bool onlyInt;
    const wchar_t* out;
  } cases[] = {
      {5.05f, false, L"5.05"}, {0.07f, false, L"0.07"}, {12.34f, false, L"12.3"}, {150.7f, false, L"150"},
      {7.5f, true, L"7"},      {5.1f, false, L"5.10"},  {9.999f, false, L"9.99"}, {99.99f, false, L"99.9"},
      {100.0f, false, L"100"}, {0.0f, false, L"0.00"},  {-2.5f, false, L"-2.50"}, {3e9f, false, L"3000000000"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<wchar_t[]> t(floatToChar(c.v, c.onlyInt));
    EXPECT_STREQ(t.get(), c.out) << c.v;
  }
}

TEST(Clock, TimeTexts) {
  std::tm t{};
  // tm_mon counts from zero, so 1 is February; tm_wday 3 is Wednesday.
  t.tm_year = 2027 - 1900, t.tm_mon = 1, t.tm_mday = 3, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7, t.tm_wday = 3;
  EXPECT_EQ(getCurTimeCifriWstring(t), L"-2027-02-03-09-05-07");
  EXPECT_EQ(getCurTimeWstring(t), L"Wed-Feb--3-09-05-07-2027");  // asctime pads a one-digit day
  t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 13, t.tm_hour = 16, t.tm_min = 8, t.tm_sec = 3, t.tm_wday = 0;
  EXPECT_EQ(getCurTimeWstring(t), L"Sun-Dec-13-16-08-03-2026");

  int month = -1, day = -1;
  // The month counts from zero, so it lies in 0..11.
  getCurrentMonthAndDay(month, day);
  EXPECT_GE(month, 0);
  EXPECT_LE(month, 11);
  EXPECT_GE(day, 1);
  // timeGetTime is non-negative and does not decrease across two back-to-back calls.
  int a = timeGetTime(), b = timeGetTime();
  EXPECT_GE(a, 0);
  EXPECT_GE(b, a);
}

TEST(Shims, GlVersionSupport) {
  // Versions up to 2.1 count as supported; 2.2 and later do not.
  EXPECT_TRUE(myGetGLversionSupport(2, 1));
  EXPECT_TRUE(myGetGLversionSupport(1, 5));
  EXPECT_FALSE(myGetGLversionSupport(2, 2));
  EXPECT_FALSE(myGetGLversionSupport(3, 0));
  EXPECT_EQ(ScaleFactor(), 1.0f);
}

// ---- Dialogs ------------------------------------------------------------------------------------

struct Script {
  std::vector<DialogRequest> asked;
  std::vector<DialogAnswer> answers;
  DialogProvider old;
  Script() {
    old = setDialogProvider([this](const DialogRequest& r) {
      asked.push_back(r);
      DialogAnswer a;
      // When the queue is empty, a default-constructed DialogAnswer is returned.
      if (!answers.empty()) {
        a = answers.front();
        answers.erase(answers.begin());
      }
      return a;
    });
  }
  ~Script() { setDialogProvider(old); }
  void button(int b) {
    DialogAnswer a;
    a.button = b;
    answers.push_back(a);
  }
};

TEST(MessageBox, ResultsByType) {
  struct Case {
    int type, pressed, result;
  } cases[] = {{0, 1, 1}, {4, 1, 1}, {4, 0, 0}, {3, 1, 1}, {3, 0, 0}, {3, 2, 2},
               // a window closed without a button, or a provider answering nonsense
               {4, 7, 0}, {4, 2, 0}, {3, -1, 2}, {0, 0, 1}};
  for (const auto& c : cases) {
    Script s;
    s.button(c.pressed);
    EXPECT_EQ(MessageBoxW(0, L"text", L"caption", c.type), c.result) << c.type << "/" << c.pressed;
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0].type, c.type);
  }
  Script s;
  s.button(1);
  EXPECT_EQ(MessageBoxMy(0, L"The file \x4E2D.tsd", L"Save changes?", 3), 1);
  // The text reaches the provider as UTF-8.
  EXPECT_EQ(s.asked[0].caption, "Save changes?");  // the caption is the headline
  EXPECT_EQ(s.asked[0].text, "The file \xE4\xB8\xAD.tsd");
}

TEST(MessageBox, UnknownTypeNeverAnswersYes) {
  Script s;
  s.button(1);
  EXPECT_EQ(MessageBoxW(0, L"text", L"caption", 7), 0);
  ASSERT_EQ(s.asked.size(), 1u);
  EXPECT_EQ(s.asked[0].type, 0);  // shown as an OK box, not silently
}

TEST(MessageBox, HeadlessPlatformAnswersNoOrCancel) {
  // Without any display the platform's own box cannot be shown: never a "Yes".
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  // Both display variables are cleared, so platformDialog can reach no display server.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  DialogRequest r;
  r.type = 4;
  EXPECT_EQ(platformDialog(r).button, 0);
  r.type = 3;
  EXPECT_EQ(platformDialog(r).button, 2);

  // A key held when a panel opens is released when it closes.
  _keyboard* savedKeyb = keyb;
  // A fresh keyboard replaces the global, so keys can be set without touching the real one; the
  // old pointer is restored afterwards.
  keyb = new _keyboard;
  keyb->pressed[55] = keyb->pressed[149] = 1;
  platformDialog(r);
  EXPECT_EQ(keyb->pressed[55] + keyb->pressed[149], 0);
  delete keyb;
  keyb = savedKeyb;
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(SaveDialog, OfferedNames) {
  struct Case {
    const wchar_t* ext;
    const wchar_t* doc;
    const wchar_t* offered;
    bool chooser;
  } cases[] = {
      {L"tsrcc", L"portrait.tsd", L"Untitled.tsrcc", false},
      {L"tsrbrushes", L"x", L"Untitled.tsrbrushes", false},
      {L"Tsrrstates", L"x", L"Untitled.tsrrstates", false},
      {L"mp4", L"portrait.tsd", L"portrait.mp4", false},
      {L"", L"Untitled", L"Untitled.tsd", true},
      {L"tsd", L"sketch.png", L"sketch.png", true},
      {L"TSRCC", L"sketch.png", L"sketch.png", true},  // the comparison is case-sensitive
      {L"", L"my.photo", L"my.photo.tsd", true},
  };
  for (const auto& c : cases) {
    // chooser starts at the opposite of the expected value, which proves the function writes it.
    bool chooser = !c.chooser;
    EXPECT_EQ(mySaveDialogName(c.ext, c.doc, &chooser), c.offered) << wstringToString(c.ext);
    EXPECT_EQ(chooser, c.chooser) << wstringToString(c.ext);
  }
  // The current document's name goes into the offered name.
  _DOCUMENT* savedDoc = doc;
  int savedCd = cd;
  // Eleven documents are allocated so that index 2 is valid. The globals doc and cd are restored
  // afterwards.
  doc = new _DOCUMENT[11];
  cd = 2;
  doc[2].name = L"portrait.tsd";
  {
    Script s;
    mySaveDialog(L"mp4");
    // An empty extension offers the document's own name and asks with the SaveWithFormat kind.
    mySaveDialog(L"");
    ASSERT_EQ(s.asked.size(), 2u);
    EXPECT_EQ(s.asked[0].proposedName, L"portrait.mp4");
    EXPECT_EQ(s.asked[1].proposedName, L"portrait.tsd");
    EXPECT_EQ(s.asked[1].kind, DialogKind::SaveWithFormat);
  }
  delete[] doc;
  doc = savedDoc;
  cd = savedCd;

  Script s;
  DialogAnswer a;
  // A queued answer carrying a path makes mySaveDialog return that path.
  a.paths = {L"/tmp/out.tsrcc"};
  s.answers.push_back(a);
  EXPECT_EQ(mySaveDialog(L"tsrcc"), L"/tmp/out.tsrcc");
  ASSERT_EQ(s.asked.size(), 1u);
  EXPECT_EQ(s.asked[0].kind, DialogKind::Save);
  EXPECT_EQ(s.asked[0].proposedName, L"Untitled.tsrcc");
  // No answers are left, so the default answer has no path and the result is empty.
  EXPECT_EQ(chooseFolderDialog(), L"");  // cancelled
  EXPECT_EQ(s.asked[1].kind, DialogKind::Folder);
}

TEST(Shims, OpenExplorerPassesThePathAsOneArgument) {
  tstest::TempDir dir;
  fs::path bin = dir.path() / "bin";
  fs::create_directory(bin);
  fs::path log = dir.path() / "args.txt";
  {
    std::ofstream s(bin / "xdg-open");
    // The stub xdg-open writes its argument count and first argument to the log.
    s << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" << log.string() << "'\n";
  }
  // owner_all makes the stub executable.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // A name that a shell would run or split.
  fs::path folder = dir.path() / "a b;$(touch pwned)";
  fs::create_directory(folder);
  std::ofstream(folder / "pic.tsd") << "x";

  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // PATH holds only the stub folder during the call, so the stub is the opener that gets run.
  setenv("PATH", bin.c_str(), 1);
  openExplorerAtPath(stringToWstring((folder / "pic.tsd").string()));
  setenv("PATH", oldPath.c_str(), 1);
  // The log is polled for up to 200 × 10 ms in case the opener runs asynchronously; the extra 20
  // ms lets the write finish.
  for (int i = 0; i < 200 && !fs::exists(log); ++i) usleep(10000);
  usleep(20000);
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  // Exactly one argument is expected: the file's folder with a trailing slash, not split at the
  // space.
  EXPECT_EQ(line, "1|" + folder.string() + "/");
  // No "pwned" file in the temporary folder or the working folder shows the name was never run
  // through a shell.
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}
