// Layer stack commands, ordering and folders: each command on a stack written as a string, the
// stack model checked after every step, and every change undone and redone exactly.
#include <functional>

#include "stackfixture.h"

namespace {

// One parameterised case: the stack before, a command word, and the stack after. Stacks are
// written bottom first, '*' marks the current layer, '^' a mask on the layer before it, and [] and
// {} hold a folder's members, as the cases below show.
struct Case {
  const char* start;
  const char* command;
  const char* expected;  // the stack afterwards; equal to start when the command refuses
};

// Lets gtest print a failing parameter as "command on stack" instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Case& c) {
  return o << c.command << " on " << c.start;
}

}  // namespace

// Each instance builds its stack, runs one command and checks the result, the model invariants and
// two rounds of undo and redo.
class LayerStackCommands : public StackTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Maps a command word to the command that acts on the current document. An unknown word fails
  // the test at once rather than silently running nothing.
  void run(const std::string& cmd) {
    if (cmd == "up") moveLayerAbove();
    else if (cmd == "down") moveLayerBelow();
    else if (cmd == "new") newLayer();
    else if (cmd == "folder") newFolder();
    else if (cmd == "mask") newMaskLayer();
    else if (cmd == "delete") deleteLayer();
    else if (cmd == "clip") clippingLayerOnOff();
    else FAIL() << "unknown command " << cmd;
    settle();
    // Creating commands give the new layer a generated name, so it is renamed "New" to match the
    // expected strings. A refused command created nothing, and renaming would then change the
    // current, older layer.
    if (cmd == "new" || cmd == "folder" || cmd == "mask") {
      if (std::string(GetParam().expected) != GetParam().start) nameCurrent("New");
    }
  }
};

// The state taken before the command is the yardstick for every undo, and the one taken after it
// for every redo.
TEST_P(LayerStackCommands, GiveTheStackAndUndoRedoExactly) {
  const Case& c = GetParam();
  build(c.start);
  // If build() and describe() disagree, every later comparison of strings would be meaningless, so
  // the test stops here.
  ASSERT_EQ(describe(), c.start) << "the fixture writes its own stack back";
  ASSERT_EQ(invariants(), "");
  State before = state();
  // The history count is kept so that a refused command can be shown to leave no record.
  int records = H().num;
  run(c.command);
  EXPECT_EQ(describe(), c.expected);
  EXPECT_EQ(invariants(), "");
  State after = state();
  // An expected stack equal to the start marks a refusal; compare "*A" with "delete", which must
  // keep the document's one paintable layer.
  if (std::string(c.expected) == c.start) {
    // refused: nothing changed and nothing was recorded
    EXPECT_TRUE(after == before);
    EXPECT_EQ(H().num, records);
    return;
  }
  // Two rounds show that undo and redo can be repeated, not merely done once.
  for (int round = 0; round < 2; round++) {
    undo(); settle();
    EXPECT_EQ(invariants(), "") << "after undo " << round;
    // The stack string is compared first so that a failure shows a readable stack before the full
    // state comparison.
    EXPECT_EQ(describe(), before.stack);
    EXPECT_TRUE(state() == before) << "undo gives back every slot, tile and the current layer";
    redo(); settle();
    EXPECT_EQ(invariants(), "") << "after redo " << round;
    EXPECT_EQ(describe(), after.stack);
    EXPECT_TRUE(state() == after) << "redo gives the command's result again";
  }
}

