// Layer commands that keep the stack order: visibility, the locks, clearing, the effective
// opacity and picking a layer by click.
#include <cstring>
#include <vector>

#include "stackfixture.h"

class LayerFlags : public StackTest {
 protected:
  std::vector<uint8_t> underlayer() {
    const _DOCUMENT& d = D();
    return {d.underlayer, d.underlayer + size_t(d.canvas.width) * size_t(d.canvas.height) * 4};
  }
  // Makes the underlayer what the main loop would have shown by now.
  void composite() {
    D().rebuildRenderData_split0();
    settle();
  }
  void hide(const char* name) {
    int s = slotOf(name);
    L(s).visible = 0;
    D().layerVisible(s, false);
    settle();
  }
};

// B's pixel at (40,200) lies in a tile row A never touches, so a rebuild of the whole underlayer
// would show up outside A's tiles while a rebuild of only A's tiles would not.
TEST_F(LayerFlags, HidingAboveTheCurrentLayerLeavesTheUnderlayerAndBelowRebuildsOnlyItsTiles) {
  build("A,B,*C,D");
  // A reaches into the second tile column; B's pixel lies far from A's tiles
  put(L(slotOf("A")), 200, 50, 255, 0, 0, 255);
  put(L(slotOf("B")), 40, 200, 0, 0, 255, 255);
  composite();
  std::vector<uint8_t> was = underlayer();

  hide("D");
  EXPECT_TRUE(underlayer() == was) << "a layer above the current one is drawn live";
  // Hiding D only asks for a new frame through needRedraw, since layers above the current one are
  // composited live each frame.
  EXPECT_EQ(D().needRedraw.load(), 1);

  hide("A");
  std::vector<uint8_t> now = underlayer();
  int w = D().canvas.width, h = D().canvas.height;
  bool changedInside = false;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
      // A's pixel at (200,50) lies in the second tile column and first tile row, so with 128-pixel
      // tiles A's tiles span [0,256) by [0,128).
      bool inside = x < 256 && y < 128;
      bool same = std::memcmp(&was[i], &now[i], 4) == 0;
      if (!inside) ASSERT_TRUE(same) << "changed outside A's tiles at " << x << "," << y;
      changedInside |= !same;
    }
  EXPECT_TRUE(changedInside) << "A's pixels left the underlayer";
  EXPECT_EQ(L(slotOf("A")).numOpaqueRects, 0) << "a hidden layer covers nothing";
  expectRect({D().canvas.docPutx1, D().canvas.docPuty1, D().canvas.docPutx2, D().canvas.docPuty2}, 0, 0, 256, 128);

  // an empty layer gives an empty rectangle and still asks for a frame
  build("A,*B,Empty");
  L(slotOf("Empty")).freeAllTiles();
  L(slotOf("Empty")).calculateMinmaxtileAll();
  D().needRedraw.store(0);
  hide("Empty");
  // docPutx1 not below docPutx2 is how an empty rebuild rectangle reads.
  EXPECT_GE(D().canvas.docPutx1, D().canvas.docPutx2);
  EXPECT_EQ(D().needRedraw.load(), 1);
}

TEST_F(LayerFlags, LocksToggleTheSelectedLayersAndAMaskGivesItsLockToTheMaskedLayer) {
  build("A,B^M,*C");
  D().lbundle.arr = {slotOf("A"), slotOf("C")};
  D().CL = slotOf("A");
  layersLockOnOff();
  EXPECT_EQ(L(slotOf("A")).locked, 1);
  EXPECT_EQ(L(slotOf("C")).locked, 1);
  EXPECT_EQ(L(slotOf("B")).locked, 0);
  preserveLayerOpacityOnOff();
  EXPECT_EQ(L(slotOf("A")).preserveOpacity, 1);
  EXPECT_EQ(L(slotOf("C")).preserveOpacity, 1);

  // With only the mask M selected, the toggle lands on B, the layer it masks, and M's own flag
  // stays 0.
  D().lbundle.arr = {slotOf("M")};
  D().CL = slotOf("M");
  preserveLayerOpacityOnOff();
  EXPECT_EQ(L(slotOf("B")).preserveOpacity, 1);
  EXPECT_EQ(L(slotOf("M")).preserveOpacity, 0);

  // With splitPending set, both toggles must leave every flag as it was.
  D().splitPending = 1;
  layersLockOnOff();
  preserveLayerOpacityOnOff();
  EXPECT_EQ(L(slotOf("M")).locked, 0) << "refused while a rebuild is pending";
  EXPECT_EQ(L(slotOf("B")).preserveOpacity, 1);
}

TEST_F(LayerFlags, EffectiveOpacityMultipliesEveryFolderAround) {
  build("A,F[G[*B],C],D");
  L(slotOf("F")).opacity = 0.5f;
  L(slotOf("G")).opacity = 0.5f;
  L(slotOf("B")).opacity = 0.8f;
  // B gets 0.5 from F times 0.5 from G times its own 0.8, which is 0.2. C sits only in F, so 0.5.
  // G is 0.5 times 0.5, which is 0.25. D is in no folder, so 1.
  EXPECT_FLOAT_EQ(getLayerOpacity(slotOf("B")), 0.2f);
  EXPECT_FLOAT_EQ(getLayerOpacity(slotOf("C")), 0.5f);
  EXPECT_FLOAT_EQ(getLayerOpacity(slotOf("G")), 0.25f);
  EXPECT_FLOAT_EQ(getLayerOpacity(slotOf("D")), 1.0f);
}
