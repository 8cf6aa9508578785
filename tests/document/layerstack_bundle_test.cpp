// The layer bundle: toggle and range clicks with mask and folder completion, and its invariants.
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