// Example: "Back,*Top,Mid" with down swaps Top below Back, giving "*Top,Back,Mid"; one more down
// refuses, since Top is already at the bottom.
INSTANTIATE_TEST_SUITE_P(
    Moves, LayerStackCommands,
    ::testing::Values(
        Case{"Back,Mid,*Top", "down", "Back,*Top,Mid"},
        Case{"Back,*Top,Mid", "down", "*Top,Back,Mid"},
        Case{"*Top,Back,Mid", "down", "*Top,Back,Mid"},
        Case{"Back,Mid,*Top", "up", "Back,Mid,*Top"},
        Case{"*Back,Mid,Top", "up", "Mid,*Back,Top"},
        // a layer travels with its mask
        Case{"A,*B^M,C", "up", "A,C,*B^M"},
        Case{"A,*B^M,C", "down", "*B^M,A,C"},
        Case{"A^*M,B", "up", "A^*M,B"},
        // closed folders are passed as a whole, their mask included
        Case{"*X,F{A,B}^FM,Top", "up", "F{A,B}^FM,*X,Top"},
        Case{"Bot,F{A,B},*X", "down", "Bot,*X,F{A,B}"},
        Case{"Bot,F{A,B}^FM,*X", "down", "Bot,*X,F{A,B}^FM"},
        // open folders are entered and left one step at a time
        Case{"Bot,F[A,*B],Top", "up", "Bot,F[A],*B,Top"},
        Case{"Bot,F[A],*X", "down", "Bot,F[A,*X]"},
        Case{"*X,F[A,B]", "up", "F[A,*X,B]"},
        Case{"F[*A,B],Top", "down", "F[*A,B],Top"},
        Case{"G[*A],B", "up", "G[],*A,B"},
        // folders move with their content and mask
        Case{"Bot,*F[A,B],Top", "up", "Bot,Top,*F[A,B]"},
        Case{"Bot,*F[A,B],Top", "down", "*F[A,B],Bot,Top"},
        Case{"Bot,*F[A]^M,Top", "up", "Bot,Top,*F[A]^M"},
        Case{"Bot^BM,*F[A],Top", "down", "*F[A],Bot^BM,Top"},
        Case{"G[X],*F[A]", "down", "G[X,*F[A]]"},
        Case{"G[X,*F[A]]", "up", "G[X],*F[A]"},
        Case{"G{X},*F[A]", "down", "*F[A],G{X}"},
        Case{"Z,G{X},*F[A]", "down", "Z,*F[A],G{X}"},
        Case{"*F[A,B]", "down", "*F[A,B]"}));

// The new layer lands just above the current layer, or above its mask. An open current folder
// takes it as its top member. A layer that already has a mask, or a current mask, refuses a new
// mask.
INSTANTIATE_TEST_SUITE_P(
    Creating, LayerStackCommands,
    ::testing::Values(
        Case{"*A", "new", "A,*New"},
        Case{"*A,B", "new", "A,*New,B"},
        // above the current layer's mask
        Case{"*A^M,B", "new", "A^M,*New,B"},
        // inside an open current folder as its top member, above a closed one
        Case{"X,*F[A]", "new", "X,F[A,*New]"},
        Case{"X,*F[]", "new", "X,F[*New]"},
        Case{"X,*F{A}^M", "new", "X,F{A}^M,*New"},
        Case{"F[*A,B]", "new", "F[A,*New,B]"},
        Case{"*A", "folder", "A,*New[]"},
        Case{"X,*F[A]", "folder", "X,F[A,*New[]]"},
        Case{"*A,B", "mask", "A^*New,B"},
        Case{"X,*F[A]", "mask", "X,F[A]^*New"},
        Case{"*A^M", "mask", "*A^M"},
        Case{"A^*M", "mask", "A^*M"}));

// The layer below the deleted one becomes current, or the one above when the bottom layer goes
// ("*A,B" gives "*B"). Masks and folder content go with their owner.
INSTANTIATE_TEST_SUITE_P(
    Deleting, LayerStackCommands,
    ::testing::Values(
        Case{"*A,B", "delete", "*B"},
        Case{"A,*B", "delete", "*A"},
        Case{"A^M,*B", "delete", "*A^M"},
        Case{"X,*A^M,Y", "delete", "*X,Y"},
        Case{"A^*M,B", "delete", "*A,B"},
        Case{"X,*F[A,B,C]^M,Top", "delete", "*X,Top"},
        Case{"*F[A,B,C]^M,Top", "delete", "*Top"},
        Case{"X,*F[A,G[B]],Top", "delete", "*X,Top"},
        // a document keeps one layer that can hold paint
        Case{"*A", "delete", "*A"},
        Case{"*A,F[]", "delete", "*A,F[]"},
        Case{"*F[A,B]", "delete", "*F[A,B]"},
        Case{"X^*M", "delete", "*X"}));


