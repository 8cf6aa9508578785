#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Writes with f and gives the bytes that reached the stream.
template <class F>
static Bytes bytesOf(F f) {
  FILE* t = std::tmpfile();
  f(t);
  long n = std::ftell(t);
  Bytes b(size_t(n > 0 ? n : 0));
  std::rewind(t);
  if (!b.empty()) {
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), t), b.size());
  }
  std::fclose(t);
  return b;
}

static FILE* streamOf(const Bytes& b) {
  FILE* t = std::tmpfile();
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), t);
  std::rewind(t);
  return t;
}

TEST(FileString, StoredForms) {
  struct Case {
    std::wstring text;
    Bytes bytes;
  } cases[] = {
      {L"", {0, 0, 0, 0}},
      {L"abc", {3, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0}},
      {L"\x8000\x4E2D", {2, 0, 0, 0, 0x00, 0x80, 0x2D, 0x4E}},
      // above U+FFFF: one surrogate pair, so nothing is lost
      {L"\U0001F600", {2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}},
  };
  for (const auto& c : cases) {
    int written = 0;
    Bytes b = bytesOf([&](FILE* f) { written = fwriteWstringToFile(c.text, f); });
    EXPECT_EQ(b, c.bytes);
    EXPECT_EQ(written, int(c.bytes.size()));
  }
}

TEST(FileString, RoundTripKeepsEveryCharacter) {
  const std::wstring texts[] = {L"abc", L"\x4E2D\x6587 \xFFFD \x8000", L"brush \U0001F58C\U0001F600 ok",
                                L"\U00010000\U0010FFFF"};
  for (const auto& s : texts) {
    Bytes b = bytesOf([&](FILE* f) { fwriteWstringToFile(s, f); fwriteWstringToFile(L"next", f); });
    FILE* f = streamOf(b);
    std::wstring back = L"old", next;
    EXPECT_EQ(freadWstringFromFile(back, f), int(b.size()) - 12);
    EXPECT_EQ(back, s);
    freadWstringFromFile(next, f);
    EXPECT_EQ(next, L"next");
    std::fclose(f);
  }
}

