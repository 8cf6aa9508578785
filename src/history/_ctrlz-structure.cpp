// Undo records of the layer structure: makers and replay.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "document/_DOCUMENT.h"
#include "history/_ctrlz.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_shaders.h"
#include "windows/_wnd.h"

namespace {

// Structure steps rebuild the layer stack, so a document whose layers are released has none.
_DOCUMENT* ownerOf(const _ctrlz& h) {
  _DOCUMENT* d = docOf(&h);
  return d && d->layers ? d : nullptr;
}

void markLayersPanel() {
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

void recordLayerOp(std::initializer_list<int> ints, std::initializer_list<float> floats = {}) {
  if (!script) return;
  script->iparams.assign(ints);
  script->fparams.assign(floats);
  script->addRecord(8);
}

void uploadCurrent(_DOCUMENT& d) {
  if (validSlot(&d, d.CL)) shad.copyLayerToTextures(&d.layers[d.CL], -1, 0, 0, 0);
}

// Moves every slot at position `from` or above up by n (n < 0: down).
void shiftFrom(_DOCUMENT& d, int from, int n) {
  // Each slot whose position is at or above `from` moves by n. For example, slots at positions 3,
  // 4 and 5 with shiftFrom(d, 4, 1) end at 3, 5 and 6, which leaves position 4 free. Slots out of
  // the stack (arrange -1) are untouched whenever `from` is zero or more.
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (d.layers[s].arrange >= from) d.layers[s].arrange += n;
}

// Place of every slot in the stack: position, parent and clipping flag per slot, then the
// current layer and the layer count.
constexpr size_t PLACE_INTS = size_t(LAYER_SLOTS) * 3 + 2;

// Appends PLACE_INTS ints: slot s uses offsets 3s to 3s+2, CL follows at 3*LAYER_SLOTS, then the
// layer count. Because it appends, a second call on the same vector puts the next set at offset
// PLACE_INTS; the swap replay relies on this.
void writePlaces(const _DOCUMENT& d, std::vector<int32_t>& out) {
  for (int s = 0; s < LAYER_SLOTS; s++) {
    out.push_back(d.layers[s].arrange);
    out.push_back(d.layers[s].parent);
    out.push_back(d.layers[s].clipping);
  }
  out.push_back(d.CL);
  out.push_back(d.numOflayers);
}

// Reads one set written by writePlaces starting at `at`. There is no size check here, so callers
// must make sure at + PLACE_INTS fits in `in`.
void readPlaces(_DOCUMENT& d, const std::vector<int32_t>& in, size_t at) {
  for (int s = 0; s < LAYER_SLOTS; s++) {
    d.layers[s].arrange = in[at + size_t(s) * 3];
    d.layers[s].parent = in[at + size_t(s) * 3 + 1];
    d.layers[s].clipping = uint8_t(in[at + size_t(s) * 3 + 2]);
  }
  d.CL = in[at + size_t(LAYER_SLOTS) * 3];
  d.numOflayers = in[at + size_t(LAYER_SLOTS) * 3 + 1];
}

// Eight values per slot, in the order writeStructure pushes them and readStructure reads them
// back.
constexpr int SNAP_FIELDS = 8;
constexpr size_t SNAP_INTS = size_t(LAYER_SLOTS) * SNAP_FIELDS;

// Appends SNAP_INTS ints, with flags widened to int32. Calling it twice on one vector gives the
// before snapshot at 0 and the after snapshot at SNAP_INTS; appendBundle then adds the bundle at
// 2*SNAP_INTS.
void writeStructure(const _DOCUMENT& d, std::vector<int32_t>& out) {
  for (int s = 0; s < LAYER_SLOTS; s++) {
    const _layer& l = d.layers[s];
    for (int32_t v : {l.arrange, l.parent, int32_t(l.folderOpen), int32_t(l.folder), int32_t(l.mask),
                      int32_t(l.visible), int32_t(l.clipping), l.deleted})
      out.push_back(v);
  }
}

// Mirror of writeStructure; the caller must make sure at + SNAP_INTS fits in `in`.
void readStructure(_DOCUMENT& d, const std::vector<int32_t>& in, size_t at) {
  for (int s = 0; s < LAYER_SLOTS; s++) {
    _layer& l = d.layers[s];
    const int32_t* v = in.data() + at + size_t(s) * SNAP_FIELDS;
    l.arrange = v[0];
    l.parent = v[1];
    l.folderOpen = uint8_t(v[2]);
    l.folder = uint8_t(v[3]);
    l.mask = uint8_t(v[4]);
    l.visible = uint8_t(v[5]);
    l.clipping = uint8_t(v[6]);
    l.deleted = v[7];
  }
}

// Six floats per slot: blend mode, locked, opacity, preserve-opacity, x offset and y offset, in
// that order.
constexpr int PARAM_FIELDS = 6;
constexpr size_t PARAM_FLOATS = size_t(LAYER_SLOTS) * PARAM_FIELDS;

void writeParams(const _DOCUMENT& d, std::vector<float>& out) {
  for (int s = 0; s < LAYER_SLOTS; s++) {
    const _layer& l = d.layers[s];
    out.push_back(float(l.blendMode));
    out.push_back(float(l.locked));
    out.push_back(l.opacity);
    out.push_back(float(l.preserveOpacity));
    out.push_back(float(l.xoffset));
    out.push_back(float(l.yoffset));
  }
}

// Calls cnum on the bundle before reading arr, then appends a count followed by the slots, which
// is the layout readBundle expects. An empty bundle writes a single 0, which readBundle turns into
// a reset.
void appendBundle(_DOCUMENT& d, std::vector<int32_t>& out) {
  d.lbundle.cnum();
  out.push_back(int32_t(d.lbundle.arr.size()));
  out.insert(out.end(), d.lbundle.arr.begin(), d.lbundle.arr.end());
}

// The bundle stored at `at` (a count, then the slots), when it is whole.
void readBundle(_DOCUMENT& d, const std::vector<int32_t>& in, size_t at) {
  // No ints left at `at`: the record holds no bundle part.
  if (at >= in.size()) {
    d.lbundle.reset();
    return;
  }
  int32_t n = in[at];
  // The count must be positive and must fit in what follows it. For example, with size 10 and at
  // 7, a count of 3 would need indices 8 to 10, but 3 > 10-7-1 = 2, so the bundle is reset.
  if (n <= 0 || size_t(n) > in.size() - at - 1) {
    d.lbundle.reset();
    return;
  }
  d.lbundle.arr.assign(in.begin() + ptrdiff_t(at) + 1, in.begin() + ptrdiff_t(at) + 1 + n);
  // The record keeps the bundle of one side only; on the other side it may name slots that are
  // not in the stack or leave the current layer out. Such a bundle becomes the current layer.
  for (int32_t s : d.lbundle.arr)
    if (!validSlot(&d, s) || d.layers[s].arrange < 0) {
      d.lbundle.reset();
      return;
    }
  // After sorting by position, the bottom member must be the current layer, or the bundle is
  // dropped.
  d.lbundle.sortByArrange();
  if (d.lbundle.arr.front() != d.CL) d.lbundle.reset();
}

// The stack changed under the composite: everything is composited again.
void restack(_DOCUMENT& d) {
  // Render data is rebuilt before refresh, so the refresh composites the new order.
  d.rebuildRenderData_split0();
  d.refresh();
  markLayersPanel();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Makers

namespace {

// Opens record num for kind: the history is trimmed first and the record counted in.
_ctrlzbuf* openRecord(_ctrlz& h, int kind) {
  // standart runs first. The record is null when there is no buffer or num lies outside
  // 0..CTRLZ_RECORDS-1, so a full history makes the caller record nothing. reset clears the old
  // payload before the type is set, and num++ makes this the record that newest finds.
  h.standart();
  if (!h.buf || h.num < 0 || h.num >= CTRLZ_RECORDS) return nullptr;
  _ctrlzbuf& b = h.buf[h.num];
  b.reset();
  b.type = kind;
  h.num++;
  return &b;
}

// Used by the after halves to finish the record their before half opened. If a record of another
// kind came in between, the type does not match, the result is null, and the after half does
// nothing.
_ctrlzbuf* newest(_ctrlz& h, int kind) {
  if (!h.buf || h.num < 1 || h.num > CTRLZ_RECORDS) return nullptr;
  _ctrlzbuf& b = h.buf[h.num - 1];
  return b.type == kind ? &b : nullptr;
}

}  // namespace

// Runs while d->CL is still the old slot: par1 keeps the slot left and par3 the slot entered.
// Replay hands one or the other to the document's changeLayer.
void _ctrlz::changeLayer(int newSlot) {
  Crumb trail("ctrlz changeLayer");
  _DOCUMENT* d = ownerOf(*this);
  if (!validSlot(d, newSlot)) return;
  _ctrlzbuf* b = openRecord(*this, CTRLZ_CHANGE_LAYER);
  if (!b) return;
  b->par1 = d->CL;
  b->par3 = newSlot;
  b->par7 = 0;
  // The script is given the new layer's stack position, not its slot number.
  recordLayerOp({2, d->layers[newSlot].arrange});
  markLayersPanel();
  d->timelapse.needToMakeNow();
}

namespace {

// The thumbnail of a slot without sending its pixels to the shader engine.
void refreshThumbnail(_layer& l) {
  // Saves the upload flag and puts it back, so a caller that had uploads off keeps them off.
  bool was = shad.layerUploadsOn;
  shad.layerUploadsOn = false;
  l.makePreviewTexture();
  shad.layerUploadsOn = was;
}

}  // namespace

// Stores the start offsets in par1/par2. par3 holds CTRLZ_OPEN_MOVE until moveLayerAfter writes
// the end offsets there.
void _ctrlz::moveLayerBefore(int x, int y) {
  Crumb trail("moveLayerBefore");
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !validSlot(d, d->CL)) return;
  _layer& c = d->layers[d->CL];
  int m = d->findId(c.arrange + 1);
  // A chained mask directly above a layer that is not itself a mask moves with it; par5 = 1 tells
  // moveLayerAfter and replay to move and redraw that mask as well.
  bool linkedMask = !c.mask && m >= 0 && d->layers[m].mask && d->layers[m].chained;
  _ctrlzbuf* b = openRecord(*this, CTRLZ_MOVE_LAYER);
  if (!b) return;
  b->par1 = x;
  b->par2 = y;
  b->par3 = CTRLZ_OPEN_MOVE;
  b->par4 = 0;
  b->par5 = linkedMask ? 1 : 0;
  refreshThumbnail(c);
  markLayersPanel();
}

// Only finishes the newest MOVE_LAYER record and only while it is still open, so a second call or
// an unrelated newest record changes nothing.
void _ctrlz::moveLayerAfter(int x, int y) {
  Crumb trail("moveLayerAfter");
  _DOCUMENT* d = ownerOf(*this);
  _ctrlzbuf* b = newest(*this, CTRLZ_MOVE_LAYER);
  if (!d || !b || b->par3 != CTRLZ_OPEN_MOVE || !validSlot(d, d->CL)) return;
  b->par3 = x;
  b->par4 = y;
  _layer& c = d->layers[d->CL];
  refreshThumbnail(c);
  int m = d->findId(c.arrange + 1);
  if (b->par5 == 1 && m >= 0 && d->layers[m].mask) refreshThumbnail(d->layers[m]);
  // A folder's members sit directly below it. The walk goes down from arrange-1 and stops at the
  // first layer outside the folder.
  if (c.folder)
    for (int p = c.arrange - 1; p >= 0; p--) {
      int s = d->findId(p);
      if (s < 0 || !d->layerInFolder(s, d->CL)) break;
      refreshThumbnail(d->layers[s]);
    }
  // The script gets the delta: a start of (10,20) and an end of (15,18) give 13, 5, -2.
  recordLayerOp({13, b->par3 - b->par1, b->par4 - b->par2});
  markLayersPanel();
}

// Copies the bundle slots and takes the start position from moveX/moveY: x goes in par3 and y in
// par1. The end fields par4/par2 hold the start until moveLayerBundleAfter overwrites them.
void _ctrlz::moveLayerBundleBefore() {
  Crumb trail("moveLayerBundleBefore");
  _DOCUMENT* d = ownerOf(*this);
  if (!d) return;
  d->lbundle.cnum();
  std::vector<int32_t> slots = d->lbundle.arr;
  int x = int(d->moveX), y = int(d->moveY);
  _ctrlzbuf* b = openRecord(*this, CTRLZ_MOVE_BUNDLE);
  if (!b) return;
  b->tileList = std::move(slots);
  b->count = int32_t(b->tileList.size());
  b->par3 = x;
  b->par1 = y;
  b->par4 = x;  // until the move ends
  b->par2 = y;
}

// The current layer's offsets stand for the end position of the whole bundle. Each call overwrites
// the end, since nothing marks the record as finished.
void _ctrlz::moveLayerBundleAfter() {
  Crumb trail("moveLayerBundleAfter");
  _DOCUMENT* d = ownerOf(*this);
  _ctrlzbuf* b = newest(*this, CTRLZ_MOVE_BUNDLE);
  if (!d || !b || !validSlot(d, d->CL)) return;
  b->par4 = int32_t(d->layers[d->CL].xoffset);
  b->par2 = int32_t(d->layers[d->CL].yoffset);
  for (int32_t s : b->tileList)
    if (validSlot(d, s) && s != d->CL) refreshThumbnail(d->layers[s]);
  // The current layer's thumbnail is made with uploads left as they are, unlike the other members.
  d->layers[d->CL].makePreviewTexture();
  recordLayerOp({16, b->par3, b->par1, b->par4, b->par2});
  markLayersPanel();
}

// Captures the bundle before the flip so replay can mirror the same layers. par1 starts at 0, so
// replay keeps the restored bundle afterwards.
void _ctrlz::flip(bool horizontal) {
  Crumb trail("flip");
  _DOCUMENT* d = ownerOf(*this);
  if (!d) return;
  std::vector<int32_t> bundle;
  appendBundle(*d, bundle);
  _ctrlzbuf* b = openRecord(*this, CTRLZ_FLIP_BUNDLE);
  if (!b) return;
  b->par3 = horizontal ? 1 : 0;
  b->par1 = 0;
  b->ints = std::move(bundle);
}

// at(p) gives the slot at stack position p, or -3 outside 0..numOflayers-1. The full places before
// the move go into ints. The swap replay reads only ints; the par fields keep the computed range
// and parents.
void _ctrlz::swapLayers(int F, int T, int moved) {
  Crumb trail("swapLayers");
  _DOCUMENT* d = ownerOf(*this);
  if (!d) return;
  auto at = [d](int p) { return p >= 0 && p < d->numOflayers ? d->findId(p) : -3; };
  int cur = validSlot(d, d->CL) ? d->CL : -3;
  int curParent = cur >= 0 ? d->layers[cur].parent : -1;
  std::vector<int32_t> places;
  writePlaces(*d, places);
  _ctrlzbuf* b = openRecord(*this, CTRLZ_SWAP_LAYERS);
  if (!b) return;
  b->ints = std::move(places);
  // An equal source and target still opens a record, with the places kept as they are.
  if (F == T) {
    b->par3 = b->par1 = T;
    b->par4 = b->par2 = 0;
    b->par7 = curParent;
    markLayersPanel();
    return;
  }
  int t = at(T);
  // Moving to a lower position onto a closed folder: T drops by the folder's member count. For
  // example, a closed folder at 5 holding 2 layers makes T equal 3.
  if (T < F && t >= 0 && t != moved && d->layers[t].folder && !d->layers[t].folderOpen)
    T -= d->numLayersInFolder(t);
  b->par3 = F;
  b->par1 = T;
  b->par4 = b->par2 = 0;
  int f = at(F);
  b->par5 = f >= 0 ? d->layers[f].parent : -1;
  // For a folder, i counts its contiguous members below it. Example: a folder at F=6 with members
  // at 5 and 4 gives i=2; moving up to T=9 stores 4..9, moving down to T=2 stores 6..4. par4/par2
  // keep the raw F and T.
  if (f >= 0 && d->layers[f].folder && F != 0) {
    int i = 0;
    for (int p = F - 1; p >= 0; p--) {
      int s = at(p);
      if (s < 0 || !d->layerInFolder(s, f)) break;
      i++;
    }
    if (T > F) {
      b->par3 = F - i;
      b->par1 = T;
    } else {
      b->par3 = F;
      b->par1 = T + i;
    }
    b->par4 = F;
    b->par2 = T;
  }
  b->par7 = curParent;
  int lt = at(T);
  // par8 is the parent the moved layer would take. It is -1 when the current layer is a folder or
  // there is no target. Otherwise it is the target's parent, replaced by the parent of the layer
  // below when moving down and the two differ, and then by an open folder at the landing edge.
  if (cur >= 0 && d->layers[cur].folder) {
    b->par8 = -1;
  } else if (lt < 0) {
    b->par8 = -1;
  } else {
    b->par8 = d->layers[lt].parent;
    int lb = at(T - 1);
    if (T < F && lb >= 0 && d->layers[lb].parent != b->par8) b->par8 = d->layers[lb].parent;
    int E = T > F ? at(T + 1) : lt;
    if (E >= 0 && d->layers[E].folder && d->layers[E].folderOpen) b->par8 = E;
  }
  // No target position, or nothing under it, gives no parent.
  if (T < 0 || at(T - 1) < 0) b->par8 = -1;
  markLayersPanel();
}

// Runs before the delete. It records the slot, position and parent so undo can put the layer back
// exactly where it was.
void _ctrlz::deleteLayer() {
  Crumb trail("ctrlz deleteLayer");
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !validSlot(d, d->CL)) return;
  const _layer& c = d->layers[d->CL];
  int slot = d->CL, pos = c.arrange, parent = c.parent;
  int m = d->findId(pos + 1);
  _ctrlzbuf* b = openRecord(*this, CTRLZ_DELETE_LAYER);
  if (!b) return;
  b->par3 = slot;
  b->par1 = pos;
  b->par7 = parent;
  // A mask directly above a non-mask layer goes with it. Its slot and position are stored, and
  // par5 = 33 makes undo restore it too.
  if (m >= 0 && d->layers[m].mask && !c.mask) {
    b->par4 = m;
    b->par2 = pos + 1;
    b->par5 = 33;
  }
  markLayersPanel();
}

// Only the current slot is known yet. par3 = -1 makes replay's validSlot check skip the record if
// newLayer_after never fills it.
void _ctrlz::newLayer_before() {
  Crumb trail("newLayer_before");
  _DOCUMENT* d = ownerOf(*this);
  if (!d) return;
  int cur = d->CL;
  _ctrlzbuf* b = openRecord(*this, CTRLZ_NEW_LAYER);
  if (!b) return;
  b->par8 = cur;
  b->par3 = -1;  // no slot until the layer exists
}

void _ctrlz::newLayer_after(bool chained) {
  Crumb trail("newLayer_after");
  _DOCUMENT* d = ownerOf(*this);
  _ctrlzbuf* b = newest(*this, CTRLZ_NEW_LAYER);
  if (!d || !b) return;
  // The current layer did not change, so no layer was made. The record is cleared and num and top
  // step back, which leaves no empty step to undo or redo.
  if (!validSlot(d, d->CL) || d->CL == b->par8) {
    // the layer was not made: the record must not take another slot out of the stack on undo
    b->reset();
    num--;
    top = num;
    return;
  }
  const _layer& n = d->layers[d->CL];
  b->par3 = d->CL;
  b->par1 = n.arrange;
  b->par4 = n.folder;
  b->par2 = n.parent;
  b->par6 = n.mask;
  b->par7 = 0;
  // Clip flags are captured before clippingCorrect changes them; undo writes them back through
  // clippingExclude.
  b->par5 = chained ? 44 : 0;
  clippingAdd();
  d->clippingCorrect();
  markLayersPanel();
}

// Builds the list in stack order: the members from the bottom up, then the folder, then its mask
// if layerHaveMask finds one. Undo places list[j] at low + j. Example: members at 3 and 4, the
// folder at 5 and a mask at 6 give low 3 and the list [s3, s4, F, M].
void _ctrlz::deleteFolder() {
  Crumb trail("ctrlz deleteFolder");
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !validSlot(d, d->CL) || !d->layers[d->CL].folder) return;
  int F = d->CL;
  std::vector<int32_t> list;
  int low = d->layers[F].arrange;
  for (int p = 0; p < d->numOflayers; p++) {
    int s = d->findId(p);
    if (s >= 0 && d->layers[s].deleted == 0 && d->layerInFolder(s, F)) {
      list.push_back(s);
      low = std::min(low, p);
    }
  }
  list.push_back(F);
  int m = d->layerHaveMask(F);
  if (m >= 0) list.push_back(m);
  _ctrlzbuf* b = openRecord(*this, CTRLZ_DELETE_FOLDER);
  if (!b) return;
  // The slot list is kept as raw int32 bytes in extra, and par1 holds its length.
  b->extra.resize(list.size() * sizeof(int32_t));
  std::memcpy(b->extra.data(), list.data(), b->extra.size());
  b->par1 = int32_t(list.size());
  b->par3 = low;
  b->par5 = m >= 0 ? 33 : 0;
  markLayersPanel();
}

