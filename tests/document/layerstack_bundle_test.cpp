// The layer bundle: toggle and range clicks with mask and folder completion, and its invariants.
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "stackfixture.h"

class Bundle : public StackTest {
 protected:
  std::vector<int32_t> slots(std::initializer_list<const char*> names) {
    std::vector<int32_t> v;
    for (const char* n : names) v.push_back(slotOf(n));
    return v;
  }
  _lbundle& B() { return D().lbundle; }
};

TEST_F(Bundle, EmptyMeansTheCurrentLayer) {
  build("A,*B");
  B().arr.clear();
  EXPECT_EQ(B().cnum(), 1);
  EXPECT_EQ(B().arr, slots({"B"}));
  B().addToBundle(slotOf("B"));  // toggling the only member changes nothing
  EXPECT_EQ(B().arr, slots({"B"}));
}

TEST_F(Bundle, ToggleClicks) {
  struct Step {
    const char* click;
    std::vector<const char*> members;  // bottom first; the first one is current
  };
  struct Case {
    const char* stack;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // a mask brings its owner, who becomes current as the lowest member
      {"A,B^M,*C", {{"M", {"B", "M", "C"}}}},
      // removing the owner takes its mask out too
      {"A,B^M,*C", {{"M", {"B", "M", "C"}}, {"B", {"C"}}}},
      // a bundle of a layer and its mask: toggling the layer leaves the current layer alone
      {"*A^M,B", {{"M", {"A", "M"}}, {"A", {"A"}}}},
      // a folder brings all nested content; a member leaving takes the folder out
      {"X,F[A,G[B]],*Y",
       {{"F", {"A", "B", "G", "F", "Y"}}, {"B", {"A", "Y"}}, {"X", {"X", "A", "Y"}}}},
      {"*X,Y", {{"Y", {"X", "Y"}}, {"X", {"Y"}}, {"Y", {"Y"}}}},
  };
  for (const Case& c : cases) {
    build(c.stack);
    for (const Step& s : c.steps) {
      B().addToBundle(slotOf(s.click));
      B().cnum();  // a bundle emptied by the click refills with the current layer
      std::vector<int32_t> want;
      for (const char* n : s.members) want.push_back(slotOf(n));
      EXPECT_EQ(B().arr, want) << c.stack << " click " << s.click;
      EXPECT_EQ(D().CL, want[0]) << c.stack << " click " << s.click;
      EXPECT_EQ(invariants(), "");
    }
  }
}

TEST_F(Bundle, RangeClicks) {
  build("A,B,C^M,D,*E,F,G");
  // below the bundle: everything up to it, the clicked layer current
  B().addToBundleShift(slotOf("B"));
  EXPECT_EQ(B().arr, slots({"B", "C", "M", "D", "E"}));
  EXPECT_EQ(D().CL, slotOf("B"));
  EXPECT_EQ(invariants(), "");
  // above: up to the clicked layer, the current layer kept and the composite rebuilt
  settle();
  B().addToBundleShift(slotOf("G"));
  EXPECT_EQ(B().arr, slots({"B", "C", "M", "D", "E", "F", "G"}));
  EXPECT_EQ(D().CL, slotOf("B"));
  EXPECT_EQ(D().splitPending, 1);
  EXPECT_EQ(D().splitNext, 0);
  // inside the span: the current layer alone
  B().addToBundleShift(slotOf("D"));
  EXPECT_EQ(B().arr, slots({"B"}));
}

TEST_F(Bundle, ChangesOfTheCurrentLayerAreRecordedAndUndone) {
  build("A,B,*C");
  B().addToBundle(slotOf("A"));
  EXPECT_EQ(D().CL, slotOf("A"));
  ASSERT_GE(H().num, 1);
  EXPECT_EQ(H().buf[H().num - 1].type, CTRLZ_CHANGE_LAYER);
  undo();
  EXPECT_EQ(D().CL, slotOf("C"));
  EXPECT_EQ(B().arr, slots({"C"}));
}