// ---------------------------------------------------------------------------------------------

class LayerStack : public StackTest {};

// "Low,X,*F[A,B,C]^M,Top" holds eight layers. Deleting F takes F, A, B, C and M, so three remain
// and X, the layer below, becomes current.
TEST_F(LayerStack, FolderDeleteRemovesFiveAndTheLayerBelowBecomesCurrent) {
  build("Low,X,*F[A,B,C]^M,Top");
  int x = slotOf("X");
  deleteLayer(); settle();
  EXPECT_EQ(D().numOflayers, 3);
  EXPECT_EQ(D().CL, x);
  int held = 0;
  // A slot with deleted 1 and arrange -1 is out of the stack but still held by the history, so it
  // can come back on undo.
  for (int s = 0; s < LAYER_SLOTS; s++) held += L(s).deleted == 1 && L(s).arrange == -1;
  EXPECT_EQ(held, 5);
}

// B is the only layer here that may clip: it is not at the bottom, has no mask, is neither a mask
// nor a folder, and sits over a plain layer of its own level.
TEST_F(LayerStack, ClippingIsAllowedOnlyOnALayerOverAPlainNeighbourOfItsLevel) {
  build("A,B,C^M,F[D],E,G[H]");
  EXPECT_TRUE(D().setClipping(slotOf("B")));
  EXPECT_FALSE(D().setClipping(slotOf("A"))) << "bottom";
  EXPECT_FALSE(D().setClipping(slotOf("C"))) << "has a mask";
  EXPECT_FALSE(D().setClipping(slotOf("M"))) << "a mask";
  EXPECT_FALSE(D().setClipping(slotOf("F"))) << "a folder";
  EXPECT_FALSE(D().setClipping(slotOf("E"))) << "a folder below";
  EXPECT_FALSE(D().setClipping(slotOf("H"))) << "neighbour of another level";

  // a move that breaks the rule clears the flag
  build("A,B,*C");
  // The flag and the current layer are set directly, so this setup leaves no history record.
  L(slotOf("C")).clipping = 1;
  D().CL = slotOf("C");
  // The first move gives "A,*C,B", where C still sits over a plain layer. The second puts C at the
  // bottom, which clears the flag.
  moveLayerBelow(); settle();
  moveLayerBelow(); settle();
  EXPECT_EQ(describe(), "*C,A,B");
  EXPECT_EQ(L(slotOf("C")).clipping, 0);
  // One undo reverses only the second move, and with it the flag.
  undo(); settle();
  EXPECT_EQ(describe(), "A,*C,B");
  EXPECT_EQ(L(slotOf("C")).clipping, 1) << "undo gives the flag back";
}

// Each toggle is its own record, so two undos walk back through 1 and then 0.
TEST_F(LayerStack, ClippingToggleRecordsAndUndoes) {
  build("A,*B");
  clippingLayerOnOff(); settle();
  EXPECT_EQ(L(slotOf("B")).clipping, 1);
  clippingLayerOnOff(); settle();
  EXPECT_EQ(L(slotOf("B")).clipping, 0);
  undo(); settle();
  EXPECT_EQ(L(slotOf("B")).clipping, 1);
  undo(); settle();
  EXPECT_EQ(L(slotOf("B")).clipping, 0);
  redo(); settle();
  EXPECT_EQ(L(slotOf("B")).clipping, 1);
}

// The record type and its fifth parameter are pinned. After undo the current layer must be the
// owner A, not its mask.
TEST_F(LayerStack, NewLayerOverAMaskIsChainedAndUndoMakesTheOwnerCurrentAgain) {
  build("*A^M,B");
  int a = slotOf("A");
  newLayer(); settle();
  ASSERT_GE(H().num, 1);
  EXPECT_EQ(H().buf[H().num - 1].type, CTRLZ_NEW_LAYER);
  EXPECT_EQ(H().buf[H().num - 1].par5, 44);
  undo(); settle();
  EXPECT_EQ(D().CL, a);
  EXPECT_EQ(describe(), "*A^M,B");
}