void _ctrlz::changeLayerOpacity(float v) {
  Crumb trail("changeLayerOpacity");
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !validSlot(d, d->CL)) return;
  float old = d->layers[d->CL].opacity;
  _ctrlzbuf* b = openRecord(*this, CTRLZ_OPACITY);
  if (!b) return;
  // Thousandths as a fallback, so 0.3337 becomes 333. Replay uses the two floats whenever both are
  // present.
  b->par3 = int32_t(old * 1000);
  b->par1 = int32_t(v * 1000);
  // the exact values too, so that undo gives back 0.3337 and not 0.333
  b->floats = {old, v};
  recordLayerOp({8}, {v});
}

void _ctrlz::foldClose(int slot) {
  Crumb trail("foldClose");
  _DOCUMENT* d = ownerOf(*this);
  if (!d) return;
  // A negative slot means the current layer.
  if (slot < 0) slot = d->CL;
  if (!validSlot(d, slot)) return;
  // The open state as it is at this call. Replay writes it back on undo and writes its opposite on
  // redo.
  int open = d->layers[slot].folderOpen;
  _ctrlzbuf* b = openRecord(*this, CTRLZ_FOLDER_OPEN);
  if (!b) return;
  b->par3 = open;
  b->par4 = slot;
  recordLayerOp({6});
}