TEST_F(Bundle, MaskCompletion) {
  build("*A^MA,B^MB");
  L(slotOf("MB")).chained = 0;
  B().addToBundle(slotOf("B"));
  EXPECT_EQ(B().arr, slots({"A", "B"}));
  B().addMasksToBundle();
  EXPECT_EQ(B().arr, slots({"A", "MA", "B"})) << "an unchained mask stays out";
  B().completeWithMasks();
  EXPECT_EQ(B().arr, slots({"A", "MA", "B", "MB"}));
  EXPECT_TRUE(B().layerInBundle(slotOf("MB")));
  EXPECT_EQ(B().findNomerInArr(slotOf("B")), 2);
  EXPECT_EQ(B().findNomerInArr(slotOf("Z")), -1);
  int mx = B().arr[0], mn = B().arr[0];
  B().getMaxMinLayerArrangeInBundle(mx, mn);
  EXPECT_EQ(mx, slotOf("MB"));
  EXPECT_EQ(mn, slotOf("A"));
  EXPECT_FALSE(B().isBundleHaveFolder());
}

TEST_F(Bundle, LockedResetKeepsTheMembers) {
  build("*A,B");
  B().addToBundle(slotOf("B"));
  B().lockReset = true;
  B().reset();
  EXPECT_EQ(B().arr.size(), 2u);
  B().lockReset = false;
  B().reset();
  EXPECT_EQ(B().arr, slots({"A"}));
}

TEST_F(Bundle, AutoCompletionOfALoneFolderOrLayerWithAChainedMask) {
  build("X,*F[A,B]");
  D().autoAddSingleFolderToBundle();
  EXPECT_EQ(B().arr, slots({"A", "B", "F"}));
  EXPECT_EQ(D().CL, slotOf("A"));
  EXPECT_TRUE(B().isBundleHaveFolder());

  build("X,*F[]");
  D().autoAddSingleFolderToBundle();
  EXPECT_EQ(B().arr, slots({"F"})) << "an empty folder stays alone";

  build("*A^M,B");
  D().autoAddSingleFolderToBundle();
  EXPECT_EQ(B().arr, slots({"A", "M"}));
}

TEST_F(Bundle, RectangleOfThePaintedPixels) {
  build("*A,F[B],C");
  // build() paints slot s at (3s, 5s): A is slot 0, B slot 2, C slot 3
  B().addToBundle(slotOf("F"));
  _rectd r = D().getLbundleRect();
  expectRect(r, 0, 0, 7, 11);
  B().reset();
  B().addToBundle(slotOf("C"));
  r = D().getLbundleRect();
  expectRect(r, 0, 0, 10, 16);

  build("*F[],G[]");
  B().addToBundle(slotOf("G"));
  expectRect(D().getLbundleRect(), 100000, 100000, 1, 1);
}

// Deleting the selected layers: the bundle is made by toggle clicks on the named layers, then the
// delete command runs; undo and redo give back the exact stack, slots and pixels.
TEST_F(Bundle, DeletingTheSelectedLayers) {
  struct Case {
    const char* stack;
    std::vector<const char*> clicks;
    const char* expected;  // equal to stack when the command refuses
  };
  const Case cases[] = {
      {"A,*B,C,D", {"C"}, "*A,D"},
      // the bottom layer goes: the new bottom layer is current
      {"*A,B,C", {"B"}, "*C"},
      // a mask goes with its layer although it was not selected
      {"X,*A^M,C", {"C"}, "*X"},
      // a folder goes with its content and its mask
      {"X,*F[A,G[B]]^FM,Y,Z", {"Y"}, "*X,Z"},
      // every layer selected, or only a layer without paint would stay: nothing happens
      {"*A,B", {"B"}, "*A,B"},
      {"F[],*A,B", {"B"}, "F[],*A,B"},
  };
  for (const Case& c : cases) {
    build(c.stack);
    for (const char* n : c.clicks) B().addToBundle(slotOf(n));
    settle();
    State before = state();
    int records = H().num;
    deleteLayer();
    settle();
    EXPECT_EQ(describe(), c.expected) << c.stack;
    EXPECT_EQ(invariants(), "") << c.stack;
    if (std::string(c.expected) == c.stack) {
      EXPECT_EQ(H().num, records) << c.stack << ": a refusal records nothing";
      continue;
    }
    EXPECT_EQ(B().arr.size(), 1u) << "the bundle is the current layer again";
    State after = state();
    for (int round = 0; round < 2; round++) {
      undo();
      settle();
      EXPECT_EQ(invariants(), "") << c.stack;
      EXPECT_TRUE(state() == before) << c.stack << " undo " << round;
      redo();
      settle();
      EXPECT_TRUE(state() == after) << c.stack << " redo " << round;
    }
  }
}