// 299 is the layer count that stops new layers, new folders and new masks alike.
TEST_F(LayerStack, NewLayersStopAt299AndNeverTakeSlot299) {
  makeDoc(64, 64, 299);
  EXPECT_EQ(D().numOflayers, 299);
  newLayer(); settle();
  newFolder(); settle();
  newMaskLayer(); settle();
  EXPECT_EQ(D().numOflayers, 299);
  EXPECT_EQ(L(299).arrange, -2) << "slot 299 stays the quick mask's";
  EXPECT_EQ(H().num, 0) << "a refused command leaves no record";

  // 294 layers, but every slot 0..298 live or held by the history: still refused
  D().CL = 10;
  // Resetting the bundle leaves only the new current layer in it, so each delete removes just that
  // layer.
  D().lbundle.reset();
  for (int k = 0; k < 5; k++) {
    deleteLayer();
    settle();
  }
  EXPECT_EQ(D().numOflayers, 294);
  // After five deletes 294 layers are live, but the five deleted slots are still held. No slot
  // below 299 is free, and freeLayerSlot answers -3.
  EXPECT_EQ(D().freeLayerSlot(), -3);
  int records = H().num;
  newLayer(); settle();
  newFolder(); settle();
  newMaskLayer(); settle();
  EXPECT_EQ(D().numOflayers, 294);
  EXPECT_EQ(H().num, records);
  EXPECT_EQ(L(299).arrange, -2);
}

// build() fills slots 0 to 3 here. With B and D held, the first slot never used is 4.
TEST_F(LayerStack, SlotChoiceTakesTheLowestReleasedSlotThenTheLowestNeverUsed) {
  build("A,B,C,*D");
  // B and D held by the history: never reused while held
  D().CL = slotOf("B");
  deleteLayer(); settle();
  D().CL = slotOf("D");
  // CL was changed directly, so the bundle is reset to hold the new current layer before the
  // delete.
  D().lbundle.reset();
  deleteLayer(); settle();
  EXPECT_EQ(D().freeLayerSlot(), 4);
  newLayer(); settle();
  EXPECT_EQ(D().CL, 4);
  // released slots come first, lowest one first
  L(3).deleted = 2;
  L(1).deleted = 2;
  EXPECT_EQ(D().freeLayerSlot(), 1);
  newLayer(); settle();
  EXPECT_EQ(D().CL, 1);
  EXPECT_EQ(L(1).deleted, 0);
  EXPECT_EQ(D().freeLayerSlot(), 3);
  EXPECT_EQ(invariants(), "");
}

// Undo only holds the new slot. A later record that drops the redo tail releases it, and then it
// is the next free slot.
TEST_F(LayerStack, UndoneNewLayerSlotIsReleasedWhenTheRedoTailGoes) {
  build("A,*B");
  newLayer(); settle();
  int s = D().CL;
  undo(); settle();
  EXPECT_EQ(L(s).deleted, 1) << "held while redo can bring it back";
  clippingLayerOnOff();  // any new record drops the redo tail
  EXPECT_EQ(L(s).deleted, 2);
  EXPECT_EQ(D().freeLayerSlot(), s);
}

TEST_F(LayerStack, NewMaskFromTheSelectionTakesItsValues) {
  build("*A");
  // The selection is one byte per pixel in rows of 256, so index 10 * 256 + 20 is pixel (20, 10).
  D().mdat = new uint8_t[256 * 256]();
  D().mdat[10 * 256 + 20] = 128;
  D().selectEnable = 1;
  newMaskLayer(); settle();
  _layer& m = L(D().CL);
  ASSERT_TRUE(m.mask);
  EXPECT_EQ(m.maskDefault, 1);
  const uint8_t* px = m.pixelAt(20, 10);
  ASSERT_NE(px, nullptr);
  // The selection value becomes the mask's first channel while alpha stays 255. Pixel (21, 10) is
  // unselected and reads 0.
  EXPECT_EQ(px[0], 128);
  EXPECT_EQ(px[3], 255);
  const uint8_t* off = m.pixelAt(21, 10);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off[0], 0) << "unselected pixels hide the layer";
  EXPECT_TRUE(D().selectEnable) << "the selection stays";
}

