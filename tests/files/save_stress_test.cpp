// Painting, cutting and undoing without pause while the document is saved in the background,
// again and again: every file written must hold each layer as it was at the moment the writer
// reached it, never a layer half-way through a stroke, a cut or an undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "brush/dabfixture.h"
#include "files/_clipboard.h"
#include "files/_tsd.h"
#include "history/_ctrlz.h"
#include "platform/_thread.h"
#include "support/testsupport.h"

namespace {

class BackgroundSaveStress : public DabTest {
 protected:
#ifdef __SANITIZE_THREAD__
  // The hand-over is the same at any size; under ThreadSanitizer every pixel of the composite and
  // of the read-back is checked, so a smaller canvas keeps the run short.
  static constexpr int kW = 1024, kH = 768;
#else
  static constexpr int kW = 4000, kH = 3000;
#endif
  static constexpr int kLayers = 20;
  tstest::TempDir dir;
  _savepsdthread& saver = mthr.savepsd;
  std::atomic<int> step{0};
  // The main thread's step when the writer entered each layer of the save under way.
  std::atomic<int> enteredAt[kLayers];
  // The writer waits for the main thread at each layer (see SetUp); the layer the main thread
  // last took.
  std::atomic<bool> lockstep{false};
  std::atomic<int> editorRaised{-1};
  int writerHeldAt = -1;  // writer thread only
  // Fingerprint of each layer after every step that changed it, by step.
  std::vector<std::map<int, uint64_t>> versions;

  void SetUp() override {
    DabTest::SetUp();
    DocTest::TearDown();  // the dab fixture's small document makes way for a large one
    makeDoc(kW, kH, kLayers);
    D().clearLdataf();
    for (int k = 0; k < 2; k++) mazok[k].refreshEnv();
    versions.assign(kLayers, {});
    for (int s = 0; s < kLayers; s++) {
      fillTiles(L(s), 0, 0, 4, 2);
      L(s).calculateMinmaxtileAll();
      versions[s][0] = fingerprint(L(s));
    }
    D().modifiedState = 0;
    saver.handoverHook = [this](HandoverStep s, int slot) {
      if (s == HandoverStep::WriterEntered && slot >= 0 && slot < kLayers) enteredAt[slot].store(step.load());
      if (s == HandoverStep::EditorRaised) editorRaised.store(slot);
      if (s == HandoverStep::WriterPublished && lockstep.load() && slot != writerHeldAt) {
        // Held at the layer's door (once: not again when it comes back after stepping aside)
        // until the main thread takes that layer or has made two more steps, so that the edits
        // meet the writer layer by layer instead of missing a quick save.
        writerHeldAt = slot;
        editorRaised.store(-1);
        const int from = step.load();
        while (editorRaised.load() != slot && step.load() < from + 2) std::this_thread::yield();
      }
    };
  }
  void TearDown() override {
    saver.waitForFileSaving_withHDD();
    saver.handoverHook = nullptr;
    saver.takeFailure();
    DabTest::TearDown();
  }

  // Visible content of a layer: tile places and their pixels, clear pixels counting as zero
  // whatever colour they keep, so a layer reads the same after a round trip through a file.
  static uint64_t fingerprint(_layer& l) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (int t = 0; t < TILE_COUNT; t++) {
      const uint8_t* p = l.tiles.dataAt(t);
      if (!p) continue;
      bool any = false;
      for (int i = 0; i < TILE_BYTES; i += 4) any |= p[i + 3] != 0;
      if (!any) continue;
      mix(uint64_t(t) + 1);
      for (int i = 0; i < TILE_BYTES; i += 4) {
        const uint32_t px = p[i + 3] ? uint32_t(p[i]) | p[i + 1] << 8 | p[i + 2] << 16 | uint32_t(p[i + 3]) << 24 : 0;
        mix(px);
      }
    }
    return h;
  }

  // The layer's fingerprint as it stood at step `at`.
  uint64_t versionAt(int slot, int at) const {
    auto it = versions[slot].upper_bound(at);
    return std::prev(it)->second;
  }

