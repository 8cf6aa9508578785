// Copies of layers, folders and the selected layers, and grouping into a folder and out of it.
//
// Every copy is made in memory before the stack changes: a copy that does not fit leaves the
// document as it was, with no undo step and no action record.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "document/_DOCUMENT.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "windows/_wnd.h"

namespace {

// Countdown for forced copy failures: while it is positive, each tile allocation lowers it by one,
// and the allocation that lowers it from 1 to 0 throws.
std::atomic<int> failTileCopyAt{0};

void markLayersPanel() {
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

uint8_t* newTile() {
  int n = failTileCopyAt.load();
  // With the count at 3, the first two calls return tiles and the third throws; after that the
  // count stays at 0 and no call throws.
  if (n > 0 && failTileCopyAt.fetch_sub(1) == 1) throw std::bad_alloc();
  return tileBufferNew(true);
}

// Tiles for a new layer, owned here until they are handed over.
class TileCopies {
 public:
  // Move-only because each instance owns tile buffers, which a copy would free twice.
  TileCopies() = default;
  TileCopies(const TileCopies&) = delete;
  TileCopies& operator=(const TileCopies&) = delete;
  TileCopies(TileCopies&& o) noexcept : tiles_(std::move(o.tiles_)) {}
  // Frees whatever was not handed over by install, including the partial result of a copy that
  // threw.
  ~TileCopies() {
    for (auto& t : tiles_) tileBufferFree(t.second.data);
  }

  // Every tile of src byte for byte, with its full flag. Throws std::bad_alloc.
  void copyAll(const _layer& src) {
    // A layer without a tile store gives an empty copy.
    if (!src.tiles) return;
    for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
      // Whole missing rows are skipped, so the cost follows the painted area.
      if (!src.tiles.rowExists(ty)) continue;
      for (int tx = 0; tx < TILES_PER_SIDE; tx++) {
        const _tile* t = src.tiles.peek(ty * TILES_PER_SIDE + tx);
        // Only tiles that hold data are copied, so absent tiles stay absent in the copy.
        if (!t || !t->data) continue;
        uint8_t* c = newTile();
        std::memcpy(c, t->data, TILE_BYTES);
        // Tile index is row-major over the tile grid, ty * TILES_PER_SIDE + tx.
        tiles_.push_back({ty * TILES_PER_SIDE + tx, _tile{t->full, c}});
      }
    }
  }

  // The selected part of src's pixels on the canvas: alpha scaled by the selection byte.
  void copySelected(const _DOCUMENT& d, const _layer& src) {
    // The scanned tiles start at the tile holding canvas (0, 0), which lies at the layer's offset.
    // They span the canvas size in tiles plus one, to cover partial tiles at both ends, and are
    // clamped to the grid.
    const int w = d.canvas.docWidth, h = d.canvas.docHeight;
    const int64_t cx0 = src.xoffset / TILE_SIZE, cy0 = src.yoffset / TILE_SIZE;
    const int64_t cx1 = std::min<int64_t>(cx0 + w / TILE_SIZE + 1, TILES_PER_SIDE - 1);
    const int64_t cy1 = std::min<int64_t>(cy0 + h / TILE_SIZE + 1, TILES_PER_SIDE - 1);
    // The start is clamped to 0 because a negative offset gives a negative first tile.
    for (int64_t ty = std::max<int64_t>(cy0, 0); ty <= cy1; ty++)
      for (int64_t tx = std::max<int64_t>(cx0, 0); tx <= cx1; tx++) {
        const int idx = int(ty * TILES_PER_SIDE + tx);
        const uint8_t* s = src.tiles.dataAt(idx);
        // Tiles the source lacks are not created in the copy.
        if (!s) continue;
        uint8_t* c = newTile();
        // Stored right after allocation so that, if a later tile throws, the destructor frees this
        // one too. The full flag is 0 because only part of the tile may be copied.
        tiles_.push_back({idx, _tile{0, c}});
        for (int py = 0; py < TILE_SIZE; py++) {
          // Tile-space to canvas: subtract the layer offset. Rows off the canvas have no selection
          // byte and are left unwritten.
          const int64_t y = ty * TILE_SIZE + py - src.yoffset;
          if (y < 0 || y >= h) continue;
          for (int px = 0; px < TILE_SIZE; px++) {
            const int64_t x = tx * TILE_SIZE + px - src.xoffset;
            if (x < 0 || x >= w) continue;
            // The selection holds one byte per canvas pixel, stored row by row with stride w.
            const uint8_t sel = d.mdat[size_t(y) * size_t(w) + size_t(x)];
            if (!sel) continue;
            const size_t o = size_t(py * TILE_SIZE + px) * 4;
            // Colour is copied as it is, and alpha is scaled by the selection. For example,
            // selection 128 and alpha 200 give 128/255 × 200 ≈ 100.4, stored as 100.
            const float f = float(sel * (1.0 / 255));
            c[o] = s[o], c[o + 1] = s[o + 1], c[o + 2] = s[o + 2];
            c[o + 3] = uint8_t(f * float(s[o + 3]));
          }
        }
      }
  }

  // Hands the tiles to dst, whose own tiles are dropped first.
  void install(_layer& dst) {
    // The destination's own tiles go before the copies are put in their places.
    dst.freeAllTiles();
    dst.tiles.allocate();
    for (auto& [idx, t] : tiles_) {
      _tile& e = dst.tiles[idx];
      e = t;
      // The tile now belongs to dst, so this list no longer holds its buffer.
      t.data = nullptr;
      // Each tile is passed to deleteTileIfEmpty and optSetFull, so a tile the selection left
      // without paint need not stay.
      dst.deleteTileIfEmpty(idx);
      dst.optSetFull(idx);
    }
    tiles_.clear();
    // The cached pixel rectangle is marked stale, and the tile bounds are recomputed from the
    // installed tiles.
    dst.pixRectValid = 0;
    dst.calculateMinmaxtileAll();
  }

 private:
  // Pairs of grid index and tile; the data pointers are owned until install.
  std::vector<std::pair<int, _tile>> tiles_;
};

// Copies of several layers; false, after telling the user, when memory ran out.
bool copyLayers(const _DOCUMENT& d, const std::vector<int>& slots, std::vector<TileCopies>& out) {
  // All or nothing: on bad_alloc, clearing out destroys every TileCopies made so far and frees
  // their tiles. out[i] belongs to slots[i].
  try {
    out.clear();
    out.reserve(slots.size());
    for (int s : slots) {
      out.emplace_back();
      out.back().copyAll(d.layers[s]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    out.clear();
    reportNotEnoughMemory();
    return false;
  }
}

// Everything a copy takes over from its source, apart from its place in the stack.
void copyLayerFields(_layer& n, const _layer& s) {
  // The stack position, parent and pixels are not copied here; callers set them.
  n.folder = s.folder;
  n.mask = s.mask;
  n.maskDefault = s.maskDefault;
  n.name = s.name;
  n.blendMode = s.blendMode;
  n.chained = s.chained;
  n.clipping = s.clipping;
  n.colorTag = s.colorTag;
  n.folderOpen = s.folderOpen;
  n.locked = s.locked;
  n.minTileX = s.minTileX, n.minTileY = s.minTileY, n.maxTileX = s.maxTileX, n.maxTileY = s.maxTileY;
  n.opacity = s.opacity;
  n.xoffset = s.xoffset, n.yoffset = s.yoffset;
  n.preserveOpacity = s.preserveOpacity;
  n.visible = s.visible;
  // pending: a text layer's lines and settings are copied with the copy's id as their owner
}

// A fresh slot for a copy: released tiles go first.
void takeSlot(_DOCUMENT& d, int slot) {
  // Tiles left in a released slot are freed before init resets the layer to the canvas size.
  _layer& n = d.layers[slot];
  n.freeAllTiles();
  n.init(d.canvas.docWidth, d.canvas.docHeight, slot);
}

}  // namespace

// Zero or a negative value turns forced failures off.
void failTileCopyForTest(int n) { failTileCopyAt.store(n > 0 ? n : 0); }

// Adds " copy" unless the name already contains "copy", passes the result through
// otrezatAfterWord, and then counts the other layers whose names contain that text. For example,
// "Sky" becomes "Sky copy", or "Sky copy 2" when two other layers contain "Sky copy".
std::wstring _DOCUMENT::copyName(const std::wstring& name, int self) const {
  static const std::wstring word = L"copy";
  std::wstring n = name;
  if (n.find(word) == std::wstring::npos) n += L" " + word;
  n = otrezatAfterWord(n, word);
  int count = 0;
  for (int p = 0; p < numOflayers; p++) {
    int s = findId(p);
    // self is left out so that the layer being named does not count itself.
    if (s >= 0 && s != self && layers[s].name.find(n) != std::wstring::npos) count++;
  }
  if (count > 0) {
    wchar_t digits[10];
    std::swprintf(digits, 10, L"%d", count);
    n += L" ";
    n += digits;
  }
  return n;
}

// ---------------------------------------------------------------------------------------------
// One layer

void _DOCUMENT::duplicateLayer() {
  Crumb crumb("duplicateLayer");
  // Does nothing without layers, in quick mask, or when the current slot is invalid.
  if (!layers || quickMaskOn() || !validSlot(*this, CL)) return;
  // pending: refused when a selection is active and a selected layer is a text layer
  // (_mtexttool::denySelection)
  const std::vector<int32_t> bundleWas = lbundle.arr;
  lbundle.reset();
  const int E = CL;
  // Folders, masks, layers off the stack and a full stack are refused.
  if (layers[E].folder || layers[E].mask || layers[E].arrange < 0 || !canAddLayers(1)) {
    lbundle.arr = bundleWas;
    return;
  }
  mthr.savepsd.waitForFileSaving();
  const bool selected = selectEnable && mdat;
  TileCopies pixels;
  // The copy is made before any undo step, so running out of memory leaves no trace but the
  // message.
  try {
    if (selected)
      pixels.copySelected(*this, layers[E]);
    else
      pixels.copyAll(layers[E]);
  } catch (const std::bad_alloc&) {
    lbundle.arr = bundleWas;
    reportNotEnoughMemory();
    return;
  }

  // newLayer makes the new layer current, which is how N is found.
  undoHistory.newLayer_before();
  newLayer(0, 0);
  undoHistory.newLayer_after(false);
  const int N = CL;
  if (N == E) return;  // no slot after all (canAddLayers said there was one)
  _layer& n = layers[N];
  const _layer& e = layers[E];
  // install recomputes these bounds from the copied tiles.
  n.minTileX = e.minTileX, n.minTileY = e.minTileY, n.maxTileX = e.maxTileX, n.maxTileY = e.maxTileY;
  n.opacity = e.opacity;
  n.blendMode = e.blendMode;
  n.preserveOpacity = e.preserveOpacity;
  n.visible = e.visible;
  n.xoffset = e.xoffset, n.yoffset = e.yoffset;
  // N is passed so that the count of matching names leaves out the new layer itself.
  n.name = copyName(e.name, N);
  pixels.install(n);

  if (selected) {
    // one undo step takes back the deselect and the copy together
    const int before = undoHistory.num;
    selectDisable();
    // The step is marked only when selectDisable added exactly one step and it is a selection
    // step; otherwise the undo list is left alone.
    if (undoHistory.num == before + 1 && undoHistory.inUse(before) &&
        undoHistory.buf[size_t(before)].type == CTRLZ_SELECTION)
      undoHistory.buf[size_t(before)].par5 = 33;
  }
  // pending: a text layer's copy becomes a text layer with a copy of the text
  n.calculateOpt();
  n.makePreviewTexture();
  lbundle.reset();
  rebuildRenderData_split0();
  refresh();
  addLayerRecord({5});
  timelapse.needToMakeNow();
}

// ---------------------------------------------------------------------------------------------
// A folder with its content

void _DOCUMENT::duplicateFolder() {
  Crumb crumb("duplicateFolder");
  // Only one selected layer is accepted.
  if (!layers || quickMaskOn() || lbundle.cnum() > 1 || !validSlot(*this, CL)) return;
  const int F = CL;
  const _layer& f = layers[F];
  if (!f.folder || f.arrange < 0) return;
  const int above = findId(f.arrange + 1);
  // A mask lies directly above the layer it masks; -3 means there is none.
  const int maskOfF = above >= 0 && layers[above].mask ? above : -3;
  // Block size: the members, the folder and its mask. For example, 3 members and a mask give 5.
  const int k = folderMemberCount(F) + 1 + (maskOfF >= 0 ? 1 : 0);
  if (!canAddLayers(k)) return;
  mthr.savepsd.waitForFileSaving();

  const int top = maskOfF >= 0 ? maskOfF : F;
  const int d = layers[top].arrange;
  std::vector<int> block;  // sources from the top of the block down
  // Members lie below their folder, so the block runs down from the top. For example, a mask at 10
  // with k 5 gives positions 10, 9, 8, 7 and 6.
  for (int p = d; p > d - k; p--) block.push_back(findId(p));
  // A gap in the stack refuses the command before anything changes.
  if (std::find(block.begin(), block.end(), -3) != block.end()) return;
  std::vector<TileCopies> pixels;
  if (!copyLayers(*this, block, pixels)) return;

  // Snapshot before the change; the matching call with false closes the undo step after it.
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  const std::vector<int> slots = freeLayerSlots(k);
  // Everything above the block moves up by k, which frees positions d+1 to d+k for the copies.
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (layers[s].arrange > d) layers[s].arrange += k;
  numOflayers += k;
  std::map<int, int> copyOf;
  for (size_t i = 0; i < block.size(); i++) {
    const int S = block[i], C = slots[i];
    takeSlot(*this, C);
    _layer& c = layers[C];
    copyLayerFields(c, layers[S]);
    // For example, a source at 8 with k 5 gets its copy at 13, so the copy block lies directly
    // above the original.
    c.arrange = layers[S].arrange + k;
    copyOf[S] = C;
    pixels[i].install(c);
  }
  for (int S : block) {
    _layer& c = layers[copyOf[S]];
    const int p = layers[S].parent;
    // The folder and its mask keep the original's outer parent. A member whose parent was copied
    // gets that copy as its parent; any other member keeps its parent.
    c.parent = S == F || S == maskOfF || !copyOf.count(p) ? p : copyOf[p];
    c.calculateOpt();
    c.makePreviewTexture();
  }
  CL = copyOf[F];
  // Only the folder's copy is renamed; the members keep their names.
  layers[CL].name = copyName(layers[F].name, CL);
  lbundle.reset();
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  addLayerRecord({23});
  fillUnderlayerByBgc();
  rebuildRenderData_split0();
  refresh();
  markLayersPanel();
  timelapse.needToMakeNow();
}

// ---------------------------------------------------------------------------------------------
// The selected layers

void _DOCUMENT::duplicateBundle() {
  Crumb crumb("duplicateBundle");
  if (!layers || !validSlot(*this, CL)) return;
  mthr.savepsd.waitForFileSaving();
  lbundle.cnum();
  std::vector<int> members;
  for (int32_t m : lbundle.arr)
    if (validSlot(*this, m) && layers[m].arrange >= 0) members.push_back(m);
  if (members.empty()) return;
  // Sorted bottom to top, so back() is the topmost member.
  std::sort(members.begin(), members.end(), [this](int a, int b) { return layers[a].arrange < layers[b].arrange; });
  // the top member's mask goes with it
  const int over = findId(layers[members.back()].arrange + 1);
  if (over >= 0 && layers[over].mask && std::find(members.begin(), members.end(), over) == members.end())
    members.push_back(over);
  const int k = int(members.size());
  if (!canAddLayers(k)) return;
  std::vector<TileCopies> pixels;
  if (!copyLayers(*this, members, pixels)) return;

  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  lbundle.arr.assign(members.begin(), members.end());
  // The copies go directly above the top member at g+1 to g+k, in bottom-to-top order. For
  // example, members at 2, 5 and 6 give copies at 7, 8 and 9.
  const int g = layers[members.back()].arrange;
  const int topParent = layers[members.back()].parent;
  const std::vector<int> slots = freeLayerSlots(k);
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (layers[s].arrange > g) layers[s].arrange += k;
  numOflayers += k;
  std::map<int, int> copyOf;
  for (int i = 0; i < k; i++) {
    const int C = slots[size_t(i)];
    takeSlot(*this, C);
    copyLayerFields(layers[C], layers[members[size_t(i)]]);
    layers[C].arrange = g + 1 + i;
    copyOf[members[size_t(i)]] = C;
    pixels[size_t(i)].install(layers[C]);
  }
  for (int m : members) {
    _layer& c = layers[copyOf[m]];
    const int p = layers[m].parent;
    // A copy whose parent was not copied lands in the folder that holds the top member.
    c.parent = copyOf.count(p) ? copyOf[p] : topParent;
    c.calculateOpt();
    c.makePreviewTexture();
  }
  // Names are set once all copies exist, so each count covers the originals and the other copies.
  for (int m : members) layers[copyOf[m]].name = copyName(layers[copyOf[m]].name, copyOf[m]);

  lbundle.arr.clear();
  for (int m : members) lbundle.arr.push_back(copyOf[m]);
  // The selection moves to the copies; the copy of the lowest member becomes current.
  CL = lbundle.arr.front();
  clippingCorrect();
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  if (undoHistory.inUse(undoHistory.num - 1)) undoHistory.buf[size_t(undoHistory.num - 1)].par5 = -44;
  addLayerRecord({29});
  rebuildRenderData_split0();
  refresh();
  markLayersPanel();
  timelapse.needToMakeNow();
}

// ---------------------------------------------------------------------------------------------
// Grouping

void _DOCUMENT::groupLayersToFolder() {
  Crumb crumb("groupLayersToFolder");
  if (!layers || !validSlot(*this, CL)) return;
  mthr.savepsd.waitForFileSaving();
  // Grouping needs one free slot for the new folder.
  if (quickMaskOn() || !canAddLayers(1)) return;
  lbundle.cnum();
  std::vector<int32_t>& arr = lbundle.arr;
  lbundle.sortByArrange();
  // A mask on its own cannot be grouped.
  if (arr.size() == 1 && layers[arr[0]].mask) return;
  const int O = CL;
  const int bottom = arr.front(), top = arr.back();
  if (arr.size() >= 2) {
    // The selected layers must be consecutive in the stack.
    for (size_t i = 1; i < arr.size(); i++)
      if (layers[arr[i]].arrange != layers[arr[i - 1]].arrange + 1) return;
    const int tp = layers[top].parent, bp = layers[bottom].parent;
    if (tp != bp) {
      // Layers with different parents are accepted only when the top's parent is the root or an
      // ancestor of the bottom's parent (the search stops after 100 steps), or when the top is a
      // folder holding the bottom.
      bool inside = tp == -1;
      int p = bp >= 0 ? layers[bp].parent : -1;
      for (int step = 0; step < 100 && p >= 0 && !inside; step++) {
        if (p == tp) inside = true;
        p = layers[p].parent;
      }
      if (!inside && !(layers[top].folder && layerInFolder(bottom, top))) return;
    }
  }
  // Recorded with the positions selected by the user, before masks are added.
  std::vector<int> params{21};
  for (int32_t s : arr) params.push_back(layers[s].arrange);
  if (script) {
    script->iparams = params;
    script->fparams.clear();
    script->addRecord(8);
  }
  // masks go with their layers, and layers with their masks
  for (bool added = true; added;) {
    added = false;
    for (int p = 0; p < numOflayers && !added; p++) {
      int s = findId(p);
      if (s < 0 || lbundle.layerInBundle(s)) continue;
      const int over = findId(p + 1);
      const bool ownerSelected = layers[s].mask && p > 0 && lbundle.layerInBundle(findId(p - 1));
      const bool maskSelected = !layers[s].mask && over >= 0 && layers[over].mask && lbundle.layerInBundle(over);
      if (ownerSelected || maskSelected) {
        arr.push_back(s);
        lbundle.sortByArrange();
        added = true;
      }
    }
  }
  // Kept because clearing the bundle and calling newLayer change arr.
  const std::vector<int32_t> selection = arr;
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  CL = top;
  lbundle.reset();
  // The new folder is created relative to the top layer with that layer's folderOpen briefly
  // cleared, and the flag is then restored.
  const uint8_t openWas = layers[top].folderOpen;
  layers[top].folderOpen = 0;
  newLayer(1, 2);
  const int N = CL;
  layers[top].folderOpen = openWas;
  CL = O;
  arr = selection;
  for (int32_t s : selection) {
    const int p = layers[s].parent;
    // Only members whose parent is the root or lies outside the selection move into the new
    // folder, so nested members stay in their own folders.
    if (p == -1 || !lbundle.layerInBundle(p)) layers[s].parent = N;
  }
  clippingCorrect();
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  fillUnderlayerByBgc();
  rebuildRenderData_split0();
  refresh();
  markLayersPanel();
}

void _DOCUMENT::ungroupFolder() {
  Crumb crumb("ungroupFolder");
  if (!layers || !validSlot(*this, CL)) return;
  mthr.savepsd.waitForFileSaving();
  const int F = CL;
  const _layer& f = layers[F];
  const int a = f.arrange;
  // Needs exactly one selected folder on the stack and more than one layer.
  if (lbundle.cnum() != 1 || !f.folder || a < 0 || numOflayers == 1) return;
  const int U = findId(a + 1), B = findId(a - 1);
  // A folder with a mask directly above it is not ungrouped.
  if (U >= 0 && layers[U].mask) return;
  lbundle.reset();
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  const int g = layers[F].parent;
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (layers[s].arrange >= 0 && layers[s].parent == F) layers[s].parent = g;
  // The positions above the folder close the gap, and the folder is then taken off the stack.
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (layers[s].arrange > a) layers[s].arrange--;
  numOflayers--;
  layers[F].arrange = -1;
  layers[F].deleted = 1;
  layers[F].parent = -1;
  // The layer that was above the folder becomes current; if there is none, the layer below it
  // does.
  CL = U >= 0 && layers[U].arrange >= 0 ? U : B;
  clippingCorrect();
  reflayCorrect();
  lbundle.reset();
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  addLayerRecord({22});
  fillUnderlayerByBgc();
  rebuildRenderData_split0();
  refresh();
  markLayersPanel();
}

void duplicateCommand(bool shortcut) {
  if (!doc || !doc[cd].layers) return;
  _DOCUMENT& d = doc[cd];
  if (!validSlot(d, d.CL)) return;
  // A single selected folder is always copied with its contents.
  const bool one = d.lbundle.cnum() == 1;
  if (one && d.layers[d.CL].folder) {
    d.duplicateFolder();
    return;
  }
  const int over = d.findId(d.layers[d.CL].arrange + 1);
  // Through the shortcut, a single layer with a mask directly above goes to duplicateBundle, which
  // copies the mask with it.
  if (!shortcut || (one && (over < 0 || !d.layers[over].mask)))
    d.duplicateLayer();
  else
    d.duplicateBundle();
}
