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
