// Where a dragged layer-list row lands, and the drop that moves it there. The scan reads only the
// stack, the row layout and the copy's top, so it runs without drawing.
#include <cmath>
#include <initializer_list>

#include "document/_DOCUMENT.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "ui/_itemlayer.h"

namespace {

// The stack and bundle questions of the scan, answered from the frame.
class _scan {
 public:
  // Holds references only, so it must not outlive the document, frame or items. The accessors do
  // no bounds checks except members and shown.
  _scan(const _DOCUMENT& d, const _layerframe& f, const std::vector<_itemlayer>& items)
      : d_(d), f_(f), items_(items) {}

  const _layer& L(int s) const { return d_.layers[s]; }
  // Position to layer through the frame; callers treat a negative result as no layer.
  int at(int pos) const { return f_.at(pos); }
  int pos(int s) const { return L(s).arrange; }
  bool isMask(int s) const { return L(s).mask != 0; }
  bool isFolder(int s) const { return L(s).folder != 0; }
  bool closedFolder(int s) const { return isFolder(s) && !L(s).folderOpen; }
  // Gives 0 for a slot outside the frame's member counts.
  int members(int s) const { return s >= 0 && size_t(s) < f_.members.size() ? f_.members[size_t(s)] : 0; }
  bool emptyFolder(int s) const { return isFolder(s) && members(s) == 0; }
  int parent(int s) const { return L(s).parent; }
  // The folder's parent when the folder is closed, so a drop never files into a closed folder.
  int openParent(int s) const {
    const int p = parent(s);
    // Climbs one level only: a layer in closed folder 5 whose parent is 2 gives 2.
    return p >= 0 && !L(p).folderOpen ? parent(p) : p;
  }
  bool inside(int s, int folder) const { return d_.layerInFolder(s, folder); }
  bool hasMask(int s) const {
    // A mask sits directly above its layer, so a mask at pos+1 belongs to s.
    const int m = at(pos(s) + 1);
    return m >= 0 && isMask(m);
  }
  bool inBundle(int s) const { return s >= 0 && d_.lbundle.findNomerInArr(s) >= 0; }
  bool bundleHasFolder() const { return d_.lbundle.isBundleHaveFolder(); }
  const _itemlayer& row(int s) const { return items_[size_t(s)]; }
  // A row counts as shown only when its y is above -10000.
  bool shown(int s) const { return s >= 0 && size_t(s) < items_.size() && row(s).y > -10000; }

 private:
  const _DOCUMENT& d_;
  const _layerframe& f_;
  const std::vector<_itemlayer>& items_;
};

// An insertion line at (x, y), dropping at position target into group.
_dropplace lineAt(float x, float y, int target, int group) {
  _dropplace p;
  p.line = true;
  p.lineX = x, p.lineY = y;
  p.target = target, p.group = group;
  return p;
}

// A frame around a closed folder's row, inset by the row's indent and one row high.
_dropplace frameAround(const _itemlayer& e, float R, int target, int group) {
  _dropplace p;
  p.frame = true;
  p.frameX = float(e.indent) + 1, p.frameY = e.y, p.frameW = e.w - 2 - float(e.indent), p.frameH = R;
  p.target = target, p.group = group;
  return p;
}

}  // namespace

