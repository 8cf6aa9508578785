// The background save against the main thread: the layer hand-over in scripted interleavings,
// edits made while the writer runs, and waits that concern only the document being saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/docfixture.h"
#include "files/_tsd.h"
#include "history/_ctrlz.h"
#include "platform/_thread.h"
#include "windows/_mydialogbox.h"
#include "ui/_edit.h"
#include "platform/_wndids.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Both sides of the hand-over report their steps here; a step listed in `stops` halts its thread
// until the test lets it go (or a time-out, so a fault fails the test instead of hanging it).
class Script {
 public:
  void hook(HandoverStep s, int slot) {
    std::unique_lock<std::mutex> lk(m_);
    events_.push_back(name(s, slot));
    cv_.notify_all();
    cv_.wait_for(lk, 5s, [&] { return !stops_.count({s, slot}); });
  }
  void reset() {
    std::lock_guard<std::mutex> lk(m_);
    events_.clear();
    stops_.clear();
  }
  void stopAt(HandoverStep s, int slot) {
    std::lock_guard<std::mutex> lk(m_);
    stops_.insert({s, slot});
  }
  void release(HandoverStep s, int slot) {
    std::lock_guard<std::mutex> lk(m_);
    stops_.erase({s, slot});
    cv_.notify_all();
  }
  void note(const std::string& e) {
    std::lock_guard<std::mutex> lk(m_);
    events_.push_back(e);
    cv_.notify_all();
  }
  bool waitFor(const std::string& e) {
    std::unique_lock<std::mutex> lk(m_);
    return cv_.wait_for(lk, 5s, [&] { return at(e) >= 0; });
  }
  bool seen(const std::string& e) {
    std::lock_guard<std::mutex> lk(m_);
    return at(e) >= 0;
  }
  // Place of the first e, -1 when it did not happen.
  int first(const std::string& e) {
    std::lock_guard<std::mutex> lk(m_);
    return at(e);
  }
  static std::string name(HandoverStep s, int slot) {
    static const char* names[] = {"editor raised", "writer published", "writer entered", "writer left"};
    return std::string(names[int(s)]) + " " + std::to_string(slot);
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> events_;
  std::set<std::pair<HandoverStep, int>> stops_;
  int at(const std::string& e) const {
    auto it = std::find(events_.begin(), events_.end(), e);
    return it == events_.end() ? -1 : int(it - events_.begin());
  }
};

class BackgroundSave : public DocTest {
 protected:
  static constexpr int kLayers = 3, kSide = 64;
  tstest::TempDir dir;
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};
  Script script;
  _savepsdthread& saver = mthr.savepsd;

  void SetUp() override {
    saver.handoverHook = [this](HandoverStep s, int slot) { script.hook(s, slot); };
  }
  void TearDown() override {
    saver.waitForFileSaving_withHDD();
    saver.handoverHook = nullptr;
    saver.takeFailure();
    mydialogbox.open = false;
    DocTest::TearDown();
  }
  fs::path file() const { return dir.path() / "doc.tsd"; }

  // Document 1 with three painted layers, as saved.
  void makePainted() {
    makeDoc(kSide, kSide, kLayers);
    for (int s = 0; s < kLayers; s++)
      for (int y = 8; y < 24; y++)
        for (int x = 8; x < 24; x++) put(L(s), x, y, uint8_t(60 * s), 100, 200, 255);
    for (int s = 0; s < kLayers; s++) L(s).calculateMinmaxtileAll();
    D().modifiedState = 0;
  }
  void startSave() {
    saver.format = 1;
    saver.savePsd_inBackground(file().wstring());
    ASSERT_EQ(saver.busy.load(), 1);
  }
  // Alpha at (10, 10) of layer `slot` as the saved file has it, read back as document 2.
  int savedAlpha(int slot) {
    const int keep = cd;
    EXPECT_EQ(loadTsdFormat(file().wstring().c_str()), 1);
    const int got = cd;
    const uint8_t* p = doc[got].layers[slot].pixelAt(10, 10);
    const int a = p ? p[3] : 0;
    doc[got].deleteDoc();
    cd = keep;
    return a;
  }
};

