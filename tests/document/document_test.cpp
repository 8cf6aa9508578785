/*
 * Tests the document slot table through the DocTest fixture. init fills a slot with layers,
 * default fields and start buffers. currentDoc reports only an open slot in range. deleteDoc,
 * temporaryFreeMemory and changeDocMem release and rebuild the canvas buffers, and findId and
 * layerInFolder query the layer stack. Most tests make slot 1 with makeDoc before using D() or
 * L(), and the fixture's TearDown frees the table and resets cd to 1.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "docfixture.h"
#include "brush/_globtemp.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"

using Document = DocTest;

TEST_F(Document, InitMakesAnEmptyDocument) {
  makeDoc(320, 240, 3);
  _DOCUMENT& d = D();
  // init numbers each layer 0 to n-1 in both arrange and id, so at the start the stack order
  // matches id order.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(d.layers[i].arrange, i);
    EXPECT_EQ(d.layers[i].id, i);
  }
  EXPECT_EQ(d.layers[3].arrange, -2);  // constructed, never used
  EXPECT_FALSE(d.layers[3].tiles);
  EXPECT_EQ(d.numOflayers, 3);
  EXPECT_EQ(d.CL, 0);
  ASSERT_EQ(d.lbundle.arr.size(), 1u);
  EXPECT_EQ(d.lbundle.arr[0], 0);
  EXPECT_EQ(d.rowBytes, 320 * 4);
  EXPECT_EQ(d.name, L"Untitled");
  EXPECT_EQ(d.dpi, 72);
  EXPECT_EQ(d.guideMode, -1);
  EXPECT_EQ(d.fastExportFirst, 1);
  // the underlayer is the background, opaque
  EXPECT_EQ(d.underlayer[0], 255);
  // (320 * 240 - 1) * 4 + 3 = 307199 is the alpha byte of the last pixel.
  EXPECT_EQ(d.underlayer[(320 * 240 - 1) * 4 + 3], 255);
  // the stroke buffer holds the words 0, 1, 0, 0 in every pixel; dabBuffer16 is zero
  const uint16_t* last = d.ldataf + (320 * 240 - 1) * 4;
  EXPECT_EQ(d.ldataf[0], 0);
  EXPECT_EQ(d.ldataf[1], 1);
  EXPECT_EQ(last[1], 1);
  EXPECT_EQ(last[2] | last[3], 0);
  EXPECT_EQ(d.dabBuffer16[320 * 240 - 1], 0);
  // other slots stay free
  for (int s : {0, 2, 9, 10}) EXPECT_EQ(doc[s].layers, nullptr) << s;
}

// The current document is only a slot in range that holds a document; anything else is null.
TEST_F(Document, CurrentDocIsOnlyAnOpenSlotInRange) {
  // No table has been made yet, so currentDoc must return null instead of indexing into it.
  EXPECT_EQ(currentDoc(), nullptr) << "no table";
  makeDoc(8, 8, 1);
  // Slot 0 is made too, so that cd 0 counts as open in the cases below.
  ASSERT_TRUE(doc[0].init(8, 8, 1));
  const struct {
    int cd;
    bool open;
    const char* why;
  } cases[] = {
      {1, true, "an open document"},
      {0, true, "the mixing pad is a document too"},
      {2, false, "a free slot"},
      {10, false, "the unused last slot"},
      {-1, false, "below the table"},
      {DOC_SLOTS, false, "past the table"},
  };
  for (const auto& c : cases) {
    cd = c.cd;
    EXPECT_EQ(currentDoc(), c.open ? &doc[c.cd] : nullptr) << c.why;
  }
}

TEST_F(Document, BreadcrumbIsBalanced) {
  // The trace must be the same afterwards, so every entry these calls push has to be popped again.
  const std::string before = mtry.trace;
  makeDoc(8, 8, 1);
  D().temporaryFreeMemory(true, true, true);
  D().temporaryFreeMemory(false, true, true);
  D().deleteDoc();
  EXPECT_EQ(mtry.trace, before);
}

TEST_F(Document, DeleteDocTwice) {
  makeDoc(64, 64, 2);
  // Writing a pixel makes layer 0 hold pixel data before the slot is deleted.
  put(L(0), 1, 1, 1, 1, 1, 1);
  D().deleteDoc();
  EXPECT_EQ(D().layers, nullptr);
  EXPECT_EQ(D().underlayer, nullptr);
  EXPECT_EQ(D().ldataf, nullptr);
  EXPECT_EQ(D().renderData, nullptr);
  // A second deleteDoc on the emptied slot must leave every pointer null.
  D().deleteDoc();
  EXPECT_EQ(D().layers, nullptr);
  // the slot can be used again
  ASSERT_TRUE(D().init(32, 32, 1));
  EXPECT_NE(D().layers, nullptr);
}

TEST_F(Document, CanvasTooLargeForTheMachineLeavesSlotFree) {
  makeDoc(16, 16, 1);
  std::vector<std::string> told;
  auto old = setDialogProvider([&](const DialogRequest& r) {
    told.push_back(r.text);
    return DialogAnswer{1, {}};
  });
  // INT_MAX by INT_MAX cannot be allocated, and init must report it exactly once through the
  // dialog stub, which answers 1 so nothing blocks.
  EXPECT_FALSE(doc[2].init(INT_MAX, INT_MAX, 1));
  setDialogProvider(old);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Not enough memory");
  EXPECT_EQ(doc[2].layers, nullptr);
  EXPECT_EQ(doc[2].underlayer, nullptr);
  EXPECT_EQ(doc[2].numOflayers, 0);
  EXPECT_FALSE(doc[3].init(0, 100, 1));
  EXPECT_EQ(doc[3].layers, nullptr);
}

TEST_F(Document, TemporaryFreeAndRecreate) {
  makeDoc(100, 50, 1);
  _DOCUMENT& d = D();
  // Word 2 of pixel 1 is normally 0, and the recreate must clear it again.
  d.ldataf[6] = 77;
  d.dabBuffer16[3] = 9;
  ASSERT_TRUE(d.temporaryFreeMemory(true, true, true));
  EXPECT_EQ(d.renderData, nullptr);
  EXPECT_EQ(d.ldataf, nullptr);
  EXPECT_EQ(d.dabBuffer16, nullptr);
  EXPECT_EQ(d.canvas.staging, nullptr);
  EXPECT_NE(d.underlayer, nullptr);  // kept
  d.needRedraw = 0;
  // A junk put edge shows that the recreate resets the put rectangle to the whole canvas, 0..100
  // by 0..50.
  d.canvas.docPutx1 = 20000;
  ASSERT_TRUE(d.temporaryFreeMemory(false, true, true));
  ASSERT_NE(d.renderData, nullptr);
  EXPECT_EQ(d.ldataf[6], 0);
  // 4 * 7 + 1 is word 1 of pixel 7, which the fill sets to 1.
  EXPECT_EQ(d.ldataf[4 * 7 + 1], 1);
  EXPECT_EQ(d.dabBuffer16[3], 0);
  EXPECT_NE(d.canvas.staging, nullptr);
  EXPECT_EQ(d.canvas.docPutx1, 0);
  EXPECT_EQ(d.canvas.docPutx2, 100);
  EXPECT_EQ(d.canvas.docPuty2, 50);
  EXPECT_EQ(d.needRedraw.load(), 1);
}

TEST_F(Document, TemporaryFreeWaitsWhilePlacing) {
  makeDoc(10, 10, 1);
  // While placingImages is set, the release leaves the buffers allocated.
  D().placingImages = 1;
  D().temporaryFreeMemory(true, true, true);
  D().placingImages = 0;
  EXPECT_NE(D().ldataf, nullptr);
  EXPECT_NE(D().renderData, nullptr);
}

TEST_F(Document, ChangeDocMemRebuildsMissingComposites) {
  makeDoc(40, 30, 1);
  _DOCUMENT& d = D();
  d.temporaryFreeMemory(true, true, true);
  // The underlayer is freed by hand, so changeDocMem must rebuild it together with the released
  // buffers.
  std::free(d.underlayer);
  d.underlayer = nullptr;
  ASSERT_TRUE(changeDocMem());
  EXPECT_NE(d.ldataf, nullptr);
  EXPECT_NE(d.renderData, nullptr);
  ASSERT_NE(d.underlayer, nullptr);
  EXPECT_EQ(d.underlayer[3], 255);
  // The rebuild also queues a full split redraw that starts at 0.
  EXPECT_EQ(d.splitPending, 1);
  EXPECT_EQ(d.splitRedrawAll, 1);
  EXPECT_EQ(d.splitNext, 0);
  EXPECT_EQ(d.needRedraw.load(), 1);
}

TEST_F(Document, StackQueries) {
  makeDoc(10, 10, 3);
  _DOCUMENT& d = D();
  EXPECT_EQ(d.findId(2), 2);
  // With three layers, an id that no layer has gives -3.
  EXPECT_EQ(d.findId(3), -3);
  EXPECT_EQ(d.findId(-1), -3);
  d.layers[0].parent = 1;
  d.layers[1].parent = 2;
  // The parent chain 0 to 1 to 2 reaches folder 2, but a layer is not inside itself.
  EXPECT_TRUE(d.layerInFolder(0, 2));
  EXPECT_FALSE(d.layerInFolder(2, 2));
  // This makes the chain 0, 1, 2, 0, and the search for an absent folder must still stop.
  d.layers[2].parent = 0;  // a damaged chain that loops still ends
  EXPECT_FALSE(d.layerInFolder(0, 7));
}