// Scans arrange positions from the top down; the first shown row whose top lies within half a row
// of the copy's top hy decides. At or above the dragged row's position the upward rules apply,
// below it the downward ones. Needs at least LAYER_SLOTS items.
_dropplace layerDropPlace(const _DOCUMENT& d, const _layerframe& f, const std::vector<_itemlayer>& items, int W,
                          float hy, int Rint) {
  _dropplace none;
  if (!d.layers || W < 0 || W >= LAYER_SLOTS || items.size() < size_t(LAYER_SLOTS)) return none;
  const _scan S(d, f, items);
  const float R = float(Rint), J = R / 2;
  const int pw = S.pos(W);
  const bool wMask = S.isMask(W), wFolder = S.isFolder(W);
  // A third of the row height in integers, 10 for a row of 30: the extra indent of a line inside
  // an empty open folder.
  const int third = Rint / 3;

  for (int a = d.numOflayers - 1; a >= 0; a--) {
    const int Ls = S.at(a);
    if (!S.shown(Ls)) continue;
    // Masks below the dragged row's position are never targets.
    if (S.isMask(Ls) && pw > a) continue;
    const _itemlayer& Lr = S.row(Ls);
    const int U = S.at(a + 1), D = S.at(a - 1);
    const float diff = Lr.y - hy;

    if (std::fabs(diff) < J && a >= pw) {
      // Upward: the copy's top is near this row's top.
      if ((wMask && S.isMask(Ls)) || (wFolder && S.inside(Ls, W)) || (wMask && S.hasMask(Ls))) continue;
      // On its own row, the copy's top must be at least 10 above the row's top.
      bool allowed = pw != a || diff >= 10;
      if (S.hasMask(W) && Ls == S.at(pw + 1)) allowed = diff >= 10;
      // Never lands just under a layer hidden in a closed folder.
      if (U >= 0 && d.isLayerInCloseFolder(U)) allowed = false;
      if (!wMask && allowed && U >= 0 && hy < Lr.y) {
        const bool plain = S.parent(U) < 0 || S.parent(U) == S.parent(Ls) || (S.isFolder(U) && !S.emptyFolder(U));
        if (!plain) {
          // U sits in a folder Ls is not in, or U is an empty folder: file under U's level.
          if ((S.parent(U) >= 0 && S.inBundle(S.parent(U))) || (S.isFolder(U) && S.inBundle(U))) continue;
          const bool empty = S.emptyFolder(U);
          const bool open = (S.parent(U) >= 0 && S.L(S.parent(U)).folderOpen) || (empty && S.L(U).folderOpen);
          // With indent 20 and row 30, the line inside an empty open folder starts at 20+37+10 =
          // 67.
          const float x = open ? float(S.row(U).indent) + 37 + (empty ? float(third) : 0) : 0;
          const int group = empty ? (S.L(U).folderOpen ? U : S.parent(U)) : S.openParent(U);
          return lineAt(x, Lr.y - 4, a, group);
        }
      }
      if (Ls == W) continue;
      const bool ownMask = S.hasMask(W) && Ls == S.at(pw + 1);
      if (S.isMask(Ls) && !wMask && ownMask && (U < 0 || S.parent(U) == S.parent(Ls))) continue;
      if (!ownMask && S.inBundle(Ls) && S.inBundle(W) && S.bundleHasFolder()) continue;
      const int E = S.isMask(Ls) ? D : Ls;
      if (E >= 0 && S.closedFolder(E) && diff < 0 && !wMask && S.shown(E))
        return frameAround(S.row(E), R, S.pos(E) - 1, E);
      return lineAt(S.parent(Ls) < 0 ? 0 : float(Lr.indent) + 37, Lr.y, a, S.parent(Ls));
    }

    // Downward: the copy's top is near this row's top, below the dragged row.
    if (wMask && pw == a + 1 && diff > -10) continue;
    // Only rows within half a row, below the dragged row and other than it, are considered.
    if (!(std::fabs(diff) < J && a < pw && Ls != W && (!wMask || D < 0 || !S.isMask(D)))) continue;
    if (wFolder && S.inside(Ls, W)) continue;
    if (!wMask && D >= 0 && a >= 1 && hy < Lr.y) {
      const bool emptyOpen = S.emptyFolder(Ls) && S.L(Ls).folderOpen;
      // lastClosed applies only when the copy's top is within a quarter row of this row's top.
      const bool lastClosed = S.closedFolder(Ls) && d.isLastLayInAnyFolder(Ls) && diff < J / 2;
      const bool plain = (S.parent(Ls) < 0 || S.parent(Ls) == S.parent(D) || S.isFolder(Ls)) && !emptyOpen && !lastClosed;
      if (!plain) {
        if ((S.parent(Ls) >= 0 && S.inBundle(S.parent(Ls))) || (S.isFolder(Ls) && S.inBundle(Ls))) continue;
        const bool empty = S.emptyFolder(Ls);
        const float x = (S.parent(Ls) >= 0 || emptyOpen) ? float(Lr.indent) + 37 + (emptyOpen ? float(third) : 0) : 0;
        const int group = empty ? (S.L(Ls).folderOpen ? Ls : S.parent(Ls)) : S.openParent(Ls);
        return lineAt(x, Lr.y + R - 4, a, group);
      }
    }
    if (S.inBundle(Ls) && S.inBundle(W) && S.bundleHasFolder()) continue;

    // Closing rule: below this row.
    const int E = S.isMask(Ls) ? D : Ls;
    // Below a closed folder, the frame files the layer into it at the folder's own position.
    if (E >= 0 && S.closedFolder(E) && diff > 0 && !wMask && S.shown(E)) return frameAround(S.row(E), R, S.pos(E), E);
    float x = 0;
    if (D >= 0 && S.parent(D) >= 0 && S.L(S.parent(D)).folderOpen)
      x = float(S.row(D).indent) + 37;
    else if (S.closedFolder(Ls) && S.parent(Ls) >= 0 && !d.isLastLayInAnyFolder(Ls))
      x = float(Lr.indent) + 37;
    int group = -1;
    if (a > 0) {
      if (!S.isFolder(Ls) || S.L(Ls).folderOpen) {
        group = D >= 0 ? S.parent(D) : -1;
      } else {
        // A closed folder's members are skipped: a folder at position 8 with 3 members takes its
        // group from the layer at position 4.
        const int below = S.at(a - 1 - S.members(Ls));
        group = below >= 0 ? S.parent(below) : -1;
      }
    }
    return lineAt(x, Lr.y + R, a, group);
  }
  // The default place, when no shown row is near the copy.
  return none;
}

