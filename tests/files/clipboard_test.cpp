// Copying, cutting and pasting pixels, and pasting images from the system clipboard: what the
// copy holds and gives other programs, where a paste lands, what it goes into, what undo does,
// and what is refused before anything changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "files/_clipboard.h"
#include "document/docfixture.h"
#include "history/_ctrlz.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "support/testsupport.h"

namespace {

class Paste : public DocTest {
 protected:
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};
  int savedW = 0, savedH = 0;

  void SetUp() override {
    savedW = WindowWidth, savedH = WindowHeight;
    WindowWidth = 1600, WindowHeight = 1000;
    makeDoc(1000, 1000, 1);
  }
  void TearDown() override {
    WindowWidth = savedW, WindowHeight = savedH;
    DocTest::TearDown();
  }
  // The view at `zoom` with window point (800, 500), the free view's centre, on document point (cx, cy).
  void look(double zoom, double cx, double cy) {
    D().canvas.zoom = float(zoom);
    D().canvas.offsetX = float(800 - cx * zoom);
    D().canvas.offsetY = float(500 - cy * zoom);
  }
  // An image as the clipboard gives it: w x h pixels R, G, B, A of one colour.
  static std::vector<uint8_t> image(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> v(size_t(w) * h * 4);
    for (size_t i = 0; i < v.size(); i += 4) v[i] = r, v[i + 1] = g, v[i + 2] = b, v[i + 3] = a;
    return v;
  }
  bool paste(const std::vector<uint8_t>& px, int w, int h) { return macPasteClipboardImage(px.data(), w, h, w * 4, 4); }
  // What the next frames do: the composite rebuilt after a change of the stack.
  void frames() { D().splitPending = 0; }
  void undo() { D().undoHistory.undo(D().undoHistory.num - 1, true); }
  // A selection of the given values at the given pixels, nothing elsewhere.
  void select(std::initializer_list<std::tuple<int, int, uint8_t>> pixels) {
    D().selectAll();
    std::fill(D().mdat, D().mdat + size_t(D().canvas.width) * D().canvas.height, uint8_t(0));
    for (auto [x, y, v] : pixels) D().mdat[size_t(y) * D().canvas.width + x] = v;
  }
  const uint8_t* clipAt(int x, int y) { return clip.data + (size_t(y) * clip.width + x) * 4; }
};

TEST_F(Paste, PlacementFollowsTheCanvasAndTheView) {
  struct Case {
    double zoom, cx, cy;  // view: zoom, and the document point at the free view's centre
    int w, h, x, y;
  } cases[] = {
      {0.5, 500, 500, 300, 200, 350, 400},     // the canvas shows whole: centred in the canvas
      {0.5, 500, 500, 1200, 1100, 0, 0},       // larger both ways: at the origin
      {0.5, 500, 500, 1200, 100, -100, 450},   // wider only, canvas in view: centred, x negative
      {3.0, 300, 600, 1200, 100, 0, 550},      // wider only, canvas overflows: x kept at 0
      {3.0, 300, 600, 300, 200, 150, 500},     // overflowing: centred on the view's centre
      {3.0, 950, 990, 300, 200, 700, 800},     // ... and kept inside the canvas
      {1.01, 600, 300, 10, 10, 595, 295},      // just too tall for the view: on its centre
  };
  for (const Case& c : cases) {
    look(c.zoom, c.cx, c.cy);
    int x = 0, y = 0;
    pastePosition(D(), c.w, c.h, x, y);
    EXPECT_EQ(x, c.x) << c.w << " x " << c.h << " at zoom " << c.zoom;
    EXPECT_EQ(y, c.y) << c.w << " x " << c.h << " at zoom " << c.zoom;
  }
}