void _ctrlz::changeBlmode(int mode) {
  Crumb trail("changeBlmode");
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !validSlot(d, d->CL)) return;
  int old = d->layers[d->CL].blendMode;
  _ctrlzbuf* b = openRecord(*this, CTRLZ_BLEND_MODE);
  if (!b) return;
  b->par3 = old;
  b->par1 = mode;
  recordLayerOp({9, mode});
}

void _ctrlz::clippingOnOff() {
  Crumb trail("clippingOnOff");
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !validSlot(d, d->CL)) return;
  // The flag as read at this call, together with the slot. Replay writes its opposite on undo and
  // the flag itself on redo.
  int flag = d->layers[d->CL].clipping;
  _ctrlzbuf* b = openRecord(*this, CTRLZ_CLIPPING);
  if (!b) return;
  b->par3 = flag;
  b->par4 = d->CL;
  markLayersPanel();
}

// Writes one flag per slot into the newest record, whatever its kind. Nothing happens on an empty
// history.
void _ctrlz::clippingAdd() {
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !buf || num < 1 || num > CTRLZ_RECORDS) return;
  std::vector<uint8_t>& f = buf[num - 1].clipFlags;
  f.resize(LAYER_SLOTS);
  for (int s = 0; s < LAYER_SLOTS; s++) f[size_t(s)] = d->layers[s].clipping;
}