// The reference follows the deletion to the new current layer A. reflayCorrect sends a reference
// on an unused slot to the bottom layer.
TEST_F(LayerStack, DeletingTheReferenceLayerMovesTheReferenceToTheNewCurrentLayer) {
  build("A,*B,C");
  D().refLayer = slotOf("B");
  deleteLayer(); settle();
  EXPECT_EQ(D().refLayer, slotOf("A"));
  D().refLayer = 250;  // a slot number above the layer count is still a slot
  D().reflayCorrect();
  EXPECT_EQ(D().refLayer, slotOf("A")) << "unused slot: the bottom layer";
}

// "A,B,*C" has positions 0 to 2, so 3, -1 and 7 fall outside it and each call must leave the whole
// state untouched.
TEST_F(LayerStack, CoreMovesIgnorePositionsOutsideTheStack) {
  build("A,B,*C");
  State s = state();
  D().swapLayersArrange(2, 3, -1, true);
  D().swapLayersArrange(-1, 0, -1, true);
  D().swapFoldersArrange(0, 7, -1);
  EXPECT_TRUE(state() == s);
}

TEST_F(LayerStack, SwapLayersKeepsPlacesInsideFoldersAndAtTheBottom) {
  // a layer placed at position 0 is at the top level even under an open folder
  build("F[A],X,*Y");
  D().swapLayersArrange(2, 0, -1, false);
  EXPECT_EQ(L(slotOf("Y")).parent, -1);
  EXPECT_EQ(invariants(), "");
  // a layer placed between two members joins the folder
  build("F[A,B],*X");
  D().swapLayersArrange(3, 1, -1, false);
  EXPECT_EQ(describe(), "F[A,*X,B]");
  // a folder never moves into itself
  build("F[A,B],X");
  // A folder cannot move into itself, so swapping F toward position 0 leaves the stack as it was.
  D().CL = slotOf("F");
  State s = state();
  D().swapFoldersArrange(2, 0, -1);
  EXPECT_EQ(describe(), s.stack);
}

// Deep is three folders deep, so layerInNumFolder gives 3, or 13 with a start of 10. O holds M, N,
// Deep and Side, four in all.
TEST_F(LayerStack, FolderQueries) {
  build("Bot,O{M{N{Deep}},Side},V[W],Top");
  _DOCUMENT& d = D();
  int deep = slotOf("Deep"), o = slotOf("O"), m = slotOf("M"), v = slotOf("V");
  EXPECT_EQ(d.layerInNumFolder(deep, 0), 3);
  EXPECT_EQ(d.layerInNumFolder(deep, 10), 13);
  EXPECT_EQ(d.numLayersInFolder(o), 4);
  EXPECT_TRUE(d.isLayerInCloseFolder(o)) << "a closed folder itself";
  EXPECT_TRUE(d.isLayerInCloseFolder(deep));
  EXPECT_FALSE(d.isLayerInCloseFolder(slotOf("W")));
  EXPECT_EQ(d.idfOfLastClosedFoldForLayerInIt(deep), o) << "the outermost closed folder";
  EXPECT_EQ(d.idfOfLastClosedFoldForLayerInIt(slotOf("Top")), -1);
  EXPECT_TRUE(d.layerInFolder(deep, m));
  EXPECT_FALSE(d.layerInFolder(m, m));
  EXPECT_EQ(d.layerInWhatFolder(slotOf("W")), v);
  // -3 is the "none" answer of these queries: no folder, no mask, or no layer at that position.
  EXPECT_EQ(d.layerInWhatFolder(slotOf("Bot")), -3);
  L(v).visible = 0;
  EXPECT_TRUE(d.isLayerInInvisibleFolder(slotOf("W")));
  EXPECT_FALSE(d.isLayerInInvisibleFolder(v));
  EXPECT_TRUE(d.isLastLayInAnyFolder(slotOf("W")));
  EXPECT_FALSE(d.isLastLayInAnyFolder(slotOf("Side")));
  EXPECT_EQ(d.findId(99), -3);
  EXPECT_EQ(d.findId(-1), -3);

  // seekFolder reports through four out-parameters. For C, which sits in no folder, the folder is
  // -3.
  build("A,F[B]^FM,C^CM");
  int f = slotOf("F");
  EXPECT_EQ(D().layerHaveMask(f), slotOf("FM"));
  EXPECT_EQ(D().layerHaveMask(slotOf("B")), -3);
  int folder, count, low, pos;
  D().seekFolder(slotOf("B"), folder, count, low, pos);
  EXPECT_EQ(folder, f);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(pos, 2);
  D().seekFolder(slotOf("C"), folder, count, low, pos);
  EXPECT_EQ(folder, -3);
  EXPECT_TRUE(D().isHaveMasksInFolderWithMask(0, 4));
  EXPECT_FALSE(D().isHaveMasksInFolderWithMask(3, 5));
  EXPECT_FALSE(D().isHaveMasksInFolderWithMask(4, 1));
}