// An eraser-like edit of the main thread: every tile of the layer freed while the layer is held.
void eraseHeld(Script& script, int slot) {
  _DOCUMENT& d = doc[1];
  _savepsdthread::LayerEdit hold(mthr.savepsd, 1, slot);
  script.note("edit");
  for (int t = 0; t < TILE_COUNT; t++)
    if (d.layers[slot].tiles.dataAt(t)) d.layers[slot].freeTile(t);
  d.layers[slot].calculateMinmaxtileAll();
  d.markModified();
}

// Whatever the order in which the two sides reach one layer, exactly one of them has it at a
// time: the writer stands aside for an edit it has not started reading, and an edit waits for a
// writer already reading. The file has the layer either before or after the edit, never torn,
// and the document stays modified since it changed after the save began.
TEST_F(BackgroundSave, LayerHandOverLetsOneSideAtATimeInEveryInterleaving) {
  constexpr int kContested = 1;
  struct Case {
    const char* name;
    HandoverStep stop;  // where the side that comes first is halted
    bool editorFirst;
    bool fileHasEdit;
  } cases[] = {
      {"edit raised before the writer came", HandoverStep::EditorRaised, true, true},
      {"writer published but not yet looked", HandoverStep::WriterPublished, false, true},
      {"writer already reading", HandoverStep::WriterEntered, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.reset();
    makePainted();
    script.stopAt(c.stop, kContested);
    std::thread editor;
    if (c.editorFirst) {
      editor = std::thread([&] { eraseHeld(script, kContested); });
      ASSERT_TRUE(script.waitFor(Script::name(HandoverStep::EditorRaised, kContested)));
      startSave();
      ASSERT_TRUE(script.waitFor(Script::name(HandoverStep::WriterPublished, kContested)));
      // it finds the layer held and steps aside
      while (saver.layerSaving.load() == kContested) std::this_thread::sleep_for(100us);
      EXPECT_FALSE(script.seen(Script::name(HandoverStep::WriterEntered, kContested)));
    } else {
      startSave();
      ASSERT_TRUE(script.waitFor(Script::name(c.stop, kContested)));
      editor = std::thread([&] { eraseHeld(script, kContested); });
      ASSERT_TRUE(script.waitFor(Script::name(HandoverStep::EditorRaised, kContested)));
      std::this_thread::sleep_for(20ms);  // room for an edit that does not wait to show itself
      EXPECT_FALSE(script.seen("edit"));
    }
    script.release(c.stop, kContested);
    editor.join();
    saver.waitForFileSaving_withHDD();
    ASSERT_FALSE(saver.takeFailure());

    const int edit = script.first("edit");
    const int entered = script.first(Script::name(HandoverStep::WriterEntered, kContested));
    const int left = script.first(Script::name(HandoverStep::WriterLeft, kContested));
    ASSERT_GE(edit, 0);
    ASSERT_GE(entered, 0);
    if (c.fileHasEdit) EXPECT_LT(edit, entered);
    else EXPECT_LT(left, edit);
    EXPECT_EQ(savedAlpha(kContested), c.fileHasEdit ? 0 : 255);
    EXPECT_EQ(savedAlpha(0), 255);
    EXPECT_EQ(D().modifiedState, 2);
    EXPECT_EQ(saver.layerBusy.load(), 0);
    DocTest::TearDown();
  }
}

// The writer has written layer 0 and is on layer 2 when the main thread changes layer 0 (undo of
// a stroke, or a new stroke): the file no longer matches the document, which stays modified, and
// closing it asks.
TEST_F(BackgroundSave, ChangesBehindTheWriterKeepTheDocumentModified) {
  for (bool undo : {true, false}) {
    SCOPED_TRACE(undo ? "undo" : "stroke");
    script.reset();
    makePainted();
    _ctrlz& h = D().undoHistory;
    auto stroke = [&](uint8_t alpha) {
      const int t = L(0).tileIndexOfCanvas(10, 10);
      h.makeBuf(8, 8, 24, 24, CTRLZ_PIXELS, 0);
      h.addBuf(t, true);
      put(L(0), 10, 10, 1, 2, 3, alpha);
      h.addBuf(t, false);
    };
    stroke(128);
    D().modifiedState = 0;  // as the last save left it
    script.stopAt(HandoverStep::WriterEntered, 2);
    startSave();
    ASSERT_TRUE(script.waitFor(Script::name(HandoverStep::WriterEntered, 2)));
    if (undo) h.undo(h.num - 1, true);
    else stroke(7);
    script.release(HandoverStep::WriterEntered, 2);
    saver.waitForFileSaving_withHDD();
    ASSERT_FALSE(saver.takeFailure());
    EXPECT_EQ(savedAlpha(0), 128) << "the file has layer 0 as the writer passed it";
    EXPECT_EQ(D().modifiedState, 2);
    D().closeDoc(1, true);
    EXPECT_TRUE(mydialogbox.open);
    EXPECT_TRUE(doc[1].layers != nullptr);
    mydialogbox.open = false;
    DocTest::TearDown();
  }
}

// A rename in the layers panel while the writer copies that layer's record: the rename waits
// for the writer, so the file has the old name whole, and the document stays modified.
TEST_F(BackgroundSave, RenameWaitsForTheWriterReadingTheLayer) {
  constexpr int kRenamed = 1;
  makePainted();
  L(kRenamed).name = L"Before";
  D().CL = kRenamed;
  D().modifiedState = 0;
  script.stopAt(HandoverStep::WriterEntered, kRenamed);
  startSave();
  ASSERT_TRUE(script.waitFor(Script::name(HandoverStep::WriterEntered, kRenamed)));
  // long enough that the assignment takes a new buffer and frees the one being copied
  const std::wstring renamed(200, L'x');
  std::thread editor([&] {
    _edit field;
    field.window = WND_LAYERS;
    field.text = renamed;
    field.confirm(false);
    script.note("renamed");
  });
  const bool held = script.waitFor(Script::name(HandoverStep::EditorRaised, kRenamed));
  EXPECT_TRUE(held) << "the rename holds the layer against the writer";
  if (held) {
    std::this_thread::sleep_for(20ms);  // room for a rename that does not wait to show itself
    EXPECT_FALSE(script.seen("renamed"));
  }
  script.release(HandoverStep::WriterEntered, kRenamed);
  editor.join();
  saver.waitForFileSaving_withHDD();
  ASSERT_FALSE(saver.takeFailure());
  EXPECT_LT(script.first(Script::name(HandoverStep::WriterLeft, kRenamed)), script.first("renamed"));
  EXPECT_EQ(L(kRenamed).name, renamed);
  EXPECT_EQ(D().modifiedState, 2);
  ASSERT_EQ(loadTsdFormat(file().wstring().c_str()), 1);
  EXPECT_EQ(doc[cd].layers[kRenamed].name, L"Before");
  doc[cd].deleteDoc();
  cd = 1;
}

// A save of document 1 holds up structural commands of document 1 only: document 2 gets a new
// layer while the writer is still on its first layer.
TEST_F(BackgroundSave, ASaveOfOneDocumentDoesNotHoldUpAnother) {
  makePainted();
  ASSERT_TRUE(doc[2].init(kSide, kSide, 1));
  script.stopAt(HandoverStep::WriterEntered, 0);
  startSave();
  ASSERT_TRUE(script.waitFor(Script::name(HandoverStep::WriterEntered, 0)));
  cd = 2;
  newLayer();
  EXPECT_EQ(doc[2].numOflayers, 2);
  EXPECT_FALSE(script.seen(Script::name(HandoverStep::WriterLeft, 0))) << "the new layer waited for the save";
  script.release(HandoverStep::WriterEntered, 0);
  // the document being saved still waits for it
  cd = 1;
  saver.waitForFileSaving();
  EXPECT_EQ(D().modifiedState, 0) << "nothing changed in document 1 while it was written";
}

}  // namespace
