// Layer ordering and folders: moving layers and folders in the stack, deleting a folder, and
// the folder queries of the layers panel and the commands.
#include <algorithm>
#include <initializer_list>

#include "document/_DOCUMENT.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_shaders.h"
#include "windows/_wnd.h"

namespace {

// Does nothing while no recorder is active; otherwise the given integers replace the recorder's
// integer parameters and a record of kind 8 is added.
void recordLayerOp(std::initializer_list<int> params) {
  if (!script) return;
  script->iparams.assign(params);
  script->addRecord(8);
}

// Writes the positions of a reordered stack back into the slots.
void applyOrder(_DOCUMENT& d, const std::vector<int>& order) {
  // order[p] holds the slot for stack position p, so each slot's arrange becomes its index, e.g.
  // {5, 2, 7} gives slot 5 position 0, slot 2 position 1 and slot 7 position 2; -3 entries left by
  // stackOrder for unclaimed positions are skipped.
  for (size_t p = 0; p < order.size(); p++)
    if (order[p] >= 0) d.layers[order[p]].arrange = int32_t(p);
}

// One of the slot's first `levels` ancestors is a closed folder.
bool closedAncestor(const _DOCUMENT& d, int slot, int levels) {
  int p = d.layers[slot].parent;
  // The walk ends at the first parent outside 0..LAYER_SLOTS-1, which includes -1 for top level.
  for (int k = 0; p >= 0 && p < LAYER_SLOTS && k < levels; k++) {
    if (!d.layers[p].folderOpen) return true;
    p = d.layers[p].parent;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Moves

void _DOCUMENT::swapLayersArrange(int from, int to, int exemptFolder, bool rebuild) {
  Crumb crumb("swapLayersArrange");
  // positions outside the stack are never read
  if (!layers || from < 0 || from >= numOflayers || to < 0 || to >= numOflayers) return;
  // b is the slot now at position from; it becomes the current layer further down.
  int b = findId(from);
  if (b < 0) return;
  bool adjusted = false;
  int T = findId(to);
  // Only a downward move (to < from) is adjusted, e.g. a closed folder at 10 holding 3 members
  // turns to = 10 into to = 7, clamped at 0; exemptFolder lets a caller skip this for one folder.
  if (T >= 0 && layers[T].folder && !layers[T].folderOpen && to < from && T != exemptFolder) {
    // a layer moved down onto a closed folder lands below its whole content
    to = std::max(0, to - numLayersInFolder(T));
    adjusted = true;
  }
  // g is the size of the moving group: a layer with a mask directly above it moves as a pair with
  // that mask (slot c); a mask being moved never drags the layer above it, and c is -3 whenever it
  // is not moved.
  int g = 1;
  int c = -3;
  if (from < numOflayers - 1) {
    c = findId(from + 1);
    if (c >= 0 && layers[c].mask && !layers[b].mask)
      g = 2;
    else
      c = -3;
  }
  bool up = to > from;
  std::vector<int> order = stackOrder();
  // Moving up, erasing the group first shifts the later positions down by g, so inserting at to -
  // g + 1 puts the group's top at to; e.g. from 2, to 5, g 2 erases 2..3 and inserts at 4, leaving
  // b at 4 and its mask at 5.
  int ins = up ? to - g + 1 : to;
  // The range check comes before erase, so an impossible target leaves the stack untouched.
  if (ins < 0 || ins + g > numOflayers) return;
  order.erase(order.begin() + from, order.begin() + from + g);
  order.insert(order.begin() + ins, g == 2 ? std::initializer_list<int>{b, c} : std::initializer_list<int>{b});
  applyOrder(*this, order);

  if (rebuild) {
    // CL still names the previous current layer here; its position decides whether the rebuild can
    // be deferred through splitPending and splitNext instead of running rebuildRenderData_split0
    // at once.
    int q = validSlot(*this, CL) ? layers[CL].arrange : 0;
    if (up && q < from && splitRedrawAll == 0) {
      splitPending = 1;
      splitNext = q;
    } else {
      rebuildRenderData_split0();
    }
  }

  CL = b;
  _layer& L = layers[b];
  // The new parent is derived from the neighbours at the new position: the layer above the group
  // gives it (that layer itself when it is a folder, else its parent); the old parent h is kept to
  // detect a change.
  int h = L.parent;
  L.parent = -1;
  int pos = L.arrange;
  if (pos < numOflayers - g) {
    int A = findId(pos + g);
    if (A >= 0) L.parent = layers[A].folder ? A : layers[A].parent;
    // Moving down under a closed folder would hide the layer inside it, so the layer below
    // supplies the parent instead.
    if (!up && L.parent >= 0 && !layers[L.parent].folderOpen) {
      int B = findId(pos - 1);
      if (B >= 0) L.parent = layers[B].parent;
    }
  }
  // After a closed-folder jump, or whenever the parent changed, the layer takes the same level as
  // the layer directly below it.
  if (adjusted || L.parent != h) {
    int B = findId(pos - 1);
    L.parent = B >= 0 ? layers[B].parent : -1;
  }
  int above = findId(pos + 1);
  // Directly under an open folder the layer becomes that folder's member; position 0 always ends
  // at top level, and the moved mask gets the layer's final parent.
  if (above >= 0 && layers[above].folder && layers[above].folderOpen) L.parent = above;
  if (pos == 0) L.parent = -1;
  if (c >= 0) layers[c].parent = L.parent;

  if (rebuild) refresh();
  // The multi-layer selection is dropped after every move.
  lbundle.reset();
  timelapse.needToMakeNow();
}

void _DOCUMENT::swapFoldersArrange(int from, int to, int exemptFolder) {
  Crumb crumb("swapFoldersArrange");
  if (!layers || from < 0 || from >= numOflayers || to < 0 || to >= numOflayers) return;
  // A move onto the same position only rebuilds the render data.
  if (from == to) {
    rebuildRenderData_split0();
    return;
  }
  int F = findId(from);
  if (F < 0) return;
  int D = findId(to);
  if (D >= 0 && layerInFolder(D, F)) return;  // a folder cannot move into itself
  if (D >= 0 && layers[D].folder && !layers[D].folderOpen && to < from && D != exemptFolder)
    to = std::max(0, to - numLayersInFolder(D));

  // A folder's members lie directly below it, so lo walks down while the layer below still belongs
  // to F; the block lo..hi holds the members, the folder and, when present, the folder's mask at
  // from + 1.
  int lo = from;
  while (lo - 1 >= 0) {
    int s = findId(lo - 1);
    if (s < 0 || !layerInFolder(s, F)) break;
    lo--;
  }
  int g = 1;
  int m = findId(from + 1);
  if (from + 1 < numOflayers && m >= 0 && layers[m].mask)
    g = 2;
  else
    m = -3;
  int hi = from + g - 1;
  // i is the block size, e.g. members at 5..7, folder at 8 and its mask at 9 give lo 5, hi 9 and i
  // 5.
  int i = hi - lo + 1;
  bool up = from < to;
  // A downward target in lo..from-1 lies among the folder's own members, so nothing moves.
  if (!up && to >= lo) return;  // the target lies inside the block
  // As with single layers, an upward move inserts at to - i + 1 so the block's top lands at to;
  // e.g. the 5-layer block above with to 12 inserts at 8 and occupies 8..12.
  int ins = up ? to - i + 1 : to;
  if (ins < 0 || ins + i > numOflayers) return;
  std::vector<int> order = stackOrder();
  std::vector<int> block(order.begin() + lo, order.begin() + hi + 1);
  order.erase(order.begin() + lo, order.begin() + hi + 1);
  order.insert(order.begin() + ins, block.begin(), block.end());
  applyOrder(*this, order);

  _layer& f = layers[F];
  int fpos = f.arrange;
  // The folder's parent comes from the layer just above its block (itself when a folder, else its
  // parent), or top level when nothing is above.
  if (fpos < numOflayers - g) {
    int A = findId(fpos + g);
    f.parent = A >= 0 ? (layers[A].folder ? A : layers[A].parent) : -1;
  } else {
    f.parent = -1;
  }
  if (to == 0) f.parent = -1;
  // the folder's mask shares the folder's level, as every mask does
  if (m >= 0) layers[m].parent = f.parent;

  rebuildRenderData_split0();
  refresh();
  timelapse.needToMakeNow();
}

// The current document when its current layer may move one step, with the selection of several
// layers dropped; null when it may not (no document, a save still writing it, the quick mask on).
static _DOCUMENT* layerMoveDocument() {
  // The wait for a running save happens before the quick-mask check; the multi-layer selection is
  // reset even when CL then proves invalid.
  if (!doc || !doc[cd].layers) return nullptr;
  _DOCUMENT& d = doc[cd];
  mthr.savepsd.waitForFileSaving();
  if (d.quickMaskOn()) return nullptr;
  d.lbundle.reset();
  return validSlot(d, d.CL) ? &d : nullptr;
}

// Closes a one-step move from p to t: the undo record learns the layer's new parent, clipping is
// corrected and the move is recorded for playback.
static void finishLayerMove(_DOCUMENT& d, int p, int t, bool folder) {
  const _layer& cur = d.layers[d.CL];
  _ctrlz& H = d.undoHistory;
  // Only the newest undo entry is patched, and only when the history holds any; the parent is read
  // after the move.
  if (H.buf && H.num > 0) H.buf[H.num - 1].par8 = cur.parent;
  d.clippingCorrect();
  // Recorded as code 3 with the old and new positions, the new parent and the folder flag.
  recordLayerOp({3, p, t, cur.parent, folder ? 1 : 0, -1});
}

void moveLayerAbove() {
  Crumb crumb("moveLayerAbove");
  _DOCUMENT* dp = layerMoveDocument();
  if (!dp) return;
  _DOCUMENT& d = *dp;
  const _layer& c = d.layers[d.CL];
  int p = c.arrange;
  // A mask never moves on its own, and the top layer cannot go higher.
  if (c.mask || p < 0 || p >= d.numOflayers - 1) return;
  int own = d.findId(p + 1);
  // A layer with its own mask above it steps past that mask, e.g. p 4 with a mask at 5 gives t 6.
  int t = (own >= 0 && d.layers[own].mask) ? p + 2 : p + 1;
  if (t >= d.numOflayers) return;
  int U = d.findId(t);
  if (U >= 0) {
    // jumps over closed folders as a whole, the outermost last
    std::vector<int> order = d.stackOrder();
    // Positions are scanned upward, so each closed folder higher in the stack that holds U raises
    // t again, and the outermost one decides; a mask above that folder is then passed as well.
    for (int q = 0; q < d.numOflayers; q++) {
      int s = order[size_t(q)];
      if (s >= 0 && d.layers[s].folder && !d.layers[s].folderOpen && d.layerInFolder(U, s) && q > t) t = q;
    }
    int m = d.findId(t + 1);
    if (m >= 0 && d.layers[m].mask) t = t + 1;
  }
  bool folder = c.folder;
  // The undo records are made before the stack changes, with the positions as computed here.
  d.undoHistory.swapLayers(p, t, -1);
  d.undoHistory.clippingAdd();
  if (folder) {
    d.swapFoldersArrange(p, t, -1);
    _layer& f = d.layers[d.CL];
    // A folder that ended up inside a closed folder is lifted one level.
    if (f.parent >= 0 && !d.layers[f.parent].folderOpen) f.parent = d.layers[f.parent].parent;
  } else {
    d.swapLayersArrange(p, t, -1, true);
  }
  _layer& cur = d.layers[d.CL];
  // below is the position just under the moved block, e.g. a folder at 9 with 2 members gives 6,
  // and the layer there supplies the parent.
  int below = folder ? cur.arrange - d.numLayersInFolder(d.CL) - 1 : cur.arrange - 1;
  int B = d.findId(below);
  if (B >= 0) cur.parent = d.layers[B].parent;
  int mask = d.layerHaveMask(d.CL);
  if (mask >= 0) d.layers[mask].parent = cur.parent;
  finishLayerMove(d, p, t, folder);
}

void moveLayerBelow() {
  Crumb crumb("moveLayerBelow");
  _DOCUMENT* dp = layerMoveDocument();
  if (!dp) return;
  _DOCUMENT& d = *dp;
  const _layer& c = d.layers[d.CL];
  int p = c.arrange;
  bool folder = c.folder;
  // A folder steps past all its members plus one, e.g. a folder at 7 with 3 members targets 3; a
  // plain layer steps one down.
  int s = folder ? -(d.numLayersInFolder(d.CL) + 1) : -1;
  int t = p + s;
  if (c.mask || p <= 0 || p >= d.numOflayers || t < 0) return;
  int U = d.findId(t);
  if (U >= 0) {
    // Landing on a mask moves the target one further down to the layer that owns it, then past a
    // closed folder's members.
    if (d.layers[U].mask) {
      t = t - 1;
      U = d.findId(t);
    }
    if (U >= 0 && d.layers[U].folder && !d.layers[U].folderOpen) t -= d.numLayersInFolder(U);
  }
  if (t < 0) return;
  d.undoHistory.swapLayers(p, t, -1);
  d.undoHistory.clippingAdd();
  if (!folder) {
    d.swapLayersArrange(p, t, -1, true);
  } else {
    d.swapFoldersArrange(p, t, -1);
    _layer& f = d.layers[d.CL];
    int G = d.findId(f.arrange - d.numLayersInFolder(d.CL) - 1);
    // G is the layer just below the moved folder block, or the owner below it when G is a mask;
    // its parent is used only when some ancestor of the folder is closed.
    if (G >= 0 && d.layers[G].mask && d.layers[G].arrange > 0) G = d.findId(d.layers[G].arrange - 1);
    if (G >= 0 && closedAncestor(d, d.CL, LAYER_SLOTS)) f.parent = d.layers[G].parent;
    int mask = d.layerHaveMask(d.CL);
    if (mask >= 0) d.layers[mask].parent = f.parent;
  }
  finishLayerMove(d, p, t, folder);
}

void pushLayerArrangeTo33(int slot) {
  if (!doc || !doc[cd].layers || slot < 0 || slot >= LAYER_SLOTS) return;
  _DOCUMENT& d = doc[cd];
  // Takes the slot out of the stack: every position above it shifts down one and the count drops,
  // while the slot's deleted flag stays as it is and its arrange becomes -33.
  int a = d.layers[slot].arrange;
  if (a < 0 || a >= d.numOflayers) return;
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (d.layers[s].arrange > a) d.layers[s].arrange--;
  d.numOflayers--;
  d.layers[slot].arrange = -33;
}

// ---------------------------------------------------------------------------------------------
// Deleting a folder

void _DOCUMENT::deleteFolder() {
  Crumb crumb("deleteFolder");
  if (!validSlot(*this, CL) || !layers[CL].folder) return;
  int F = CL;
  int fpos = layers[F].arrange;
  if (fpos < 0 || fpos >= numOflayers) return;
  // c records the lowest member position, so the new current layer can be taken just below the
  // removed block.
  int c = fpos;  // lowest member's position
  int e = 1;
  std::vector<int> order = stackOrder();
  // e counts the folder itself plus every member and, later, its mask; each is flagged deleted
  // with position -1.
  for (int p = 0; p < numOflayers; p++) {
    int s = order[size_t(p)];
    if (s < 0 || !layerInFolder(s, F)) continue;
    c = std::min(c, p);
    layers[s].arrange = -1;
    layers[s].deleted = 1;
    e++;
  }
  int m = 0;
  int mk = findId(fpos + 1);
  if (mk >= 0 && layers[mk].mask) {
    layers[mk].arrange = -1;
    layers[mk].deleted = 1;
    e++;
    m = 1;
  }
  layers[F].arrange = -1;
  layers[F].deleted = 1;
  // Positions above the folder and its mask shift down by e, e.g. members at 3..5, folder at 6,
  // mask at 7 give e 5, so position 8 becomes 3.
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (layers[s].arrange > fpos + m) layers[s].arrange -= e;
  numOflayers -= e;
  // The new current layer is the one just below the removed block, or position 0, stepping from a
  // mask down to its owner.
  int n = findId(c > 0 ? c - 1 : 0);
  if (n >= 0 && layers[n].mask && layers[n].arrange > 0) n = findId(layers[n].arrange - 1);
  if (n >= 0) CL = n;
  rebuildRenderData_split0();
  lbundle.reset();
  if (wnd) wnd[WND_LAYERS].redraw = 1;
  refresh();
  // The reference layer may have been inside the folder, so it is checked against the shrunken
  // stack.
  reflayCorrect();
  if (validSlot(*this, CL)) shad.copyLayerToTextures(&layers[CL], -1, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Queries

int _DOCUMENT::layerHaveMask(int slot) const {
  // A mask sits directly above its owner; -3 means no mask or a slot out of the stack.
  if (!validSlot(*this, slot) || layers[slot].arrange < 0) return -3;
  int m = findId(layers[slot].arrange + 1);
  return m >= 0 && layers[m].mask ? m : -3;
}

int _DOCUMENT::numLayersInFolder(int folder) const { return folderMemberCount(folder); }

int _DOCUMENT::layerInNumFolder(int slot, int base) const {
  if (!validSlot(*this, slot)) return base;
  int n = 0;
  int p = layers[slot].parent;
  // Counts ancestors, capped at 100 steps, e.g. a layer inside a folder inside a folder with base
  // 1 gives 3.
  while (p >= 0 && p < LAYER_SLOTS && n < 100) {
    n++;
    p = layers[p].parent;
  }
  return base + n;
}

bool _DOCUMENT::isLayerInInvisibleFolder(int slot) const {
  if (!validSlot(*this, slot)) return false;
  int p = layers[slot].parent;
  // True when any of up to 20 ancestors is hidden.
  for (int k = 0; p >= 0 && p < LAYER_SLOTS && k < 20; k++) {
    if (!layers[p].visible) return true;
    p = layers[p].parent;
  }
  return false;
}

bool _DOCUMENT::isLayerInCloseFolder(int slot) const {
  if (!validSlot(*this, slot)) return false;
  // A closed folder counts as being in a closed folder itself.
  if (layers[slot].folder && !layers[slot].folderOpen) return true;
  return closedAncestor(*this, slot, 20);
}

int _DOCUMENT::idfOfLastClosedFoldForLayerInIt(int slot) const {
  if (!validSlot(*this, slot)) return -1;
  int found = -1;
  int p = layers[slot].parent;
  // Walking upward overwrites found, so the outermost closed ancestor within 100 levels is
  // returned, or -1.
  for (int k = 0; p >= 0 && p < LAYER_SLOTS && k < 100; k++) {
    if (!layers[p].folderOpen) found = p;
    p = layers[p].parent;
  }
  return found;
}

bool _DOCUMENT::isLastLayInAnyFolder(int slot) const {
  if (!validSlot(*this, slot) || layers[slot].parent < 0) return false;
  const _layer& l = layers[slot];
  int k = l.folder && !l.folderOpen ? folderMemberCount(slot) : 0;
  for (int F = 0; F < LAYER_SLOTS; F++) {
    if (F == slot || !layers[F].folder || layers[F].deleted != 0 || layers[F].arrange < 0) continue;
    // A folder's lowest member sits at its position minus its member count; for a closed folder k
    // discounts its own members, so the bottom of its block is compared.
    if (l.arrange == layers[F].arrange - (folderMemberCount(F) - k)) return true;
  }
  return false;
}

int _DOCUMENT::layerInWhatFolder(int slot) const {
  if (!validSlot(*this, slot)) return -3;
  // Returns the first live folder by slot index for which layerInFolder holds, or -3.
  for (int F = 0; F < LAYER_SLOTS; F++)
    if (layers[F].folder && layers[F].deleted == 0 && layerInFolder(slot, F)) return F;
  return -3;
}

void _DOCUMENT::seekFolder(int slot, int& folder, int& count, int& lowPos, int& pos) const {
  folder = count = lowPos = pos = -3;
  if (!validSlot(*this, slot)) return;
  // Scanning from the top, only folders that own a mask count, and the first that is the slot or
  // holds it wins; e.g. such a folder at 10 with 4 members gives count 5, lowPos 5 and pos 10; all
  // four stay -3 when none matches.
  for (int p = numOflayers - 1; p >= 0; p--) {
    int F = findId(p);
    if (F < 0 || !layers[F].folder || layerHaveMask(F) < 0) continue;
    if (F != slot && !layerInFolder(slot, F)) continue;
    int n = folderMemberCount(F);
    folder = F;
    count = n + 1;
    lowPos = p - n - 1;
    pos = p;
    return;
  }
}

bool _DOCUMENT::isHaveMasksInFolderWithMask(int from, int to) const {
  if (!layers || from > to) return false;
  // The range is clamped to 0..numOflayers-1; a reversed range is false.
  for (int p = std::max(from, 0); p <= to && p < numOflayers; p++) {
    int s = findId(p);
    if (s >= 0 && layers[s].folder && layerHaveMask(s) >= 0) return true;
  }
  return false;
}
