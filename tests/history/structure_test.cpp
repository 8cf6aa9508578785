// Undo records of the layer structure that the stack commands do not cover on their own: layer
// settings, whole-structure and parameter snapshots, and the slots the records hold.
#include "../document/stackfixture.h"

class StructureUndo : public StackTest {};

TEST_F(StructureUndo, LayerSettingsComeBackExactly) {
  build("A,*F[B]");
  _layer& f = L(slotOf("F"));
  H().changeLayerOpacity(0.3337f);
  ASSERT_EQ(H().buf[H().num - 1].par3, 1000);
  ASSERT_EQ(H().buf[H().num - 1].par1, 333);
  f.opacity = 0.3337f;
  H().foldClose();
  f.folderOpen = 0;
  H().changeBlmode(12);
  f.blendMode = 12;
  settle();

  undo();
  EXPECT_EQ(f.blendMode, 0);
  undo();
  EXPECT_EQ(f.folderOpen, 1);
  undo();
  EXPECT_EQ(f.opacity, 1.0f);
  settle();
  redo();
  EXPECT_EQ(f.opacity, 0.3337f) << "not rounded to thousandths";
  redo();
  EXPECT_EQ(f.folderOpen, 0);
  redo();
  EXPECT_EQ(f.blendMode, 12);
}

TEST_F(StructureUndo, StructureSnapshotRestoresPlacesParentsVisibilityAndBundle) {
  // an ungroup-like change: the folder goes, its members move to the top level and one hides
  build("X,*F[A,B],Y");
  int f = slotOf("F"), a = slotOf("A"), b = slotOf("B");
  State before = state();
  H().makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  L(f).arrange = -1;
  L(f).deleted = 1;
  L(a).parent = L(b).parent = -1;
  L(b).visible = 0;
  L(slotOf("Y")).arrange = 3;
  D().numOflayers = 4;
  D().CL = a;
  D().lbundle.arr = {a, b};
  H().makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  settle();
  State after = state();
  ASSERT_EQ(describe(), "X,*A,B,Y");

  undo();
  settle();
  EXPECT_EQ(invariants(), "");
  EXPECT_TRUE(state() == before);
  redo();
  settle();
  EXPECT_TRUE(state() == after);
  // fewer layers than before the redo: the selection is the current layer alone
  EXPECT_EQ(D().lbundle.arr, (std::vector<int32_t>{a}));
  EXPECT_EQ(L(b).visible, 0);
}

TEST_F(StructureUndo, ParameterSnapshotRestoresEveryLayer) {
  build("*A,B");
  int a = slotOf("A"), b = slotOf("B");
  H().makelayersBundleParams(CTRLZ_BUNDLE_PARAMS, true);
  L(a).opacity = 0.25f;
  L(b).blendMode = 3;
  L(b).locked = 1;
  L(b).preserveOpacity = 1;
  L(b).xoffset += 40;
  H().makelayersBundleParams(CTRLZ_BUNDLE_PARAMS, false);
  undo();
  EXPECT_EQ(L(a).opacity, 1.0f);
  EXPECT_EQ(L(b).blendMode, 0);
  EXPECT_EQ(L(b).locked, 0);
  EXPECT_EQ(L(b).preserveOpacity, 0);
  EXPECT_EQ(L(b).xoffset, GRID_ORIGIN);
  redo();
  EXPECT_EQ(L(a).opacity, 0.25f);
  EXPECT_EQ(L(b).blendMode, 3);
  EXPECT_EQ(L(b).xoffset, GRID_ORIGIN + 40);
}

TEST_F(StructureUndo, DeletedSlotsStayHeldUntilTheirRecordGoes) {
  build("X,*A^M,Y");
  int a = slotOf("A"), m = slotOf("M");
  deleteLayer();
  settle();
  ASSERT_EQ(H().buf[H().num - 1].par5, 33) << "the mask goes with the layer";
  undo();
  settle();
  EXPECT_EQ(describe(), "X,*A^M,Y");
  redo();
  settle();
  EXPECT_EQ(L(a).deleted, 1);
  EXPECT_EQ(L(m).deleted, 1);
  // the history lets go of the record: both slots are released for reuse
  H().clearAllCtrlzMemory();
  EXPECT_EQ(L(a).deleted, 2);
  EXPECT_EQ(L(m).deleted, 2);
  EXPECT_EQ(D().freeLayerSlot(), std::min(a, m));
}