// -1, 299 and 150 are not in the stack, so the current layer stays B. A valid change also makes
// the bundle just that layer.
TEST_F(LayerStack, ChangeLayerRefusesSlotsOutsideTheStack) {
  build("A,*B,C");
  int b = slotOf("B");
  D().changeLayer(-1);
  D().changeLayer(299);
  D().changeLayer(150);
  EXPECT_EQ(D().CL, b);
  D().changeLayer(slotOf("C"));
  EXPECT_EQ(D().CL, slotOf("C"));
  EXPECT_EQ(D().lbundle.arr, std::vector<int32_t>{slotOf("C")});
}

// Random command sequences on random stacks: the model holds after every step, and undoing the
// whole sequence gives the first state back exactly.
TEST_F(LayerStack, RandomCommandSequencesKeepTheModelAndUndoToTheStart) {
  // The three starts grow in nesting: plain layers, folders within folders with masks, and masks
  // inside an open folder beside a closed one.
  const char* starts[] = {"A,*B,C", "A,F[B,G{C,D}^GM,E]^FM,*H", "X^XM,*F[A^AM,B],G{C},Y"};
  // A fixed seed and the common linear congruential step give the same 15-bit numbers on every
  // run, so a failure can be replayed.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (const char* start : starts) {
    build(start);
    State first = state();
    std::vector<State> states{first};
    for (int step = 0; step < 60; step++) {
      // Values 0 to 6 pick the seven commands. Both 7 and 8 fall to the default, so changing the
      // current layer comes up about twice as often as any single command.
      int c = int(next() % 9);
      int pick = int(next() % unsigned(D().numOflayers));
      std::string what;
      switch (c) {
        case 0: what = "up"; moveLayerAbove(); settle(); break;
        case 1: what = "down"; moveLayerBelow(); settle(); break;
        case 2: what = "new"; newLayer(); settle(); break;
        case 3: what = "folder"; newFolder(); settle(); break;
        case 4: what = "mask"; newMaskLayer(); settle(); break;
        case 5: what = "delete"; deleteLayer(); settle(); break;
        case 6: what = "clip"; clippingLayerOnOff(); settle(); break;
        default: {
          what = "current";
          // The history and the document are both told of the change, because the final undo loop
          // must also restore the current layer for the state to match.
          int s = D().findId(pick);
          H().changeLayer(s);
          D().changeLayer(s);
          settle();
        }
      }
      // ASSERT stops at the first step that breaks the model, and the message carries the stack as
      // it stands then.
      ASSERT_EQ(invariants(), "") << start << " step " << step << " " << what << ": " << describe();
    }
    // Undoing runs back to the history's first record. The guard of 500, far above 60 steps, ends
    // the loop if an undo ever fails to lower the count.
    int guard = 0;
    while (H().num > H().first && guard++ < 500) {
      undo(); settle();
      ASSERT_EQ(invariants(), "") << "undo " << guard << ": " << describe();
    }
    EXPECT_EQ(describe(), first.stack) << start;
    EXPECT_TRUE(state() == first) << start;
  }
}