void _ctrlz::clippingExclude(int r) {
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !buf || r < 0 || r >= CTRLZ_RECORDS) return;
  const std::vector<uint8_t>& f = buf[r].clipFlags;
  // Only a full set written by clippingAdd is applied; records without one leave clipping alone.
  if (f.size() != size_t(LAYER_SLOTS)) return;
  for (int s = 0; s < LAYER_SLOTS; s++) d->layers[s].clipping = f[size_t(s)];
}

// The before call snapshots the structure, CL and the layer count. The after call appends the
// after snapshot and the bundle, giving [before][after][count, slots].
void _ctrlz::makelayersBundleBuf(int kind, bool before) {
  Crumb trail("makelayersBundleBuf");
  _DOCUMENT* d = ownerOf(*this);
  if (!d) return;
  if (before) {
    int cur = d->CL, count = d->numOflayers;
    std::vector<int32_t> snap;
    snap.reserve(SNAP_INTS * 2 + 2 + size_t(LAYER_SLOTS));
    writeStructure(*d, snap);
    _ctrlzbuf* b = openRecord(*this, kind);
    if (!b) return;
    b->par3 = cur;
    b->par4 = count;
    b->par5 = b->par7 = 0;
    b->ints = std::move(snap);
  } else {
    _ctrlzbuf* b = newest(*this, kind);
    // The after half runs only on a record holding just its before snapshot, so a repeated after
    // call appends nothing.
    if (!b || b->ints.size() != SNAP_INTS) return;
    b->par1 = d->CL;
    b->par2 = d->numOflayers;
    b->par5 = b->par7 = 0;
    writeStructure(*d, b->ints);
    appendBundle(*d, b->ints);
  }
  uploadCurrent(*d);
}

