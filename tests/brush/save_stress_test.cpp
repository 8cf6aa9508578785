// Painting and undoing on a large document while it is saved in the background, again and again:
// every file reads back with each layer exactly as the document had it at one step of the save,
// later layers at the same or later steps, and nothing is torn or read after it was freed.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dabfixture.h"
#include "files/_savefile.h"
#include "files/_tsd.h"
#include "platform/_thread.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 4000, kH = 3000, kLayers = 20;
constexpr int kX = 64, kY = 64, kSide = 600;  // where strokes land and layers are compared

uint64_t layerHash(const _layer& l) {
  uint64_t h = 1469598103934665603ull;
  for (int y = kY; y < kY + kSide; y++)
    for (int x = kX; x < kX + kSide; x++) {
      const uint8_t* p = l.pixelAt(x, y);
      const bool seen = p && p[3] != 0;  // a transparent pixel's colour is not part of the picture
      for (int c = 0; c < 4; c++) h = (h ^ (seen ? p[c] : 0u)) * 1099511628211ull;
    }
  return h;
}

class SaveStress : public DabTest {
 protected:
  tstest::TempDir dir;
  tstest::TempProfile profile;
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};
  // For every slot, each state it took: the step it began at and its hash.
  std::vector<std::vector<std::pair<int, uint64_t>>> states;
  int step = 0;

  void SetUp() override {
    DabTest::SetUp();
    delete[] doc;
    doc = nullptr;
    makeDoc(kW, kH, kLayers);
    D().clearLdataf();
    for (int k = 0; k < 2; k++) mazok[k].refreshEnv();
    states.assign(kLayers, {});
    for (int s = 0; s < kLayers; s++) {
      for (int y = kY + 10 * s; y < kY + 10 * s + 200; y++)
        for (int x = kX; x < kX + 300; x++) put(L(s), x, y, uint8_t(12 * s), uint8_t(x), uint8_t(y), 255);
      L(s).calculateMinmaxtileAll();
      L(s).calculateOpt();
      states[s].push_back({0, layerHash(L(s))});
    }
  }
  void TearDown() override {
    mthr.savepsd.waitForFileSaving_withHDD();
    DabTest::TearDown();
  }
  void noteChange(int slot) {
    step++;
    const uint64_t h = layerHash(L(slot));
    if (h != states[slot].back().second) states[slot].push_back({step, h});
  }
  // One step of the painter: a stroke (some with the eraser) on a random layer, or an undo.
  void paintOrUndo(std::mt19937& rng) {
    _ctrlz& h = D().undoHistory;
    if (rng() % 4 == 0 && h.num > 0) {
      const int slot = h.buf[h.num - 1].slot;
      h.undo(h.num - 1, true);
      noteChange(slot);
      return;
    }
    const int slot = int(rng() % kLayers);
    D().CL = slot;
    B().eraser = rng() % 3 == 0;
    setColour(float(rng() % 256), float(rng() % 256), float(rng() % 256));
    auto at = [&] { return double(kX + 20 + rng() % (kSide - 40)); };
    stroke({{at(), at()}, {at(), at()}, {at(), at()}}, 4);
    noteChange(slot);
  }
  // The first step in [from, to] at or after `from` at which `slot` looked like `hash`; -1 none.
  int stepWith(int slot, uint64_t hash, int from, int to) const {
    const auto& v = states[size_t(slot)];
    for (size_t i = 0; i < v.size(); i++) {
      const int begin = v[i].first, end = i + 1 < v.size() ? v[i + 1].first - 1 : step;
      if (v[i].second != hash || end < from || begin > to) continue;
      return std::max(begin, from);
    }
    return -1;
  }
};

TEST_F(SaveStress, FilesSavedWhilePaintingHoldEachLayerAsItWasAtOneStep) {
  std::mt19937 rng(27);
  _savepsdthread& saver = mthr.savepsd;
  int overlapped = 0;
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    const fs::path file = dir.path() / ("stress" + std::to_string(round) + ".tsd");
    D().path = file.wstring();
    const int from = step;
    SaveFileInBackground();  // what Ctrl+S runs
    while (saver.busy.load() != 0) {
      paintOrUndo(rng);
      overlapped++;
    }
    const int to = step;
    saver.waitForFileSaving_withHDD();
    ASSERT_FALSE(saver.takeFailure());
    EXPECT_EQ(D().modifiedState, to == from ? 0 : 2);
    for (int k = 0; k < 2; k++) paintOrUndo(rng);  // between saves too

    D().path.clear();
    ASSERT_EQ(loadTsdFormat(file.wstring().c_str()), 1);
    _DOCUMENT& got = doc[cd];
    ASSERT_EQ(got.numOflayers, kLayers);
    int lo = from;
    for (int pos = 0; pos < kLayers; pos++) {
      const int slot = got.findId(pos);
      ASSERT_GE(slot, 0);
      const int at = stepWith(slot, layerHash(got.layers[slot]), lo, to);
      ASSERT_GE(at, 0) << "layer " << slot << " matches no state it had while it was saved";
      lo = at;
    }
    got.deleteDoc();
    cd = 1;
    ASSERT_TRUE(changeDocMem());
  }
  EXPECT_GT(overlapped, 3) << "the painter must have worked while the writer ran";
  EXPECT_TRUE(messages.empty());
}

}  // namespace
