// Commands on the selected layers as one block: moving the block, its opacity and blend mode.
// Each command runs on a stack written as a string; a refusal changes nothing and records
// nothing, and every change undoes and redoes exactly.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "stackfixture.h"

class BundleCommands : public StackTest {};

TEST_F(BundleCommands, SwapMovesTheBlockOrRefusesADropThatDoesNotFit) {
  struct Case {
    const char* start;
    std::initializer_list<const char*> bundle;  // first: where the drag starts
    int pos, parent;                             // parent -2: the slot of "F"
    const char* expected;                        // "" refused
  };
  const Case cases[] = {
      {"A,B,C,D", {"C"}, 0, -1, "*C,A,B,D"},
      {"A,B,C,D", {"A", "B"}, 3, -1, "C,D,*A,B"},
      // a layer moves with its mask, which joins the block
      {"A^M,B,C", {"A"}, 2, -1, "B,*A^M,C"},
      // onto one of its own members: beside the nearest non-member
      {"A,B,C,D", {"C", "D"}, 3, -1, "A,B,*C,D"},
      // into a folder, and below a collapsed folder's whole content when dropped on from above
      {"A,F[B],C", {"C"}, 1, -2, "A,F[*C,B]"},
      {"A,F{B},C", {"C"}, 2, -1, "A,*C,F{B}"},
      // a folder and its content move together and keep their nesting
      {"A,F[B,C],D", {"F", "B", "C"}, 4, -1, "A,D,F[*B,C]"},
      // drops that do not fit the stack: outside it, a folder its block is not beside, itself
      {"A,B,C", {"C"}, 3, -1, ""},
      {"A,B,C", {"C"}, -2, -1, ""},
      {"A,F[B],C", {"C"}, 0, -2, ""},
      {"A,F[B],C", {"F", "B"}, 0, -2, ""},
      {"A,B,C", {"A"}, 1, 1, ""},
      // the bundle is the whole stack
      {"A,B", {"A", "B"}, 0, -1, ""},
  };
  for (const Case& c : cases) {
    build(c.start);
    select(c.bundle);
    int parent = c.parent == -2 ? slotOf("F") : c.parent;
    std::ostringstream what;
    what << c.start << " to " << c.pos << " in " << c.parent;
    expectStep([&] { D().swapLayersArrangeBundle(c.pos, parent); }, c.expected, what.str());
  }
}

TEST_F(BundleCommands, ParamsSetEveryMemberClampOpacityAndRefuseUnknownModes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int param;
    float value;
    float opacity;  // every member afterwards; NaN: the command is refused
    int mode;
  };
  const Case cases[] = {
      {1, 3.7f, 1.0f, 3}, {1, 26.0f, 1.0f, 26}, {0, 0.25f, 0.25f, 0}, {0, 1.5f, 1.0f, 0}, {0, -0.2f, 0.0f, 0},
      {2, 0.5f, 1.0f, 0},  // records, changes nothing
      {1, 27.0f, nan, 0},  {1, -1.0f, nan, 0},  {0, nan, nan, 0},
  };
  for (const Case& c : cases) {
    build("A,F[B,C],D");
    select({"B", "C", "D"});
    const int members[] = {slotOf("B"), slotOf("C"), slotOf("D")};
    State before = state();
    int records = H().num;
    D().changeBundle_Params(c.param, c.value);
    if (std::isnan(c.opacity)) {
      EXPECT_EQ(H().num, records) << c.param << " " << c.value;
      for (int m : members) EXPECT_EQ(L(m).blendMode, 0);
      continue;
    }
    for (int m : members) {
      EXPECT_FLOAT_EQ(L(m).opacity, c.opacity) << c.param << " " << c.value;
      EXPECT_EQ(L(m).blendMode, c.mode) << c.param << " " << c.value;
    }
    EXPECT_FLOAT_EQ(L(slotOf("A")).opacity, 1.0f) << "non-members keep theirs";
    undo();
    for (int m : members) {
      EXPECT_FLOAT_EQ(L(m).opacity, 1.0f);
      EXPECT_EQ(L(m).blendMode, 0);
    }
    redo();
    for (int m : members) EXPECT_EQ(L(m).blendMode, c.mode);
  }
}
