// The canvas buffers a document starts with: exact contents whether they were filled here or on
// the pool, from fresh or recycled memory, and a failed allocation that leaves no half-made slot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "docfixture.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"

namespace {

class DocInit : public DocTest {
 protected:
  void TearDown() override {
    failCanvasAllocationForTest(0);
    mthr.stopLiveThreads();
    mthr.threadsCount = savedThreads_;
    opt.multiThreading = savedMt_;
    DocTest::TearDown();
  }
  void TearDownDocs() { DocTest::TearDown(); }
  // pooled: four live workers, so that canvases from 512 x 512 pixels on are filled in slices.
  void pool(bool pooled) {
    mthr.stopLiveThreads();
    opt.multiThreading = pooled;
    if (pooled) {
      mthr.threadsCount = 4;
      mthr.startLiveThreads();
    }
  }
  // Every byte of the three buffers with defined contents, against the fill values: underlayer
  // the background (R, G, B, 255), the stroke buffer the words 0, 1, 0, 0, dabBuffer16 zero.
  static void expectStartContents(const _DOCUMENT& d, const uint8_t bg[3]) {
    const size_t n = size_t(d.canvas.width) * size_t(d.canvas.height);
    ASSERT_NE(d.underlayer, nullptr);
    ASSERT_NE(d.ldataf, nullptr);
    ASSERT_NE(d.dabBuffer16, nullptr);
    ASSERT_NE(d.renderData, nullptr);
    size_t badUnder = 0, badStroke = 0, badDab = 0, firstBad = n;
    for (size_t i = 0; i < n; i++) {
      const uint8_t* u = d.underlayer + i * 4;
      const uint16_t* l = d.ldataf + i * 4;
      bool bad = false;
      if (u[0] != bg[0] || u[1] != bg[1] || u[2] != bg[2] || u[3] != 255) badUnder++, bad = true;
      if (l[0] != 0 || l[1] != 1 || l[2] != 0 || l[3] != 0) badStroke++, bad = true;
      if (d.dabBuffer16[i] != 0) badDab++, bad = true;
      if (bad && firstBad == n) firstBad = i;
    }
    EXPECT_EQ(badUnder, 0u);
    EXPECT_EQ(badStroke, 0u);
    EXPECT_EQ(badDab, 0u);
    EXPECT_EQ(firstBad, n) << "first wrong pixel " << firstBad % d.canvas.width << ","
                           << firstBad / d.canvas.width;
  }
  // Writes junk over every buffer, so that memory handed out again would show.
  static void dirty(_DOCUMENT& d) {
    const size_t n = size_t(d.canvas.width) * size_t(d.canvas.height);
    std::memset(d.underlayer, 0x5a, n * 4);
    std::memset(d.renderData, 0x5a, n * 4);
    std::memset(d.ldataf, 0xa5, n * 8);
    std::memset(d.dabBuffer16, 0xa5, n * 2);
  }
  int savedThreads_ = mthr.threadsCount;
  bool savedMt_ = opt.multiThreading;
};

const uint8_t kWhite[3] = {255, 255, 255};

struct Size {
  int w, h;
  bool pooled;
};
// Odd sizes, so that the pool's slices do not fall on round rows; 1 x 1 and a single row too.
const Size kSizes[] = {{1, 1, false},   {7, 5, false},   {1, 300, false}, {333, 1, false},
                       {7, 5, true},    {601, 487, true}, {1027, 513, true}};

TEST_F(DocInit, FreshDocumentHoldsTheFillValues) {
  for (const Size& s : kSizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + (s.pooled ? " pool" : ""));
    pool(s.pooled);
    makeDoc(s.w, s.h, 2);
    expectStartContents(D(), kWhite);
    EXPECT_EQ(D().rowBytes, s.w * 4);
    // a slot that held a painted document starts over with the same contents
    dirty(D());
    D().deleteDoc();
    ASSERT_TRUE(D().init(s.w, s.h, 1));
    expectStartContents(D(), kWhite);
    // a slot emptied by init itself (occupied slot made again)
    dirty(D());
    ASSERT_TRUE(D().init(s.w, s.h, 1));
    expectStartContents(D(), kWhite);
    TearDownDocs();
  }
}

TEST_F(DocInit, RecreatedBuffersHoldTheFillValues) {
  // The same contents after a release (file operations) and after losing the composites, with a
  // custom background colour so that the underlayer fill is not the white shortcut.
  const uint8_t bg[3] = {12, 200, 77};
  for (const Size& s : kSizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + (s.pooled ? " pool" : ""));
    pool(s.pooled);
    makeDoc(s.w, s.h, 1);
    _DOCUMENT& d = D();
    d.bgPreset = 2;
    std::memcpy(d.bgColor, bg, 3);
    dirty(d);
    ASSERT_TRUE(d.temporaryFreeMemory(true, true, true));
    ASSERT_TRUE(d.temporaryFreeMemory(false, true, true));
    std::free(d.underlayer);
    d.underlayer = nullptr;
    ASSERT_TRUE(changeDocMem());
    expectStartContents(d, bg);
    // buffers that were never released are cleared in place by temporaryFreeMemory(false)
    dirty(d);
    d.fillUnderlayerByBgc();  // it leaves the underlayer alone
    ASSERT_TRUE(d.temporaryFreeMemory(false, true, true));
    expectStartContents(d, bg);
    TearDownDocs();
  }
}

TEST_F(DocInit, FailedAllocationLeavesTheSlotFreeAndSaysSo) {
  std::vector<std::string> told;
  auto old = setDialogProvider([&](const DialogRequest& r) {
    told.push_back(r.text);
    return DialogAnswer{1, {}};
  });
  makeDoc(16, 16, 1);
  // each of the four canvas buffers in turn
  for (int k = 1; k <= 4; k++) {
    SCOPED_TRACE(k);
    told.clear();
    failCanvasAllocationForTest(k);
    EXPECT_FALSE(doc[2].init(300, 200, 3));
    failCanvasAllocationForTest(0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Not enough memory");
    EXPECT_EQ(doc[2].layers, nullptr);
    EXPECT_EQ(doc[2].underlayer, nullptr);
    EXPECT_EQ(doc[2].renderData, nullptr);
    EXPECT_EQ(doc[2].ldataf, nullptr);
    EXPECT_EQ(doc[2].dabBuffer16, nullptr);
    EXPECT_EQ(doc[2].numOflayers, 0);
    EXPECT_EQ(firstFreeDocument(), 2);
  }
  // the slot is usable afterwards, and the document that was there is untouched
  ASSERT_TRUE(doc[2].init(300, 200, 1));
  expectStartContents(doc[2], kWhite);
  expectStartContents(D(), kWhite);

  // re-creating released buffers: a failure is reported and leaves the working buffers absent
  told.clear();
  ASSERT_TRUE(D().temporaryFreeMemory(true, true, true));
  failCanvasAllocationForTest(2);
  EXPECT_FALSE(D().temporaryFreeMemory(false, true, true));
  failCanvasAllocationForTest(0);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Not enough memory");
  EXPECT_EQ(D().ldataf, nullptr);
  EXPECT_EQ(D().dabBuffer16, nullptr);
  ASSERT_TRUE(D().temporaryFreeMemory(false, true, true));
  expectStartContents(D(), kWhite);
  setDialogProvider(old);
}

}  // namespace