// ---- The drop ----

namespace {

void recordLayerAction(std::initializer_list<int> params) {
  // Nothing is recorded without a script.
  if (!script) return;
  script->iparams.assign(params);
  script->addRecord(8);
}

}  // namespace

// Every refusal happens before undo or arrange is touched. A group of -2 keeps the parent; a moved
// mask then takes the parent of the layer now below it.
bool applyLayerDrop(_DOCUMENT& d, int W, int target, int group) {
  Crumb trail("applyLayerDrop");
  if (!validSlot(d, W) || target < 0 || target >= d.numOflayers) return false;
  _layer& w = d.layers[W];
  const int from = w.arrange;
  if (from < 0 || from >= d.numOflayers) return false;
  const int atTarget = d.findId(target), aboveTarget = d.findId(target + 1);
  // Masks stay directly above their layers, and never at the bottom.
  if (atTarget >= 0 && d.layers[atTarget].mask && from > target) return false;
  if (aboveTarget >= 0 && d.layers[aboveTarget].mask && from < target) return false;
  if (w.mask && target == 0) return false;
  const bool folder = w.folder != 0;
  // A folder is never moved onto a layer inside itself.
  if (folder && atTarget >= 0 && d.layerInFolder(atTarget, W)) return false;

  d.splitRedrawAll = 1;
  d.undoHistory.swapLayers(from, target, group);
  d.undoHistory.clippingAdd();
  if (folder)
    d.swapFoldersArrange(from, target, group);
  else
    d.swapLayersArrange(from, target, group, true);

  if (group != -2) {
    w.parent = group;
    if (const int m = d.layerHaveMask(W); m >= 0) d.layers[m].parent = group;
    if (w.mask) {
      const int below = d.findId(w.arrange - 1);
      w.parent = below >= 0 ? d.layers[below].parent : -1;
    }
  }
  _ctrlz& H = d.undoHistory;
  // The undo entry was added before the final parent was known, so it receives that parent here.
  if (H.buf && H.num > 0) H.buf[H.num - 1].par8 = w.parent;
  d.clippingCorrect();
  // -1 when group is not a valid slot, such as -1 or -2.
  const int groupPos = validSlot(d, group) ? d.layers[group].arrange : -1;
  recordLayerAction({3, from, target, w.parent, folder ? 1 : 0, groupPos});
  return true;
}
