// Autosave: the interval on a scripted clock, the file names, pruning of the autosave folder, the
// crash marker and the question after a crash, and the custom folder test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/docfixture.h"
#include "files/_autosave.h"
#include "files/_recentfilesN.h"
#include "files/_savefile.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "support/testsupport.h"
#include "windows/_tools.h"

namespace fs = std::filesystem;

namespace {

// Drives the autosave object with a scripted clock, `now`, and replaces the dialog provider.
// Message boxes are recorded in `questions` and answered with `answer`, and folder dialogs take
// paths from the front of folderAnswers, or return none when it is empty. A temporary profile and
// a temporary directory hold every file written.
class Autosave : public DocTest {
 protected:
  tstest::TempProfile profile;
  tstest::TempDir dir;
  std::vector<std::string> questions;
  std::vector<std::wstring> folderAnswers;
  // The button returned to every message box: 0 is No and 1 is Yes.
  int answer = 1;
  DialogProvider old;
  int64_t now = 0;
  int saves = 0;
  // The application's background save thread. TearDown waits on it so no save outlives the test.
  _savepsdthread& saver = mthr.savepsd;

  void SetUp() override {
    old = setDialogProvider([this](const DialogRequest& r) {
      DialogAnswer a;
      if (r.kind == DialogKind::MessageBox) {
        questions.push_back(r.text + " / " + r.caption);
        a.button = answer;
      } else if (!folderAnswers.empty()) {
        a.paths.push_back(folderAnswers.front());
        folderAnswers.erase(folderAnswers.begin());
      }
      return a;
    });
    // The static_cast assignment resets only the options base of autosave to its defaults. The
    // timers and other state are reset separately on the next lines.
    static_cast<_optautosave&>(autosave) = _optautosave();
    autosave.autosaveTime = autosave.workspaceTime = autosave.scriptTime = autosave.snapshotTime = 0;
    autosave.lastAutosavePath.clear();
    autosave.restartTimer();
    // calculate reads time only from this clock, so `now` alone decides how much time each frame
    // covers.
    autosave.clock = [this] { return now; };
    fs::create_directories(profile.profile() / "Data");
    makeDoc(64, 64, 2);
    D().name = L"picture.tsd";
    D().modifiedState = 2;
    // The main tool counts as an idle document. A text-input tool blocks autosaves, as the
    // busy-saver test shows.
    tool = maintool;
  }
  void TearDown() override {
    // A save still running would write into folders the fixture is about to remove. takeFailure
    // clears any failure it recorded.
    saver.waitForFileSaving_withHDD();
    saver.takeFailure();
    autosave.clock = nullptr;
    setDialogProvider(old);
    recentN.clearMemoryOnExit();
    DocTest::TearDown();
  }