  // Reads the last file back as document 2 and checks every layer against the step at which the
  // writer entered it. The step counter moves before an edit takes the layer, so a writer that
  // entered at step s holds the layer of step s - 1 or of step s.
  void checkFile(const std::filesystem::path& file, int saveNo) {
    const int keep = cd;
    ASSERT_EQ(loadTsdFormat(file.wstring().c_str()), 1) << "save " << saveNo;
    _DOCUMENT& back = doc[cd];
    ASSERT_EQ(back.numOflayers, kLayers);
    for (int s = 0; s < kLayers; s++) {
      const int at = enteredAt[s].load();
      const uint64_t got = fingerprint(back.layers[s]);
      EXPECT_TRUE(got == versionAt(s, at) || (at > 0 && got == versionAt(s, at - 1)))
          << "save " << saveNo << ": layer " << s << " is not the layer of step " << at << " or the one before";
    }
    back.deleteDoc();
    cd = keep;
  }
  // Runs `edit` (one step: changes one layer and returns its slot) again and again while the
  // document is saved kSaves times in the background, recording each step's layer and checking
  // every file written.
  template <class Edit>
  void editDuringSaves(Edit edit, int kSaves = 4) {
    const std::filesystem::path file = dir.path() / "stress.tsd";
    int saves = 0;
    bool saving = false;
    while (saves < kSaves) {
      if (saving && saver.busy.load() == 0) {
        saver.waitForFileSaving_withHDD();
        ASSERT_FALSE(saver.takeFailure());
        checkFile(file, saves);
        saving = false;
        saves++;
        EXPECT_EQ(D().modifiedState, 2) << "the document changed while it was written";
        continue;
      }
      if (!saving) {
        saver.format = 1;
        saver.savePsd_inBackground(file.wstring());
        saving = true;
      }
      const int at = step.fetch_add(1) + 1;
      const int slot = edit();
      versions[slot][at] = fingerprint(L(slot));
    }
    EXPECT_GT(step.load(), kSaves) << "edits ran while the saves did";
  }
};

TEST_F(BackgroundSaveStress, StrokesAndUndoDuringRepeatedSavesLeaveEveryFileAStepOfTheDocument) {
  std::mt19937 rng(7);
  _ctrlz& h = D().undoHistory;
  // One step: a short stroke on a random layer, or an undo of the newest stroke.
  editDuringSaves([&] {
    if (h.num > 0 && rng() % 3 == 0) {
      const int slot = h.buf[h.num - 1].slot;
      h.undo(h.num - 1, true);
      return slot;
    }
    const int slot = int(rng() % kLayers);
    D().CL = slot;
    const double x = 32 + rng() % 420, y = 32 + rng() % 180;
    setColour(float(rng() % 256), float(rng() % 256), float(rng() % 256));
    for (int i = 0; i <= 10; i++) {
      M().drawTo(x + 4 * i, y + 2.5 * i, &L(slot));
      M().calculatePuts(float(x + 4 * i), float(y + 2.5 * i));
    }
    M().mlayerToClayer();
    return slot;
  });
}

// A cut frees the tiles it empties and recounts the layer's bounds; the writer must see the layer
// before or after all of that.
TEST_F(BackgroundSaveStress, CutsAndTheirUndoDuringRepeatedSavesLeaveEveryFileAStepOfTheDocument) {
  std::mt19937 rng(11);
  _ctrlz& h = D().undoHistory;
  std::vector<int> cuts;  // the layers of the cuts not undone, newest last
  // Paint under the canvas's first 4 x 2 tiles of every layer, where the cuts reach.
  for (int s = 0; s < kLayers; s++) {
    fillTiles(L(s), GRID_ORIGIN / TILE_SIZE, GRID_ORIGIN / TILE_SIZE, 4, 2);
    L(s).calculateMinmaxtileAll();
    versions[s][0] = fingerprint(L(s));
  }
  lockstep = true;
  editDuringSaves([&] {
    if (!cuts.empty() && rng() % 3 == 0) {
      const int slot = cuts.back();
      cuts.pop_back();
      h.undo(h.num - 1, true);  // the cut with its dropped selection
      h.undo(h.num - 1, true);  // the selection it cut
      EXPECT_FALSE(D().selectEnable);
      return slot;
    }
    // Mostly the layer at whose door the writer waits: it steps aside for the cut and goes in the
    // moment the cut lets the layer go.
    int slot = int(rng() % kLayers);
    const int writing = saver.layerSaving.load();
    if (writing >= 0 && writing < kLayers && rng() % 4) slot = writing;
    D().CL = slot;
    // Now and then a whole tile, so that the cut empties and frees it; otherwise any rectangle of
    // the painted tiles, partly selected on every third diagonal.
    int x1 = int(rng() % 4) * TILE_SIZE, y1 = int(rng() % 2) * TILE_SIZE, x2 = x1 + TILE_SIZE, y2 = y1 + TILE_SIZE;
    const bool whole = rng() % 4 == 0;
    if (!whole) {
      x1 = int(rng() % 480), y1 = int(rng() % 230);
      x2 = x1 + 1 + int(rng() % (512 - x1)), y2 = y1 + 1 + int(rng() % (256 - y1));
    }
    D().selectAll();
    const int w = D().canvas.width;
    std::fill(D().mdat, D().mdat + size_t(w) * D().canvas.height, uint8_t(0));
    for (int y = y1; y < y2; y++)
      for (int x = x1; x < x2; x++) D().mdat[size_t(y) * w + x] = whole || (x + y) % 3 ? 255 : 128;
    D().splitPending = 0;  // what the frames between two commands do
    const int records = h.num;
    setClipBoard(true, false);
    if (h.num == records) h.undo(h.num - 1, true);  // nothing left there to cut: drop the selection
    else cuts.push_back(slot);
    return slot;
  }, 2);
  lockstep = false;
  clip.drop();
}

}  // namespace