TEST_F(Paste, AnImageGoesOpaqueIntoANewLayerThatOneUndoRemoves) {
  look(0.5, 500, 500);
  D().selectAll();
  const int layersBefore = D().numOflayers, oldCurrent = D().CL;
  ASSERT_TRUE(paste(image(300, 200, 255, 0, 0, 128), 300, 200));
  EXPECT_EQ(D().numOflayers, layersBefore + 1);
  EXPECT_NE(D().CL, oldCurrent);
  EXPECT_FALSE(D().selectEnable) << "the paste drops the selection";
  const _layer& l = L(D().CL);
  for (auto [x, y, inside] : {std::tuple{350, 400, true}, {649, 599, true}, {349, 400, false}, {650, 599, false}}) {
    const uint8_t* p = l.pixelAt(x, y);
    if (!inside) {
      EXPECT_TRUE(!p || p[3] == 0) << x << "," << y;
      continue;
    }
    ASSERT_NE(p, nullptr) << x << "," << y;
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 255) << "the clipboard image's transparency is not carried over";
  }
  EXPECT_EQ(messages.size(), 0u);

  frames();
  undo();
  EXPECT_EQ(D().numOflayers, layersBefore);
  EXPECT_EQ(D().CL, oldCurrent);
  EXPECT_TRUE(D().selectEnable) << "the selection comes back with the same undo";
}

TEST_F(Paste, ALoneCurrentMaskTakesTheImageWithoutANewLayer) {
  look(0.5, 500, 500);
  newMaskLayer();
  frames();
  ASSERT_TRUE(L(D().CL).mask);
  const int layers = D().numOflayers, mask = D().CL;
  ASSERT_TRUE(paste(image(300, 200, 255, 255, 255, 255), 300, 200));
  EXPECT_EQ(D().numOflayers, layers);
  EXPECT_EQ(D().CL, mask);
  const _ctrlz& h = D().undoHistory;
  EXPECT_NE(h.buf[size_t(h.num - 1)].type, CTRLZ_NEW_LAYER);
  const uint8_t* p = L(mask).pixelAt(500, 500);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 255) << "white pasted into the mask";
}

TEST_F(Paste, ImagesTooLargeOrMalformedAreRefusedBeforeAnythingChanges) {
  look(0.5, 500, 500);
  const int layers = D().numOflayers, records = D().undoHistory.num;
  const std::vector<uint8_t> wide = image(40000, 10, 1, 2, 3, 255);
  EXPECT_FALSE(paste(wide, 40000, 10));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("40000 x 10 pixels"), std::string::npos) << messages[0];
  EXPECT_FALSE(macPasteClipboardImage(wide.data(), 10, 10, 12, 2));  // two channels
  EXPECT_FALSE(macPasteClipboardImage(wide.data(), 10, 10, 39, 4));  // rows shorter than the stride
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_EQ(D().numOflayers, layers);
  EXPECT_EQ(D().undoHistory.num, records);
}

// Half-transparent red and opaque green on the layer; the green half selected.
class Copy : public Paste {
 protected:
  void SetUp() override {
    Paste::SetUp();
    clip.drop();
    put(L(0), 10, 10, 255, 0, 0, 128);
    put(L(0), 20, 10, 0, 255, 0, 255);
    put(L(0), 30, 10, 0, 0, 255, 255);  // outside the selection
    select({{10, 10, 255}, {20, 10, 128}, {40, 40, 255}});
  }
  void TearDown() override {
    clip.drop();
    clipAllocationRefused = nullptr;
    Paste::TearDown();
  }
};

TEST_F(Copy, TheCopyHoldsSelectedPixelsAndOtherProgramsGetThemOverWhite) {
  setClipBoard(false, false);
  ASSERT_TRUE(clip.hasData);
  // Trimmed to the selected pixels that are not transparent.
  EXPECT_EQ(clip.x, 10);
  EXPECT_EQ(clip.y, 10);
  EXPECT_EQ(clip.width, 11);
  EXPECT_EQ(clip.height, 1);
  EXPECT_EQ(clip.sourceDoc, 1);
  EXPECT_EQ(std::vector<uint8_t>(clipAt(0, 0), clipAt(0, 0) + 4), (std::vector<uint8_t>{0, 0, 255, 128}));
  EXPECT_EQ(std::vector<uint8_t>(clipAt(10, 0), clipAt(10, 0) + 4), (std::vector<uint8_t>{0, 255, 0, 128}))
      << "a selection value of 128 halves an opaque pixel";
  uint8_t out[4];
  pasteboardPixel(clipAt(0, 0), false, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{127, 127, 255, 255})) << "R 255, G 127, B 127";
  EXPECT_TRUE(D().selectEnable) << "a copy keeps the selection";
}

