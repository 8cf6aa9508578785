// Painting and undoing without pause while the document is saved in the background, again and
// again: every file written must hold each layer as it was at the moment the writer reached it,
// never a layer half-way through a stroke or an undo.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "brush/dabfixture.h"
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
};

TEST_F(BackgroundSaveStress, StrokesAndUndoDuringRepeatedSavesLeaveEveryFileAStepOfTheDocument) {
  constexpr int kSaves = 4;
  std::mt19937 rng(7);
  const std::filesystem::path file = dir.path() / "stress.tsd";
  _ctrlz& h = D().undoHistory;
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
    // One step: a short stroke on a random layer, or an undo of the newest stroke.
    const int at = step.fetch_add(1) + 1;
    if (h.num > 0 && rng() % 3 == 0) {
      const int slot = h.buf[h.num - 1].slot;
      h.undo(h.num - 1, true);
      versions[slot][at] = fingerprint(L(slot));
    } else {
      const int slot = int(rng() % kLayers);
      D().CL = slot;
      const double x = 32 + rng() % 420, y = 32 + rng() % 180;
      setColour(float(rng() % 256), float(rng() % 256), float(rng() % 256));
      for (int i = 0; i <= 10; i++) {
        M().drawTo(x + 4 * i, y + 2.5 * i, &L(slot));
        M().calculatePuts(float(x + 4 * i), float(y + 2.5 * i));
      }
      M().mlayerToClayer();
      versions[slot][at] = fingerprint(L(slot));
    }
  }
  EXPECT_GT(step.load(), kSaves) << "strokes ran while the saves did";
}

}  // namespace