  // One drawn frame dt ms after the previous; counts the autosaves it started.
  void frame(int64_t dt) {
    now += dt;
    autosave.calculate();
    // A non-empty lastAutosavePath means this frame started an autosave. Clearing it lets the next
    // start be seen, and waiting keeps saves from overlapping.
    if (!autosave.lastAutosavePath.empty()) {
      saves++;
      autosave.lastAutosavePath.clear();
      saver.waitForFileSaving_withHDD();
    }
  }
  // Past the crash question, which the first 30 frames would ask.
  void pastStart() {
    // The crash question comes on the 30th calculate, so 31 frames of zero length pass it without
    // advancing the clock.
    for (int i = 0; i < 31; i++) frame(0);
  }
  std::vector<std::string> filesIn(const std::wstring& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    // Using the error_code overload, a missing folder gives an empty list instead of throwing.
    for (const auto& e : fs::directory_iterator(wstringToString(folder), ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static void touch(const fs::path& p, int ageSeconds) {
    tstest::writeFileBytes(p, {1, 2, 3});
    // Setting the write time ageSeconds in the past lets a test fix which files are oldest.
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
  }
};

// Worked cases: 600 x 1000 ms is exactly 600000 ms, which is not more than ten minutes, while 601
// frames pass it. 120 x 4999 = 599880 falls short, but 121 frames cross. With one minute, the 61st
// frame saves and resets the count, and the 122nd saves again.
TEST_F(Autosave, IntervalCountsOnlyShortFrameGapsAndComparesStrictly) {
  struct Case {
    const char* what;
    float minutes;
    int frames;
    int64_t gap;
    int saves;
  } cases[] = {
      {"exactly ten minutes is not yet more than ten", 10, 600, 1000, 0},
      {"one more second starts the first autosave", 10, 601, 1000, 1},
      {"gaps of five seconds count nothing", 10, 200, 5000, 0},
      {"gaps just under five seconds count", 10, 121, 4999, 1},
      {"a one-minute interval, twice", 1, 122, 1000, 2},
  };
  pastStart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    autosave.autosaveMinutes = c.minutes;
    // Each case counts from zero, unaffected by time left over from the previous case.
    autosave.autosaveTime = 0;
    saves = 0;
    for (int i = 0; i < c.frames; i++) frame(c.gap);
    EXPECT_EQ(saves, c.saves);
  }
}

TEST_F(Autosave, WaitsForABusySaverAndABusyDocumentThenSavesOnTheFirstIdleFrame) {
  pastStart();
  saver.busy.store(1);  // another save holds the saver
  for (int i = 0; i < 610; i++) frame(1000);
  EXPECT_EQ(saves, 0);
  saver.busy.store(0);
  tool = TOOL_TEXT_INPUT;  // the user types into a field
  // The ten minutes have already been reached, so the first frame with a free saver and the main
  // tool saves, even with a zero gap, and resets the timer.
  frame(0);
  EXPECT_EQ(saves, 0);
  tool = maintool;
  frame(0);
  EXPECT_EQ(saves, 1);
  EXPECT_FLOAT_EQ(autosave.autosaveTime, 0);
}

TEST_F(Autosave, OffStopsSnapshotsAndWorkspaceSavesToo) {
  autosave.autosaveOn = false;
  autosave.stepsOn = true;
  pastStart();
  // 1300 seconds with autosave off advance neither the snapshot nor the workspace timer and write
  // no step files.
  for (int i = 0; i < 1300; i++) frame(1000);
  EXPECT_EQ(saves, 0);
  EXPECT_FLOAT_EQ(autosave.snapshotTime, 0);
  EXPECT_FLOAT_EQ(autosave.workspaceTime, 0);
  EXPECT_TRUE(filesIn(autosave.getPath(true)).empty());

  autosave.autosaveOn = true;
  // After autosave is switched back on, 302 seconds produce exactly one step snapshot, named like
  // an own file with a .jpg extension.
  for (int i = 0; i < 302; i++) frame(1000);
  saver.waitForFileSaving_withHDD();
  const auto steps = filesIn(autosave.getPath(true));
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_TRUE(_autosave::isOwnFileName(stringToWstring(steps[0]), L".jpg")) << steps[0];
  EXPECT_EQ(D().modifiedState, 2) << "a snapshot is not a save";
}

TEST_F(Autosave, NamesTheFileAfterTheDocumentAndLeavesItModified) {
  D().markModified();
  autosave.saveFile();
  const std::wstring path = autosave.lastAutosavePath;
  saver.waitForFileSaving_withHDD();
  // The file goes into Autosaves/ under the application path, and its name starts with the
  // document's base name and a space.
  const std::wstring name = getFilenameFromPath(path);
  EXPECT_EQ(path.substr(0, path.size() - name.size()), appPath(L"Autosaves/"));
  EXPECT_EQ(name.substr(0, 8), L"picture ");
  EXPECT_TRUE(_autosave::isOwnFileName(name, L".tsd")) << wstringToString(name);
  EXPECT_GT(myGetFileSize(path), 0u);
  // An autosave does not clear the modified state, so the user is still asked to save for real.
  EXPECT_NE(D().modifiedState, 0);
  EXPECT_FALSE(autosave.isAutosaving.load());
  EXPECT_FALSE(saver.takeFailure());
}

TEST_F(Autosave, AQuickSaveAskedForDuringAnAutosaveRunsAfterIt) {
  D().path = (dir.path() / "mine.tsd").wstring();
  D().markModified();
  autosave.saveFile();
  // The user's save is queued behind the autosave. After the wait its file exists at the
  // document's own path and the document counts as saved.
  SaveFileInBackground();
  saver.waitForFileSaving_withHDD();
  EXPECT_GT(myGetFileSize(D().path), 0u);
  EXPECT_EQ(D().modifiedState, 0) << "the user's save counts";
}

TEST_F(Autosave, DocumentNamesBecomeOneSafeComponent) {
  struct Case {
    std::wstring doc, base;
  } cases[] = {
      {L"picture.tsd", L"picture"},   {L"Untitled", L"Untitled"},  {L".tsd", L"_tsd"},
      {L"../../etc/x.tsd", L"_._.._etc_x"}, {L"a\\b\nc.psd", L"a_b_c"}, {L"", L"Untitled"},
  };
  // Each base name, with a timestamp suffix and extension added, must still be a single safe path
  // component. Separators, control characters and a leading dot become underscores, and an empty
  // name becomes Untitled.
  for (const Case& c : cases) {
    const std::wstring b = _autosave::baseName(c.doc);
    EXPECT_EQ(b, c.base) << wstringToString(c.doc);
    EXPECT_TRUE(isSafeNameComponent(b + L" Sun-Dec-13-11-46-13-2026.tsd"));
  }
}

TEST_F(Autosave, PruningKeepsTheNewestOwnFilesAndNothingElse) {
  struct Case {
    const char* what;
    float keep;
    int files;
    int left;  // own autosaves left before the new one is written
  } cases[] = {
      {"fewer than the limit: nothing goes", 10, 9, 9},
      {"ten at ten: the oldest goes", 10, 10, 9},
      {"twelve at ten: the three oldest go", 10, 12, 9},
      {"a limit of one still keeps the newest", 1, 4, 1},
      {"a damaged limit keeps the newest", -5, 3, 1},
  };
  // getPath(false) is the autosave folder pruned here, and getPath(true) is where the step
  // snapshots above were written.
  const fs::path folder = wstringToString(autosave.getPath(false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Newest first: day 10 is the newest, older ones have lower days.
    for (int i = 0; i < c.files; i++)
      touch(folder / ("picture Sun-Dec-" + std::to_string(10 + i) + "-11-46-13-2026.tsd"), 100 * (i + 1));
    // These three files do not match the own-file pattern (a different name, a different
    // extension, a trailing .bak) and must survive every case.
    touch(folder / "notes.tsd", 100000);
    touch(folder / "picture Sun-Dec-13-11-46-13-2026.psd", 100000);
    touch(folder / "picture Sun-Dec--1-11-46-13-2026.tsd.bak", 100000);
    autosave.autosaveMaxFiles.max = c.keep;
    // Pruning leaves room for the autosave about to be written: keep - 1 own files remain, so 12
    // files at a limit of 10 lose 3. A limit of 1, or a negative one, still keeps the newest file.
    autosave.deleteOldFiles(false);
    std::vector<std::string> own;
    for (const std::string& n : filesIn(autosave.getPath(false)))
      if (_autosave::isOwnFileName(stringToWstring(n), L".tsd")) own.push_back(n);
    ASSERT_EQ(int(own.size()), c.left);
    for (int i = 0; i < c.left; i++)  // the newest survive
      EXPECT_TRUE(fs::exists(folder / ("picture Sun-Dec-" + std::to_string(10 + i) + "-11-46-13-2026.tsd"))) << i;
    EXPECT_TRUE(fs::exists(folder / "notes.tsd"));
    EXPECT_TRUE(fs::exists(folder / "picture Sun-Dec-13-11-46-13-2026.psd"));
    EXPECT_TRUE(fs::exists(folder / "picture Sun-Dec--1-11-46-13-2026.tsd.bak"));
  }
}

TEST_F(Autosave, AStartAfterACrashOffersTheLastAutosaveOnTheThirtiethFrame) {
  // The marker has a 4-byte magic number at offset 0, a pending flag at offset 4 and a 4-byte
  // count at offset 5, so a full header is at least 9 bytes.
  autosave.saveFile();  // pending 1 in the marker
  saver.waitForFileSaving_withHDD();
  const auto marker = tstest::readFileBytes(wstringToString(crashMarkerPath()));
  ASSERT_GE(marker.size(), 9u);
  EXPECT_EQ(marker[0], 232);
  EXPECT_EQ(marker[4], 1);

  // The next start: the untouched start-up document.
  D().modifiedState = 1;
  D().name = L"Untitled";
  autosave.lastAutosavePath.clear();
  autosave.restartTimer();
  answer = 0;  // No
  for (int i = 0; i < 29; i++) autosave.calculate();
  EXPECT_TRUE(questions.empty());
  autosave.calculate();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Do you want to load the autosave? / Tessaro Studio");
  EXPECT_EQ(D().name, L"Untitled");
  // Answering No changes neither the document nor the marker bytes, and later frames do not ask
  // again.
  EXPECT_EQ(tstest::readFileBytes(wstringToString(crashMarkerPath())), marker) << "No keeps the marker";
  for (int i = 0; i < 100; i++) autosave.calculate();
  EXPECT_EQ(questions.size(), 1u) << "asked once";

  autosave.restartTimer();
  answer = 1;  // Yes
  for (int i = 0; i < 30; i++) autosave.calculate();
  ASSERT_EQ(questions.size(), 2u);
  // Answering Yes loads the autosave as an unsaved document named Restored.tsd, with no path and
  // with the two layers that were saved.
  EXPECT_EQ(D().name, L"Restored.tsd");
  EXPECT_TRUE(D().path.empty());
  EXPECT_EQ(D().numOflayers, 2);

  // saveCrash(false) records a normal exit, so the next start finds no pending flag and asks
  // nothing.
  autosave.saveCrash(false);  // a normal exit
  autosave.restartTimer();
  for (int i = 0; i < 31; i++) autosave.calculate();
  EXPECT_EQ(questions.size(), 2u);
}

TEST_F(Autosave, ASlowStartSavesNothingBeforeTheCrashQuestionAndCountsFromIt) {
  autosave.autosaveMinutes = 1;
  for (int i = 0; i < 30; i++) frame(4999);  // 2.5 minutes of slow start-up frames
  EXPECT_EQ(saves, 0) << "the crashed session's autosave is offered before anything new is saved";
  // Of these 13 frames, 12 gaps count: 12 x 4999 = 59988 ms, still under 60000. The next gap
  // brings the total to 64987 and triggers the first save.
  for (int i = 0; i < 13; i++) frame(4999);  // the clock starts, then just under a minute
  EXPECT_EQ(saves, 0);
  frame(4999);
  EXPECT_EQ(saves, 1);
}

TEST_F(Autosave, ADamagedOrForeignMarkerAsksNothing) {
  autosave.saveFile();
  saver.waitForFileSaving_withHDD();
  const std::wstring real = autosave.lastAutosavePath;
  const fs::path outside = dir.path() / "elsewhere Sun-Dec-13-11-46-13-2026.tsd";
  fs::copy_file(wstringToString(real), outside);
  // Builds a marker by hand: magic, pending byte, a 4-byte count that defaults to the path length,
  // then each character as a low byte and a high byte.
  auto marker = [](int32_t magic, uint8_t pending, const std::wstring& path, int32_t count = -1) {
    std::vector<unsigned char> b(4);
    std::memcpy(b.data(), &magic, 4);
    b.push_back(pending);
    const int32_t n = count >= 0 ? count : int32_t(path.size());
    b.resize(b.size() + 4);
    std::memcpy(&b[5], &n, 4);
    for (wchar_t c : path) b.push_back(uint8_t(c)), b.push_back(uint8_t(uint32_t(c) >> 8));
    return b;
  };
  const std::vector<unsigned char> whole = marker(232, 1, real);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty file", {}},
      {"foreign magic", marker(233, 1, real)},
      {"normal exit", marker(232, 0, real)},
      {"cut short", std::vector<unsigned char>(whole.begin(), whole.begin() + 12)},
      {"count past the end", marker(232, 1, real, 0x7fffffff)},
      {"file gone", marker(232, 1, appPath(L"Autosaves/gone Sun-Dec-13-11-46-13-2026.tsd"))},
      {"outside the autosave folder", marker(232, 1, outside.wstring())},
      {"not an own document", marker(232, 1, appPath(L"Data/cr.dat"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tstest::writeFileBytes(wstringToString(crashMarkerPath()), c.bytes);
    // Restarting the timer makes the 30th calculate read the marker just written for this case.
    autosave.restartTimer();
    for (int i = 0; i < 31; i++) autosave.calculate();
    EXPECT_TRUE(questions.empty());
  }
}

TEST_F(Autosave, ACustomFolderIsTakenOnlyWhenWritable) {
  const std::wstring good = (dir.path() / "mine").wstring();
  fs::create_directories(dir.path() / "mine");
  folderAnswers = {good};
  // The chosen folder is stored with a trailing slash only after a probe file could be written
  // there, and the probe is removed afterwards.
  autosave.chooseCustomFolder(false);
  EXPECT_EQ(autosave.autosaveFolder, good + L"/");
  EXPECT_TRUE(filesIn(good).empty()) << "the probe file is gone";

  folderAnswers = {(dir.path() / "missing").wstring()};
  // A missing folder for the step snapshots gets a message box and leaves stepsFolder unchanged.
  autosave.chooseCustomFolder(true);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Tessaro can't write files in this folder / Tessaro");
  EXPECT_TRUE(autosave.stepsFolder.empty());

  folderAnswers = {};  // cancelled
  // A cancelled dialog returns no path and keeps the folder chosen before.
  autosave.chooseCustomFolder(false);
  EXPECT_EQ(autosave.autosaveFolder, good + L"/");
}

TEST_F(Autosave, LongFoldersAreShortenedForDisplay) {
  autosave.autosaveDefaultFolder = false;
  struct Case {
    std::wstring folder, shown;
  } cases[] = {
      {L"/short/", L"/short/"},
      {L"/a/folder/of/thirty/chars/", L"/a/folder/of/thirty/chars/"},
      {L"/home/painter/pictures/autosaves/of/the/long/project/2026/",
       L"/home/painter/pictur...aves/of/the/long/project/2026/"},
  };
  // The long folder keeps its first 20 and last 30 characters around "...". The 26-character one
  // is shown whole.
  for (const Case& c : cases) {
    autosave.autosaveFolder = c.folder;
    EXPECT_EQ(autosave.getPathCut(false), c.shown);
  }
}

}  // namespace