TEST_F(Bundle, DeletingTheSelectedReferenceLayerMovesTheReference) {
  build("A,*B,C,D");
  int b = slotOf("B"), c = slotOf("C");
  D().refLayer = c;
  B().addToBundle(c);
  deleteLayer();
  EXPECT_EQ(D().refLayer, slotOf("A"));
  EXPECT_EQ(D().CL, slotOf("A"));
  EXPECT_EQ(L(b).deleted, 1);
  EXPECT_EQ(D().freeLayerSlot(), 4) << "slots held for undo are not reused";
  // the history lets go of the record: the deleted slots become free
  H().clearAllCtrlzMemory();
  EXPECT_EQ(L(b).deleted, 2);
  EXPECT_EQ(L(c).deleted, 2);
  EXPECT_EQ(D().freeLayerSlot(), b);
}

// The pick list: the layers with paint under the pointer, top first, without masks, locked layers,
// layers in hidden folders or folders without a listed member.
class PickList : public StackTest {
 protected:
  void SetUp() override {
    savedTool = maintool;
    maintool = 14;
  }
  void TearDown() override {
    maintool = savedTool;
    layerslist.clear();
    StackTest::TearDown();
  }
  // Paints (x, y) of the named layer with the given alpha.
  void paint(const char* name, int64_t x, int64_t y, uint8_t alpha) {
    put(L(slotOf(name)), int(x), int(y), 9, 9, 9, alpha);
  }
  std::vector<int> names(std::initializer_list<const char*> ns) {
    std::vector<int> v;
    for (const char* n : ns) v.push_back(slotOf(n));
    return v;
  }
  int savedTool = 0;
};

TEST_F(PickList, ListsTheLayersUnderThePointer) {
  build("*A,B^M,F[C,D],H[E],G[K],Top");
  mousex = 40.4f, mousey = 30.6f;
  _point p = calPoint(mousex, mousey);
  int64_t x = int64_t(p.posX), y = int64_t(p.posY);
  ASSERT_TRUE(x >= 0 && y >= 0 && x < 256 && y < 256);
  for (const char* n : {"A", "B", "M", "C", "E", "K", "Top"}) paint(n, x, y, 255);
  L(slotOf("H")).visible = 0;   // E lies in a hidden folder
  L(slotOf("K")).locked = 1;    // G keeps no listed member
  paint("D", x, y, 1);          // alpha 1 at opacity 1 is not enough
  L(slotOf("Top")).opacity = 0.5f;
  paint("Top", x, y, 3);        // trunc(3 x 0.5) = 1: not listed either
  selectLayer();
  EXPECT_EQ(layerslist, names({"F", "C", "B", "A"}));

  // beside the canvas nothing is read
  mousex = -5000, mousey = -5000;
  selectLayer();
  EXPECT_TRUE(layerslist.empty());

  // the tools other than the brush and the move tool do not pick
  mousex = 40.4f, mousey = 30.6f;
  maintool = 3;
  layerslist = {7};
  selectLayer();
  EXPECT_EQ(layerslist, std::vector<int>{7});
}
