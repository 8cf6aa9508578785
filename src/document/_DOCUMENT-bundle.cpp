// Commands on every selected layer at once: moving the block, its opacity and blend mode.
// Deleting the bundle is with the other deletes (_DOCUMENT-layers.cpp), copying it with the
// other duplicates (_DOCUMENT-duplicate.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/_DOCUMENT.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

namespace {

// Modes are numbered from zero, so changeBundle_Params rejects a value at or past this count
// rather than clamping it.
constexpr int BLEND_MODES = 27;  // 0..26

void markLayersPanel() {
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

// The stack as its rules want it: dense positions, parents that are live folders, every folder's
// members the run directly below it, masks above a non-mask at its level.
bool stackSound(const _DOCUMENT& d) {
  // at[p] is the slot at stack position p; a negative entry at any position below numOflayers
  // fails the check.
  std::vector<int> at = d.stackOrder();
  int live = 0;
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (d.layers[s].arrange >= 0) live++;
  // Every slot with arrange >= 0 counts as live, so a layer lost or counted twice makes the totals
  // differ.
  if (live != d.numOflayers) return false;
  for (int p = 0; p < d.numOflayers; p++) {
    int s = at[size_t(p)];
    if (s < 0) return false;
    const _layer& l = d.layers[s];
    // A parent must be a live folder higher in the stack than its member and must not lie inside
    // that member, which would make a cycle.
    if (l.parent >= 0 && (l.parent >= LAYER_SLOTS || !d.layers[l.parent].folder || d.layers[l.parent].arrange < 0 ||
                          d.layers[l.parent].arrange <= p || d.layerInFolder(l.parent, s)))
      return false;
    if (l.mask) {
      // A mask needs a non-mask at its own level directly below it, so position 0 can never hold
      // one.
      if (p == 0) return false;
      const _layer& o = d.layers[at[size_t(p - 1)]];
      if (o.mask || o.parent != l.parent) return false;
    }
    if (l.folder) {
      // A folder with k members needs exactly the k positions below it to be its members: a folder
      // at position 5 with 2 members needs positions 3 and 4.
      int k = d.folderMemberCount(s);
      if (p - k < 0) return false;
      for (int q = p - k; q < p; q++)
        if (!d.layerInFolder(at[size_t(q)], s)) return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Moving the block

void _DOCUMENT::swapLayersArrangeBundle(int pos, int parent) {
  Crumb crumb("swapLayersArrangeBundle");
  // pos -1 is allowed: it gives no target, so g stays -3, h is -1 and the block goes to the bottom
  // of the stack.
  if (!layers || pos >= numOflayers || pos < -1) return;
  if (parent != -1 && (!validSlot(*this, parent) || !layers[parent].folder || layers[parent].arrange < 0)) return;
  lbundle.completeWithMasks();
  std::vector<int32_t> members;
  for (int32_t m : lbundle.arr)
    if (validSlot(*this, m) && layers[m].arrange >= 0) members.push_back(m);
  // Sorted by position, the members are laid back down in their old relative order.
  std::sort(members.begin(), members.end(), [this](int x, int y) { return layers[x].arrange < layers[y].arrange; });
  int k = int(members.size());
  // An empty block, or one that holds every layer, has nowhere to move.
  if (k == 0 || k >= numOflayers) return;
  // a block dropped into itself would make a folder its own member
  for (int32_t m : members)
    if (m == parent || layerInFolder(parent, m)) return;
  int drag = validSlot(*this, lbundle.dragId) && layers[lbundle.dragId].arrange >= 0 ? lbundle.dragId : members[0];
  int s = layers[drag].arrange;

  // A collapsed folder dropped on from above takes the block below its whole content.
  int e = pos;
  if (pos >= 0) {
    int t = findId(pos);
    // For example, a folder at position 6 with 3 members, dropped on by a block whose drag layer
    // is above it, gives e = 3, so the block lands below all of the folder's content.
    if (t >= 0 && layers[t].folder && !layers[t].folderOpen && s > pos && parent != t) e = pos - folderMemberCount(t);
  }
  int d = e >= 0 ? findId(e) : -3;
  bool down = s > e;
  auto member = [&](int slot) { return std::find(members.begin(), members.end(), slot) != members.end(); };
  int g = d;
  // When the target is itself a member, the anchor becomes the nearest non-member below it, with
  // the block placed above that anchor. Failing that, it becomes the nearest non-member above,
  // with the block placed below it.
  if (d >= 0 && member(d) && e > 0) {
    g = -3;
    for (int p = e - 1; p >= 0 && g < 0; p--) {
      int q = findId(p);
      if (q >= 0 && !member(q)) g = q, down = false;
    }
    if (g < 0) {
      if (e == numOflayers - 1) {
        // Here every layer below is a member. After removal g's arrange is -33, so h is -1 and the
        // block goes to the bottom.
        g = d;
      } else {
        for (int p = e + 1; p < numOflayers && g < 0; p++) {
          int q = findId(p);
          if (q >= 0 && !member(q)) g = q, down = true;
        }
        if (g < 0) return;
      }
    }
  }

  // Try the move on the slots first: a drop that does not fit the stack changes nothing.
  std::vector<int32_t> arrangeWas(LAYER_SLOTS), parentWas(LAYER_SLOTS);
  for (int q = 0; q < LAYER_SLOTS; q++) arrangeWas[q] = layers[q].arrange, parentWas[q] = layers[q].parent;
  int countWas = numOflayers;
  auto restore = [&] {
    for (int q = 0; q < LAYER_SLOTS; q++) layers[q].arrange = arrangeWas[q], layers[q].parent = parentWas[q];
    numOflayers = countWas;
  };
  auto move = [&] {
    // Members are lifted from the highest down, so each removal closes its gap without shifting
    // the positions of the members still to be lifted.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      int a = layers[*it].arrange;
      for (int q = 0; q < LAYER_SLOTS; q++)
        if (layers[q].arrange > a) layers[q].arrange--;
      numOflayers--;
      layers[*it].arrange = -33;
    }
    // The block goes just above position h. h is the anchor's position minus one when moving down,
    // the anchor's own position otherwise, and -1 when there is no live anchor.
    int h = g >= 0 && layers[g].arrange >= 0 ? layers[g].arrange - (down ? 1 : 0) : -1;
    for (int q = 0; q < LAYER_SLOTS; q++)
      if (layers[q].arrange > h) layers[q].arrange += k;
    numOflayers += k;
    for (int i = 0; i < k; i++) {
      _layer& m = layers[members[size_t(i)]];
      m.arrange = h + 1 + i;
      // A member whose parent is also in the block keeps that parent, so folders move together
      // with their contents.
      if (!member(m.parent)) m.parent = parent;
    }
  };
  // The move is first tried only to test it with stackSound, and the stack is then restored. The
  // real move runs after the undo snapshot has been taken.
  move();
  bool sound = stackSound(*this);
  restore();
  if (!sound) return;

  addLayerRecord({15, pos, parent});
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  move();
  lbundle.arr = members;
  clippingCorrect();
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  rebuildRenderData_split0();
  markLayersPanel();
  timelapse.needToMakeNow();
}

// ---------------------------------------------------------------------------------------------
// Opacity and blend mode

void _DOCUMENT::changeBundle_Params(int param, float value) {
  Crumb crumb("changeBundle_Params");
  if (!layers || std::isnan(value)) return;
  int mode = 0;
  if (param == 0) value = std::clamp(value, 0.0f, 1.0f);
  if (param == 1) {
    if (value < 0.0f || value >= float(BLEND_MODES)) return;
    // Truncation picks the mode: 3.7 gives mode 3 and 26.9 gives 26, while -0.5 or 27 return
    // before anything changes.
    mode = int(value);
  }
  lbundle.cnum();
  undoHistory.makelayersBundleParams(CTRLZ_BUNDLE_PARAMS, true);
  std::vector<int> slots;
  for (int32_t m : lbundle.arr) {
    if (!validSlot(*this, m)) continue;
    if (param == 0) layers[m].opacity = value;
    if (param == 1) layers[m].blendMode = mode;
    slots.push_back(m);
  }
  undoHistory.makelayersBundleParams(CTRLZ_BUNDLE_PARAMS, false);
  // Only the slots that were actually changed have their tiles refreshed.
  refreshMinMaxTilesForBundle(slots);
  addLayerRecord({30, param}, {value});
  markLayersPanel();
}

void _DOCUMENT::onChangeOpacityLive() {
  // Does nothing unless irf holds saved layer opacities.
  if (!layers || !irf || irf->savedLayerOpacities.empty()) return;
  float v = std::clamp(irf->layerOpacityValue.max, 0.0f, 1.0f);
  lbundle.cnum();
  // With several layers in the bundle, every valid one takes the value. Otherwise only CL's layer
  // changes, and the kind of refresh depends on that layer: a folder rebuilds the render data and
  // a default mask repaints the whole canvas.
  if (lbundle.arr.size() > 1) {
    std::vector<int> slots;
    for (int32_t m : lbundle.arr)
      if (validSlot(*this, m)) layers[m].opacity = v, slots.push_back(m);
    refreshMinMaxTilesForBundle(slots);
    return;
  }
  if (!validSlot(*this, CL)) return;
  _layer& c = layers[CL];
  c.opacity = v;
  if (c.folder) {
    rebuildRenderData_split0();
  } else if (c.mask && c.maskDefault) {
    refreshRect(0, 0, canvas.width, canvas.height);
  } else {
    refreshMinMaxTiles(CL);
  }
}