TEST_F(StructureUndo, FolderDeletionUndoBringsBackTheContentInOrder) {
  build("X,*F[A,G{B^BM,C}]^FM,Y");
  State before = state();
  deleteLayer();
  settle();
  EXPECT_EQ(describe(), "*X,Y");
  const _ctrlzbuf& r = H().buf[H().num - 1];
  EXPECT_EQ(r.type, CTRLZ_DELETE_FOLDER);
  EXPECT_EQ(r.par1, 7);
  EXPECT_EQ(r.par5, 33);
  undo();
  settle();
  EXPECT_TRUE(state() == before);
}

namespace {
struct Offsets {
  int64_t x, y;
  bool operator==(const Offsets& o) const { return x == o.x && y == o.y; }
};
}  // namespace

// A single-layer move (kind 2): a linked mask and a folder's content travel with the layer.
TEST_F(StructureUndo, LayerMoveRestoresOffsetsOfTheLayerItsMaskAndFolderContent) {
  struct Case {
    const char* stack;
    std::vector<const char*> travellers;  // layers the move takes along
  };
  const Case cases[] = {
      {"X,*A^M,Y", {"A", "M"}},
      {"X,*F[A,G[B]],Y", {"F", "A", "G", "B"}},
  };
  for (const Case& c : cases) {
    build(c.stack);
    _layer& cur = L(D().CL);
    int64_t x0 = cur.xoffset, y0 = cur.yoffset;
    H().moveLayerBefore(int(x0), int(y0));
    ASSERT_EQ(H().buf[H().num - 1].par3, CTRLZ_OPEN_MOVE) << "open until the move ends";
    for (const char* n : c.travellers) {
      L(slotOf(n)).xoffset += 30;
      L(slotOf(n)).yoffset -= 12;
    }
    H().moveLayerAfter(int(x0 + 30), int(y0 - 12));
    settle();
    auto offsets = [&]() {
      std::vector<Offsets> v;
      for (const char* n : {"X", "Y"}) v.push_back({L(slotOf(n)).xoffset, L(slotOf(n)).yoffset});
      for (const char* n : c.travellers) v.push_back({L(slotOf(n)).xoffset, L(slotOf(n)).yoffset});
      return v;
    };
    std::vector<Offsets> after = offsets();
    undo();
    settle();
    std::vector<Offsets> back = offsets();
    for (size_t k = 2; k < back.size(); k++) EXPECT_TRUE(back[k] == (Offsets{x0, y0})) << c.stack;
    EXPECT_TRUE(back[0] == after[0] && back[1] == after[1]) << "the others stay";
    redo();
    settle();
    EXPECT_TRUE(offsets() == after) << c.stack;
  }
}

// A bundle move (kind 17): undo puts the current layer back at the recorded start and moves the
// other members by the same amount; a member outside the movable range stays.
TEST_F(StructureUndo, BundleMoveGoesBackAndForth) {
  build("*A,B,C,D");
  int a = slotOf("A"), b = slotOf("B"), c = slotOf("C"), dd = slotOf("D");
  D().lbundle.addToBundle(b);
  D().lbundle.addToBundle(c);
  L(c).xoffset = 50;  // below the movable range
  int64_t bx = L(b).xoffset;
  D().moveX = float(L(a).xoffset);
  D().moveY = float(L(a).yoffset);
  H().moveLayerBundleBefore();
  for (int s : {a, b}) L(s).xoffset += 40, L(s).yoffset += 7;
  H().moveLayerBundleAfter();
  EXPECT_EQ(H().buf[H().num - 1].count, 3);
  D().lbundle.reset();
  settle();
  undo();
  settle();
  EXPECT_EQ(L(a).xoffset, GRID_ORIGIN);
  EXPECT_EQ(L(a).yoffset, GRID_ORIGIN);
  EXPECT_EQ(L(b).xoffset, bx);
  EXPECT_EQ(L(c).xoffset, 50) << "out of range: not moved";
  EXPECT_EQ(L(dd).xoffset, GRID_ORIGIN) << "not a member";
  redo();
  settle();
  EXPECT_EQ(L(a).xoffset, GRID_ORIGIN + 40);
  EXPECT_EQ(L(b).yoffset, GRID_ORIGIN + 7);
  EXPECT_EQ(L(c).xoffset, 50);
}