TEST(FileString, ReadingEmptyNegativeAndCutStrings) {
  std::wstring s = L"keep";
  FILE* f = streamOf({0, 0, 0, 0});
  EXPECT_EQ(freadWstringFromFile(s, f), 4);
  EXPECT_EQ(s, L"keep");  // count 0 leaves the destination alone
  std::fclose(f);

  f = streamOf({0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(freadWstringFromFile(s, f), 4);
  EXPECT_EQ(s, L"");  // a negative count empties it
  std::fclose(f);

  // A unit 0 ends the string; the units after it are still consumed.
  f = streamOf({3, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 7, 0, 0, 0});
  EXPECT_EQ(freadWstringFromFile(s, f), 6);
  EXPECT_EQ(s, L"a");
  int32_t after = 0;
  EXPECT_EQ(std::fread(&after, 4, 1, f), 1u);
  EXPECT_EQ(after, 7);
  std::fclose(f);
}

TEST(FileString, CountPastTheEndIsRefusedWithoutAllocating) {
  // A damaged count of two billion units in a 10-byte file.
  Bytes damaged = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0, 'c', 0};
  auto start = std::chrono::steady_clock::now();
  std::wstring s = L"keep";
  FILE* f = streamOf(damaged);
  EXPECT_EQ(freadWstringFromFile(s, f), 0);
  EXPECT_EQ(s, L"keep");
  int32_t more;
  EXPECT_EQ(std::fread(&more, 4, 1, f), 0u);  // the stream is spent: the caller's next read fails
  std::fclose(f);

  // The same through a stream whose size cannot be asked: read in bounded chunks.
  FILE* m = fmemopen(damaged.data(), damaged.size(), "rb");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(freadWstringFromFile(s, m), 0);
  EXPECT_EQ(s, L"keep");
  std::fclose(m);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  // A count just one unit too long is refused too.
  f = streamOf({3, 0, 0, 0, 'a', 0, 'b', 0});
  EXPECT_EQ(freadWstringFromFile(s, f), 0);
  EXPECT_EQ(s, L"keep");
  std::fclose(f);
}

TEST(FileBoolean, StoredAsInt32) {
  bool t = true, fl = false;
  EXPECT_EQ(bytesOf([&](FILE* f) { fwriteb(&t, 1, 1, f); }), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(bytesOf([&](FILE* f) { fwriteb(&fl, 1, 1, f); }), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(sizeofBooL(), 4);

  struct Case {
    Bytes stored;
    bool expect;
  } cases[] = {{{1, 0, 0, 0}, true}, {{5, 0, 0, 0}, true}, {{0, 0, 0, 0x80}, true},
               {{0, 0, 0, 0}, false}, {{1, 0}, false}, {{}, false}};
  for (const auto& c : cases) {
    bool b = !c.expect;
    FILE* f = streamOf(c.stored);
    freadb(&b, 1, 1, f);
    EXPECT_EQ(b, c.expect);
    std::fclose(f);
  }
}

TEST(AtomicFile, CommitReplacesAndFailureKeepsTheOldFile) {
  tstest::TempDir dir;
  std::wstring target = stringToWstring((dir.path() / "opt.dat").string());
  ASSERT_TRUE(writeWholeFile(target, "old", 3));
  {
    _atomicfile af(target);
    ASSERT_TRUE(af.ok()) << af.error();
    fwriteWstringToFile(L"new", af.f());
    // nothing visible before the commit
    EXPECT_EQ(tstest::readFileBytes(dir.path() / "opt.dat"), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(af.commit()) << af.error();
  }
  EXPECT_EQ(tstest::readFileBytes(dir.path() / "opt.dat").size(), 10u);

  {
    _atomicfile af(target);
    af.write("partial", 7);
    af.fail();
    EXPECT_FALSE(af.commit());
  }
  {
    _atomicfile af(target);
    af.write("abandoned", 9);  // no commit: an early return or an exception
  }
  EXPECT_EQ(tstest::readFileBytes(dir.path() / "opt.dat").size(), 10u);
  // no temporary files are left behind
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  _atomicfile missing(stringToWstring((dir.path() / "no/such/folder/x.dat").string()));
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().empty());
  EXPECT_FALSE(missing.commit());
  EXPECT_FALSE(writeWholeFile(L"", "x", 1));
}

TEST(WindowPlacement, FileLayoutAndShortFiles) {
  tstest::TempDir dir;
  std::wstring path = stringToWstring((dir.path() / "wplace.dat").string());
  _hwndplace p;
  EXPECT_EQ(p.width, 1024);
  EXPECT_EQ(p.screenheight, 768);
  EXPECT_FALSE(p.readFile(path));  // missing: nothing changes
  EXPECT_EQ(p.width, 1024);

  p.x = 100, p.y = 50, p.width = 1200, p.height = 800;
  p.screenx = 0, p.screeny = 0, p.screenwidth = 1920, p.screenheight = 1080;
  p.maximized = true;
  ASSERT_TRUE(p.writeFile(path));
  Bytes b = tstest::readFileBytes(dir.path() / "wplace.dat");
  ASSERT_EQ(b.size(), 36u);
  int32_t v[9];
  std::memcpy(v, b.data(), 36);
  const int32_t expect[9] = {100, 50, 1200, 800, 0, 0, 1, 1920, 1080};  // maximised sits at 24
  for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], expect[i]) << "field " << i;

  _hwndplace q;
  ASSERT_TRUE(q.readFile(path));
  EXPECT_EQ(q.x, 100);
  EXPECT_EQ(q.height, 800);
  EXPECT_TRUE(q.maximized);
  EXPECT_EQ(q.screenwidth, 1920);

  // A damaged, short file: the fields it holds are read, the rest stay, the flag reads false.
  b.resize(10);
  tstest::writeFileBytes(dir.path() / "wplace.dat", b);
  _hwndplace r;
  r.maximized = true;
  ASSERT_TRUE(r.readFile(path));
  EXPECT_EQ(r.x, 100);
  EXPECT_EQ(r.y, 50);
  EXPECT_EQ(r.width, 1024);
  EXPECT_FALSE(r.maximized);
}

TEST(WindowPlacement, ClampedToTheScreen) {
  const _placementrect screen{0, 0, 1920, 1080};
  struct Case {
    _placementrect in, out;
  } cases[] = {
      {{100, 50, 1200, 800}, {100, 50, 1200, 800}},       // already on screen
      {{-32000, -32000, 1200, 800}, {0, 0, 1200, 800}},   // minimised far away
      {{5000, 3000, 800, 600}, {1120, 480, 800, 600}},    // beside the screen
      {{-10, -10, 4000, 3000}, {0, 0, 1920, 1080}},       // larger than the screen
      {{10, 10, 0, -5}, {10, 10, 200, 150}},              // no size at all
  };
  for (const auto& c : cases) {
    _placementrect r = clampToScreen(c.in, screen);
    EXPECT_EQ(r.x, c.out.x);
    EXPECT_EQ(r.y, c.out.y);
    EXPECT_EQ(r.width, c.out.width);
    EXPECT_EQ(r.height, c.out.height);
  }
}

TEST(WindowPlacement, LoadShrinksTheRememberedRectangleAndSaveSkipsOffScreenFrames) {
  const _placementrect screen{0, 0, 1920, 1080};
  _hwndplace p;
  p.x = 100, p.y = 50, p.width = 1200, p.height = 800, p.maximized = false;
  _placementrect w = p.windowAfterLoad(screen);
  EXPECT_EQ(w.x, 100);
  EXPECT_EQ(w.width, 1200);
  int64_t rect[4];
  p.rememberedAfterLoad(w, rect);
  EXPECT_EQ(rect[0], 110);
  EXPECT_EQ(rect[1], 60);
  EXPECT_EQ(rect[2], 1280);
  EXPECT_EQ(rect[3], 840);
  p.maximized = true;
  p.rememberedAfterLoad(w, rect);
  EXPECT_EQ(rect[2], 1300);

  // A placement from a larger, now missing screen comes back onto this one.
  p.x = 3000, p.y = -500;
  w = p.windowAfterLoad(screen);
  EXPECT_EQ(w.x, 720);
  EXPECT_EQ(w.y, 0);

  const int64_t remembered[4] = {110, 60, 1280, 840};
  _hwndplace s;
  s.takeFromWindow({-32000, -32000, 160, 28}, screen, false, remembered);
  EXPECT_EQ(s.x, 110);
  EXPECT_EQ(s.y, 60);
  EXPECT_EQ(s.width, 1170);
  EXPECT_EQ(s.height, 780);
  EXPECT_TRUE(s.maximized);
  EXPECT_EQ(s.screenwidth, 1920);
  s.takeFromWindow({20, 30, 800, 600}, screen, false, remembered);
  EXPECT_EQ(s.x, 20);
  EXPECT_EQ(s.width, 800);
  EXPECT_FALSE(s.maximized);
}

TEST(WindowPlacement, SavedFromAndRestoredToTheWindow) {
  tstest::TempProfile prof;
  tstest::OffscreenGL gl(640, 480);
  ASSERT_TRUE(gl.ok()) << gl.why();
  SDL_Window* savedWindow = macWindow;
  macWindow = static_cast<SDL_Window*>(gl.window());
  fs::create_directories(prof.profile() / "Data");

  _hwndplace none;
  none.load();  // no file yet: nothing changes
  EXPECT_EQ(none.width, 1024);

  SetWindowPos(0, 0, 40, 30, 500, 400, 0);
  _hwndplace p;
  p.save();
  Bytes b = tstest::readFileBytes(prof.profile() / "Data" / "wplace.dat");
  ASSERT_EQ(b.size(), 36u);
  int32_t v[9];
  std::memcpy(v, b.data(), 36);
  EXPECT_EQ(v[0], 40);
  EXPECT_EQ(v[1], 30);
  EXPECT_EQ(v[2], 500);
  EXPECT_EQ(v[3], 400);

  // A placement far beside every screen comes back onto the window's screen.
  const int32_t far[9] = {90000, 90000, 300, 200, 0, 0, 0, 300, 200};
  std::memcpy(b.data(), far, 36);
  tstest::writeFileBytes(prof.profile() / "Data" / "wplace.dat", b);
  _hwndplace q;
  q.load();
  EXPECT_EQ(q.x, 90000);  // the file's values are kept as read
  _hwndplace after;
  after.save();
  Bytes c = tstest::readFileBytes(prof.profile() / "Data" / "wplace.dat");
  std::memcpy(v, c.data(), 36);
  EXPECT_LT(v[0], 90000);
  EXPECT_LE(v[0] + v[2], v[4] + v[7]);
  EXPECT_EQ(v[2], 300);
  macWindow = savedWindow;
}