TEST_F(Copy, WithoutASelectionOnlyTheMergedCopyActsOnTheWholeCanvas) {
  D().selectDisable();
  const int records = D().undoHistory.num;
  setClipBoard(false, false);
  setClipBoard(true, false);
  EXPECT_FALSE(clip.hasData);
  EXPECT_EQ(D().undoHistory.num, records);
  EXPECT_EQ(L(0).pixelAt(10, 10)[3], 128) << "nothing was cut";

  setClipBoard(false, true);
  ASSERT_TRUE(clip.hasData);
  EXPECT_EQ(clip.width, 1000);
  EXPECT_EQ(clip.height, 1000);
  EXPECT_EQ(clip.x, 0);
  EXPECT_EQ(std::vector<uint8_t>(clipAt(30, 10), clipAt(30, 10) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(Copy, PasteKeepsThePlaceInItsDocumentAndIsCentredInAnother) {
  setClipBoard(false, false);
  const int below = D().CL;
  getClipBoard();
  ASSERT_NE(D().CL, below);
  EXPECT_EQ(L(D().CL).arrange, L(below).arrange + 1) << "a new layer above the current one";
  for (int x : {10, 20}) {
    const uint8_t* p = L(D().CL).pixelAt(x, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), x == 10 ? (std::vector<uint8_t>{255, 0, 0, 128}) : (std::vector<uint8_t>{0, 255, 0, 128}))
        << "RGB to RGB keeps the bytes";
  }

  ASSERT_TRUE(doc[2].init(500, 400, 1));
  cd = 2;
  look(0.5, 250, 200);
  getClipBoard();
  const uint8_t* p = L(D().CL).pixelAt(250 - 11 / 2, 200);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 255) << "centred in the other document";
}

TEST_F(Copy, ACopyWhoseMemoryIsRefusedKeepsTheOldCopyAndTheLayer) {
  setClipBoard(false, false);
  const uint8_t* before = clip.data;
  clipAllocationRefused = [](uint64_t) { return true; };
  setClipBoard(false, true);
  setClipBoard(true, false);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].find("Not enough memory"), 0u) << messages[0];
  EXPECT_EQ(clip.data, before);
  EXPECT_EQ(clip.width, 11);
  EXPECT_EQ(L(0).pixelAt(10, 10)[3], 128) << "nothing was cut";
  EXPECT_TRUE(D().selectEnable);
}

TEST_F(Copy, CutClearsWhatWasFullySelectedAndOneUndoBringsItBack) {
  const int records = D().undoHistory.num;
  setClipBoard(true, false);
  ASSERT_TRUE(clip.hasData);
  const uint8_t* red = L(0).pixelAt(10, 10);
  EXPECT_TRUE(!red || red[3] == 0) << "fully selected: gone";
  EXPECT_EQ(L(0).pixelAt(20, 10)[3], 127) << "half selected: half left";
  EXPECT_EQ(L(0).pixelAt(30, 10)[3], 255) << "unselected: kept";
  EXPECT_FALSE(D().selectEnable);
  frames();
  undo();
  EXPECT_EQ(D().undoHistory.num, records);
  ASSERT_NE(L(0).pixelAt(10, 10), nullptr);
  EXPECT_EQ(L(0).pixelAt(10, 10)[3], 128);
  EXPECT_EQ(L(0).pixelAt(20, 10)[3], 255);
  EXPECT_TRUE(D().selectEnable) << "the selection comes back with the pixels";
}

}  // namespace