// A text layer is drawn again from its text, which would undo a mirror: a flip is refused whole,
// with no record, whether the text layer is selected itself or sits in the flipped folder.
TEST_F(StructureUndo, FlipIsRefusedForATextLayerAlsoInsideTheFlippedFolder) {
  for (const char* stack : {"X,*T,A", "X,*F[T,A]"}) {
    SCOPED_TRACE(stack);
    build(stack);
    L(slotOf("T")).textLayer = 1;
    L(slotOf("A")).freeAllTiles();
    for (int x = 10; x < 30; x++) put(L(slotOf("A")), x, 4, uint8_t(x), 0, 0, 255);
    L(slotOf("A")).calculateMinmaxtileAll();
    const State before = state();
    const int records = H().num;
    D().Flip(true, true);
    settle();
    EXPECT_EQ(H().num, records);
    EXPECT_TRUE(state() == before);
    L(slotOf("T")).textLayer = 0;
    D().Flip(true, true);
    settle();
    EXPECT_FALSE(state() == before) << "without the text layer the same flip acts";
  }
}

// Mirroring (kind 21): one layer mirrors in place, a bundle about its common box; the record
// replays the same flip both ways.
TEST_F(StructureUndo, FlipMirrorsTheBundleAndUndoesExactly) {
  build("*A,B,C");
  int a = slotOf("A"), b = slotOf("B"), c = slotOf("C");
  for (int s : {a, b, c}) L(s).freeAllTiles(), L(s).calculateMinmaxtileAll();
  // A: a strip at x 100..199 (bright at 100), B at 400..499 (bright at 499), C untouched
  for (int x = 100; x < 200; x++) put(L(a), x, 20, uint8_t(x == 100 ? 255 : 1), 0, 0, 255);
  for (int x = 400; x < 500; x++) put(L(b), x, 60, uint8_t(x == 499 ? 255 : 2), 0, 0, 255);
  put(L(c), 7, 9, 5, 5, 5, 255);
  auto red = [&](int s, int x, int y) {
    const uint8_t* p = L(s).pixelAt(x, y);
    return p && p[3] ? int(p[0]) : -1;  // -1: nothing painted
  };
  auto offsets = [&]() {
    return std::vector<int64_t>{L(a).xoffset, L(a).yoffset, L(b).xoffset, L(b).yoffset};
  };
  State start = state();
  std::vector<int64_t> startOffsets = offsets();

  D().Flip(true, true);
  settle();
  EXPECT_EQ(red(a, 199, 20), 255) << "one layer mirrors in place";
  EXPECT_EQ(red(a, 100, 20), 1);
  EXPECT_EQ(red(a, 99, 20), -1);

  D().lbundle.addToBundle(b);
  D().Flip(true, true);
  settle();
  // the bundle's box is 100..499: A comes to 400..499 and B to 100..199
  EXPECT_EQ(red(a, 400, 20), 255);
  EXPECT_EQ(red(a, 499, 20), 1);
  EXPECT_EQ(red(b, 100, 60), 255);
  EXPECT_EQ(red(b, 199, 60), 2);
  EXPECT_EQ(red(c, 7, 9), 5) << "not selected";
  D().lbundle.reset();
  D().Flip(false, true);
  settle();
  EXPECT_EQ(red(a, 400, 20), 255) << "one row flips vertically onto itself";
  const _ctrlzbuf& r = H().buf[H().num - 1];
  EXPECT_EQ(r.type, CTRLZ_FLIP_BUNDLE);
  EXPECT_EQ(r.par3, 0);

  State end = state();
  std::vector<int64_t> endOffsets = offsets();
  for (int round = 0; round < 2; round++) {
    for (int k = 0; k < 3; k++) undo(), settle();
    EXPECT_TRUE(state() == start);
    EXPECT_EQ(offsets(), startOffsets);
    for (int k = 0; k < 3; k++) redo(), settle();
    EXPECT_TRUE(state() == end);
    EXPECT_EQ(offsets(), endOffsets);
  }
}