// Same two halves as makelayersBundleBuf, using the per-slot floats. The after bundle goes into
// ints, where replay reads it from offset 0.
void _ctrlz::makelayersBundleParams(int kind, bool before) {
  Crumb trail("makelayersBundleParams");
  _DOCUMENT* d = ownerOf(*this);
  if (!d) return;
  if (before) {
    int cur = d->CL, count = d->numOflayers;
    std::vector<float> snap;
    snap.reserve(PARAM_FLOATS * 2);
    writeParams(*d, snap);
    _ctrlzbuf* b = openRecord(*this, kind);
    if (!b) return;
    b->par3 = cur;
    b->par4 = count;
    b->par5 = 0;
    b->floats = std::move(snap);
  } else {
    _ctrlzbuf* b = newest(*this, kind);
    // Only a record holding just the before half is completed, once.
    if (!b || b->floats.size() != PARAM_FLOATS) return;
    b->par1 = d->CL;
    b->par2 = d->numOflayers;
    b->par5 = 0;
    writeParams(*d, b->floats);
    appendBundle(*d, b->ints);
  }
}

// ---------------------------------------------------------------------------------------------
// Replay

void _ctrlz::restoreStructure(int r, bool undo) {
  // Replays one structure record. With undo true it applies the before side; with undo false it
  // applies the after side.
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !buf || r < 0 || r >= CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[r];
  switch (b.type) {
    case CTRLZ_CHANGE_LAYER:
      d->changeLayer(undo ? b.par1 : b.par3);
      break;

    case CTRLZ_SWAP_LAYERS: {
      // The places of every slot before and after are kept, so that a move through closed
      // folders and masks comes back exactly; the after state is taken on the first undo.
      if (b.ints.size() < PLACE_INTS) break;
      if (undo) {
        if (b.ints.size() == PLACE_INTS) writePlaces(*d, b.ints);
        readPlaces(*d, b.ints, 0);
      } else if (b.ints.size() == PLACE_INTS * 2) {
        readPlaces(*d, b.ints, PLACE_INTS);
      } else {
        break;
      }
      // The current layer's mask takes its layer's parent, so the two stay together.
      int m = d->layerHaveMask(d->CL);
      if (m >= 0 && validSlot(d, d->CL)) d->layers[m].parent = d->layers[d->CL].parent;
      d->lbundle.reset();
      d->clippingCorrect();
      restack(*d);
      uploadCurrent(*d);
      break;
    }

    case CTRLZ_DELETE_LAYER: {
      d->lbundle.reset();
      if (!validSlot(d, b.par3)) break;
      // Redo deletes through the document, with the recorded slot made current.
      if (!undo) {
        d->CL = b.par3;
        d->deleteLayer();
        d->clippingCorrect();
      } else {
        _layer& l = d->layers[b.par3];
        // Undo opens the recorded position and puts the layer back. Example: a layer at 4 with its
        // mask at 5. shiftFrom(4,1) frees 4, then shiftFrom(5,1) frees 5 for the mask, and the
        // layer just put at 4 is not moved.
        shiftFrom(*d, b.par1, 1);
        l.arrange = b.par1;
        l.deleted = 0;
        l.parent = b.par7;
        d->numOflayers++;
        if (b.par5 == 33 && validSlot(d, b.par4)) {
          _layer& m = d->layers[b.par4];
          shiftFrom(*d, b.par2, 1);
          m.arrange = b.par2;
          m.deleted = 0;
          m.parent = b.par7;
          d->numOflayers++;
        }
        d->CL = b.par3;
        // Clip flags come back only if this record carries a full set.
        clippingExclude(r);
        d->lbundle.reset();
        restack(*d);
      }
      uploadCurrent(*d);
      break;
    }

    case CTRLZ_NEW_LAYER: {
      d->lbundle.reset();
      if (!validSlot(d, b.par3)) break;
      _layer& l = d->layers[b.par3];
      // Redo puts the layer back at its position, with its folder, parent and mask flags.
      if (!undo) {
        shiftFrom(*d, b.par1, 1);
        d->numOflayers++;
        l.arrange = b.par1;
        l.deleted = 0;
        d->CL = b.par3;
        l.folder = uint8_t(b.par4);
        l.parent = b.par2;
        l.mask = uint8_t(b.par6);
      } else {
        // Undo takes the slot out of the stack, closes the gap above it and makes the layer
        // current before the new one was made.
        int pos = l.arrange;
        l.arrange = -1;
        l.deleted = 1;
        shiftFrom(*d, pos + 1, -1);
        d->numOflayers--;
        if (validSlot(d, b.par8)) d->CL = b.par8;
        clippingExclude(r);
        d->reflayCorrect();
      }
      d->lbundle.reset();
      d->clippingCorrect();
      restack(*d);
      uploadCurrent(*d);
      break;
    }

    case CTRLZ_DELETE_FOLDER: {
      d->lbundle.reset();
      // n is the smaller of par1, with negatives treated as 0, and the number of int32 values
      // extra really holds.
      size_t n = std::min(size_t(std::max(b.par1, 0)), b.extra.size() / sizeof(int32_t));
      if (n == 0) break;
      std::vector<int32_t> list(n);
      std::memcpy(list.data(), b.extra.data(), n * sizeof(int32_t));
      // The folder sits last, or next to last when par5 = 33 says a mask follows it.
      int folder = list[b.par5 == 33 && n >= 2 ? n - 2 : n - 1];
      if (!validSlot(d, folder)) break;
      if (!undo) {
        d->CL = folder;
        d->deleteFolder();
        d->clippingCorrect();
      } else {
        // Opens n positions at the lowest recorded position, then places the list in order,
        // skipping slots that are no longer valid.
        shiftFrom(*d, b.par3, int(n));
        for (size_t j = 0; j < n; j++) {
          if (!validSlot(d, list[j])) continue;
          d->layers[list[j]].arrange = b.par3 + int32_t(j);
          d->layers[list[j]].deleted = 0;
        }
        d->numOflayers += int(n);
        d->CL = folder;
        clippingExclude(r);
        d->lbundle.reset();
        restack(*d);
      }
      uploadCurrent(*d);
      break;
    }

    case CTRLZ_OPACITY: {
      if (!validSlot(d, d->CL)) break;
      _layer& l = d->layers[d->CL];
      // The exact floats are used when both are stored; otherwise the thousandths divided by 1000.
      if (b.floats.size() == 2)
        l.opacity = undo ? b.floats[0] : b.floats[1];
      else
        l.opacity = float(undo ? b.par3 : b.par1) / 1000.0f;
      markLayersPanel();  // its opacity slider shows the restored value
      d->refresh();
      // A folder's opacity reaches its members through the render data, which is rebuilt.
      if (l.folder) d->rebuildRenderData_split0();
      break;
    }

    case CTRLZ_FOLDER_OPEN: {
      // Falls back to the current layer when the stored slot is not valid.
      int s = validSlot(d, b.par4) ? b.par4 : d->CL;
      if (!validSlot(d, s)) break;
      d->layers[s].folderOpen = undo ? uint8_t(b.par3 != 0) : uint8_t(b.par3 == 0);
      markLayersPanel();
      break;
    }

    case CTRLZ_BLEND_MODE:
      if (!validSlot(d, d->CL)) break;
      // Stored modes are clamped to 0..26 before use.
      d->layers[d->CL].blendMode = std::clamp(undo ? b.par3 : b.par1, 0, 26);
      d->setPutsMinmaxtile(d->CL);
      d->needRedraw.exchange(1);
      break;

    case CTRLZ_CLIPPING: {
      int s = validSlot(d, b.par4) ? b.par4 : d->CL;
      if (!validSlot(d, s)) break;
      uint8_t on = b.par3 != 0;
      d->layers[s].clipping = undo ? uint8_t(!on) : on;
      // The composite cache is freed before the rebuild, so a new clipping state is not composited
      // from old results.
      d->freeCompositeCache();
      d->rebuildRenderData_split0();
      d->refresh();
      break;
    }

    case CTRLZ_MOVE_LAYER: {
      if (!validSlot(d, d->CL)) break;
      // a move still open has no end to redo
      if (!undo && b.par3 == CTRLZ_OPEN_MOVE) break;
      _layer& c = d->layers[d->CL];
      int64_t x = undo ? b.par1 : b.par3, y = undo ? b.par2 : b.par4;
      // The offset is applied as a delta to folder members and the linked mask, so they keep their
      // place relative to the layer. Example: the layer at (15,18) undone to (10,20) moves the
      // others by (-5,+2).
      int64_t dx = x - c.xoffset, dy = y - c.yoffset;
      if (c.folder) {
        for (int p = c.arrange - 1; p >= 0; p--) {
          int s = d->findId(p);
          if (s < 0 || !d->layerInFolder(s, d->CL)) break;
          _layer& l = d->layers[s];
          l.xoffset += dx;
          l.yoffset += dy;
          refreshThumbnail(l);
          l.calculateOpt();
        }
        d->rebuildRenderData_split0();
      }
      int m = d->findId(c.arrange + 1);
      if (b.par5 == 1 && m >= 0 && d->layers[m].mask) {
        d->layers[m].xoffset += dx;
        d->layers[m].yoffset += dy;
        d->layers[m].calculateOpt();
        refreshThumbnail(d->layers[m]);
      }
      c.xoffset = x;
      c.yoffset = y;
      c.calculateOpt();
      d->refresh();
      uploadCurrent(*d);
      break;
    }

    case CTRLZ_MOVE_BUNDLE: {
      std::vector<int32_t> slots;
      for (int32_t s : b.tileList)
        if (validSlot(d, s) && d->layers[s].arrange >= 0) slots.push_back(s);
      if (slots.empty()) break;
      d->lbundle.arr = slots;
      d->lbundle.sortByArrange();
      // the record's bottom member was current when the move began
      if (d->lbundle.arr.front() != d->CL) d->CL = d->lbundle.arr.front();
      // Undo moves the bundle to the start (par3, par1); redo moves it to the end (par4, par2).
      d->lbundle.undoLayersMove(undo ? b.par3 : b.par4, undo ? b.par1 : b.par2);
      uploadCurrent(*d);
      break;
    }

    case CTRLZ_FLIP_BUNDLE: {
      d->lbundle.reset();
      // A stored bundle that is incomplete, or whose bottom member is not current, is reset.
      readBundle(*d, b.ints, 0);
      // a flip is its own inverse: undo and redo mirror the same layers again
      d->Flip(b.par3 == 1, false);
      if (b.par1 == 1) d->lbundle.reset();
      break;
    }

    default:
      break;
  }
}

void _ctrlz::removeLayersBundleBuf(int r, bool undo) {
  Crumb trail("removeLayersBundleBuf");
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !buf || r < 0 || r >= CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[r];
  // an unfinished record (no after snapshot) is not replayed
  if (b.ints.size() < SNAP_INTS * 2) return;
  int countBefore = d->numOflayers;
  // The structure and layer count come from the before side on undo and from the after side on
  // redo. CL changes only when the stored slot is valid.
  readStructure(*d, b.ints, undo ? 0 : SNAP_INTS);
  d->numOflayers = undo ? b.par4 : b.par2;
  int cur = undo ? b.par3 : b.par1;
  if (validSlot(d, cur)) d->CL = cur;
  // par5 values of -44 and -23 skip the stored bundle. par7 = 33, or a redo that leaves fewer
  // layers than before, drops the bundle as well.
  if (b.par5 == -44 || b.par5 == -23)
    d->lbundle.reset();
  else
    readBundle(*d, b.ints, SNAP_INTS * 2);
  if (b.par7 == 33 || (!undo && d->numOflayers < countBefore)) d->lbundle.reset();
  d->clippingCorrect();
  restack(*d);
  uploadCurrent(*d);
}

void _ctrlz::removeLayersBundleParams(int r, bool undo) {
  Crumb trail("removeLayersBundleParams");
  _DOCUMENT* d = ownerOf(*this);
  if (!d || !buf || r < 0 || r >= CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[r];
  // Needs both halves of the parameters.
  if (b.floats.size() != PARAM_FLOATS * 2) return;
  int cur = undo ? b.par3 : b.par1;
  if (validSlot(d, cur)) d->CL = cur;
  const float* v = b.floats.data() + (undo ? 0 : PARAM_FLOATS);
  bool moved = false;
  for (int s = 0; s < LAYER_SLOTS; s++) {
    _layer& l = d->layers[s];
    const float* p = v + size_t(s) * PARAM_FIELDS;
    // The blend mode is clamped to 0..26. Locked and preserve-opacity are true for any nonzero
    // float.
    l.blendMode = std::clamp(int(p[0]), 0, 26);
    l.locked = p[1] != 0;
    l.opacity = p[2];
    l.preserveOpacity = p[3] != 0;
    int64_t x = int64_t(p[4]), y = int64_t(p[5]);
    if (x != l.xoffset || y != l.yoffset) moved = true;
    l.xoffset = x;
    l.yoffset = y;
  }
  readBundle(*d, b.ints, 0);
  d->clippingCorrect();
  // Any offset change triggers a full refresh. Otherwise only the min/max tiles of the bundle
  // slots are refreshed.
  if (moved) {
    d->refresh();
  } else {
    std::vector<int> slots(d->lbundle.arr.begin(), d->lbundle.arr.end());
    d->refreshMinMaxTilesForBundle(slots);
  }
  markLayersPanel();
  if (wnd) wnd[WND_NAVIGATOR].redraw = 1;
  uploadCurrent(*d);
}
