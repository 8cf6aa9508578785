// Undo history of one document: a flat array of records, kept within a step and a memory limit.
//
// Defined in:
//   _ctrlz.cpp            the store: records, limits, trimming, freeing
//   _ctrlz-undo.cpp       replay in either direction and the chains of one step
//   _ctrlz-pixels.cpp     records that hold pixels
//   _ctrlz-structure.cpp  layer structure records
//   _ctrlz-document.cpp   document-wide and text-layer records
//   _ctrlz-commands.cpp   the Undo and Redo commands
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Tiles and layers (document/_layer.h) are only named here; the .cpp files include them.
struct _tile;
class _layer;

inline constexpr int CTRLZ_RECORDS = 10000;   // record array of one history
inline constexpr int CTRLZ_COMPACT_AT = 9999;  // index at which kept records move down to 0
inline constexpr int CTRLZ_SLOW_QUEUE = 50;    // records being freed over several ticks
inline constexpr int CTRLZ_SLOW_BATCH = 101;   // tile copies freed per tick
inline constexpr int CTRLZ_TEXT_PARAMS = 138;  // bytes of text parameters of a text layer
inline constexpr int CTRLZ_STEP_RECORDS = 8;    // most records a step of chain codes 45 .. 44 holds

// Record kinds (the record's `type`).
enum _ctrlzkind : int32_t {
  CTRLZ_EMPTY = -1,
  CTRLZ_PIXELS = 0,           // current-layer pixels before/after
  CTRLZ_CHANGE_LAYER = 1,     // current layer slot changed
  CTRLZ_MOVE_LAYER = 2,       // offset of the current layer
  CTRLZ_SWAP_LAYERS = 3,      // place in the stack
  CTRLZ_DELETE_LAYER = 4,     // deleted layer, slot kept
  CTRLZ_NEW_LAYER = 5,        // new layer, folder or mask
  CTRLZ_DELETE_FOLDER = 6,    // deleted folder and its layers, slots kept
  CTRLZ_MERGE_DOWN = 7,       // pixels of the merge target
  CTRLZ_OPACITY = 8,
  CTRLZ_FOLDER_OPEN = 9,
  CTRLZ_BLEND_MODE = 10,
  CTRLZ_SELECTION = 11,       // two spans of the selection mask
  CTRLZ_TRANSFORM_START = 12, // bundle pixels when a transform starts
  CTRLZ_TRANSFORM_APPLY = 13, // bundle pixels when it is applied
  CTRLZ_CLIPPING = 14,
  CTRLZ_CANVAS_RESIZE = 15,
  CTRLZ_IMAGE_RESIZE = 16,
  CTRLZ_MOVE_BUNDLE = 17,
  CTRLZ_BUNDLE_PIXELS = 18,   // bundle pixels in a rectangle
  CTRLZ_STRUCTURE = 19,       // layer-structure snapshots before and after
  CTRLZ_MERGE_BUNDLE = 20,    // pixels of the bundle merge target
  CTRLZ_FLIP_BUNDLE = 21,
  CTRLZ_COLOR_CORRECTION = 22,
  CTRLZ_MERGE_PAIR = 23,      // merge down, one record per layer
  CTRLZ_DOC_SETTINGS = 24,
  CTRLZ_BUNDLE_PARAMS = 25,
  CTRLZ_TEXT = 26,
  CTRLZ_TEXT_BUNDLE = 27,
  CTRLZ_TEXT_RASTERIZE = 28,
  CTRLZ_IMAGE_ROTATE = 29,
  CTRLZ_CROP_DELETE = 30,
  CTRLZ_QMASK_ENTER = 31,
  CTRLZ_QMASK_EXIT = 32,
};

// Marker of a mask-layer invert in `par8` of a kind-0 record.
inline constexpr int32_t CTRLZ_INVERT_MASK = 4321;
// `x1` of a bundle record that covers every layer's whole content.
inline constexpr int32_t CTRLZ_WHOLE_LAYERS = -333;
// `par3` of a layer-move record (kind 2) while the move is still open.
inline constexpr int32_t CTRLZ_OPEN_MOVE = -10001;

// One text layer's contents in a record.
struct _mtextbuf {
  int32_t slot = -1;
  int32_t newLayer = 0;  // the record was made for a text layer that did not exist before
  std::vector<std::wstring> linesBefore;
  uint8_t paramsBefore[CTRLZ_TEXT_PARAMS] = {};
  std::vector<std::wstring> linesAfter;
  uint8_t paramsAfter[CTRLZ_TEXT_PARAMS] = {};
};

// One layer's tile copies in whole-document records (image rotation, crop).
struct _layerbuf {
  std::vector<_tile> tilesBefore;
  std::vector<_tile> tilesAfter;
  std::vector<int32_t> indicesBefore;
  std::vector<int32_t> indicesAfter;
  int32_t xBefore = 0;
  int32_t yBefore = 0;
  int32_t xAfter = 0;
  int32_t yAfter = 0;
  int32_t slot = -1;
};

// One record. Tile copies are separate allocations (TILE_BYTES each, null for a tile that did not
// exist) owned by the record. The tables are sparse: in the current-layer pixel kinds entry k of
// `tilesA` (before) and `tilesB` (after) belongs to tile `tileList[k]`, and the record holds only
// the state the layer does not: the before-copies while it is in force, the after-state (the
// layer's own tiles, taken over by the undo) once it is undone. In the bundle kinds the entries
// follow the tile lists in `ints`, `tilesB` before and `tilesA` after.
class _ctrlzbuf {
 public:
  std::vector<_tile> tilesA;
  std::vector<_tile> tilesB;
  std::vector<int32_t> tileList;
  std::vector<uint8_t> clipFlags;  // 300 clipping flags, or empty
  int32_t count = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t type = CTRLZ_EMPTY;
  int32_t par1 = 0, par2 = 0, par3 = 0, par4 = 0, par5 = 0, par6 = 0, par7 = 0, par8 = 0;
  float oldOpacity = 1.0f;
  // Layer slot the pixel copies of a current-layer record belong to; restores write there.
  int32_t slot = -1;
  std::vector<uint8_t> extra;
  std::vector<int32_t> ints;
  std::vector<float> floats;
  std::vector<_mtextbuf> texts;
  std::vector<_layerbuf> layerBufs;

  _ctrlzbuf() = default;
  ~_ctrlzbuf();
  _ctrlzbuf(const _ctrlzbuf&) = delete;
  _ctrlzbuf& operator=(const _ctrlzbuf&) = delete;
  _ctrlzbuf(_ctrlzbuf&& o) noexcept;
  _ctrlzbuf& operator=(_ctrlzbuf&& o) noexcept;

  bool empty() const { return type == CTRLZ_EMPTY; }
  // A lasso with its automatic action is one step of several records: chain code 45 on its
  // selection record, 44 on its last record (the deselect, or the return to the layer that was
  // current when the action cut the selection to a new layer).
  bool opensStep() const { return type == CTRLZ_SELECTION && par5 == 45; }
  bool closesStep() const { return par5 == 44 && (type == CTRLZ_SELECTION || type == CTRLZ_CHANGE_LAYER); }
  // Bytes the record holds: tile copies, tables, lists, spans and text copies.
  uint64_t heldBytes() const;
  // Entry of tile t in `tileList`, or -1.
  int findTile(int t);
  void noteTile(int t, int entry);
  // Drops the lookup kept while the record is being filled.
  void seal();
  // Frees every copy and list and makes the record empty.
  void reset();

 private:
  std::unique_ptr<std::unordered_map<int32_t, int32_t>> where_;
};

struct _ctrlzslow {
  int32_t row = -1;    // record being freed, -1 = free entry
  int32_t resume = 0;  // table entry at which freeing resumes
};

class _ctrlz {
 public:
  uint8_t off = 0;         // the history is switched off: the main loop keeps it empty
  int32_t top = 0;         // newest record present; num..top is the redo tail
  int32_t first = 0;       // oldest record kept
  int32_t size = 60;       // old records kept by the last trim
  int32_t docIndex = 0;    // slot of the owning document in `doc`
  std::unique_ptr<_ctrlzbuf[]> buf;  // CTRLZ_RECORDS records, made with the first record
  int32_t num = 0;         // records in force: num - 1 is the next undo, num the next redo
  _ctrlzslow slowQueue[CTRLZ_SLOW_QUEUE];
  uint8_t clearAllRequest = 0;

  _ctrlz() = default;
  ~_ctrlz() = default;  // the owner frees the kept layer slots first (clearAllCtrlzMemory)
  _ctrlz(const _ctrlz&) = delete;
  _ctrlz& operator=(const _ctrlz&) = delete;

  // Store and lifetime
  bool standart();
  void clearAllCtrlzMemory();
  void deleteBufFast(int r);
  void deleteBufDop(int r);
  void deleteBuf(int r);
  void deleteBufSlow();
  void clearLayer(int slot);
  void clearLayBuf(int r);
  void removeLayersMemoryFromBundle(int r);

  // Limits and accounting
  // Bytes record r counts against the memory limit: what it holds, and for the records that
  // keep a layer slot alive an estimate of that layer.
  uint64_t recordBytes(int r) const;
  // Bytes held by every record of the history, parked ones included.
  uint64_t memoryBytes() const;
  // Records r - 1 and r are replayed together by one undo or redo.
  bool joinedToPrevious(int r) const;
  bool inUse(int r) const { return buf && r >= first && r <= top && r >= 0 && r < CTRLZ_RECORDS; }

  // Pixel records
  // slot -1: the current layer of the owning document.
  void makeBuf(int x1, int y1, int x2, int y2, int kind, int slot = -1);
  void addBuf(int tile, bool before);
  // The same for record r, which need not be the newest (a step of two pixel records).
  void addBufAt(int r, int tile, bool before);
  // addBufAt(r, tile, true) for a tile its maker is about to rewrite whole: the record keeps the
  // layer's tile itself as the before-state and the layer gets a fresh, uncleared tile in its
  // place. Returns the before pixels (owned by the record) for the maker to read, or null when
  // the tile is empty or already recorded: then the tile was recorded as addBufAt does, if at
  // all, and stays as it was.
  const uint8_t* takeBufAt(int r, int tile);
  void makeBufBundle(int x1, int y1, int x2, int y2, int kind, const std::vector<int>& slots);
  void addBufBundle(bool before);
  void selection(int aStart, int aEnd, const uint8_t* after, int bStart, int bEnd,
                 const uint8_t* before);
  void removeBuf(int r, bool undo);
  void removeBufBundle(int r, bool undo);

  // Replay of record i: undo true replays it backwards (i = num - 1), false forwards (i = num).
  void undo(int i, bool undo);
  // Replays the rest of a step of chain codes 45 .. 44 from record i, its closer on undo or its
  // opener on redo, to the step's other end.
  void replayStep(int i, bool undo);

  // ---- Makers of the layer-structure records (current document's stack) ----
  void changeLayer(int newSlot);                 // kind 1
  // Kind 2: offsets of the current layer before a move; completed with the offsets after it.
  void moveLayerBefore(int x, int y);
  void moveLayerAfter(int x, int y);
  void swapLayers(int from, int to, int moved);  // kind 3
  void deleteLayer();                            // kind 4: the current layer and its mask
  void newLayer_before();                        // kind 5, before the layer exists
  void newLayer_after(bool chained);             // kind 5, completed with the new slot
  void deleteFolder();                           // kind 6: the current folder with its content
  void changeLayerOpacity(float newOpacity);     // kind 8, before the change
  void foldClose(int slot = -1);                 // kind 9, before the toggle (-1: current)
  void changeBlmode(int newMode);                // kind 10, before the change
  void clippingOnOff();                          // kind 14, after the toggle
  // Kind 17: the bundle and the move's start point; completed with the current layer's offsets.
  void moveLayerBundleBefore();
  void moveLayerBundleAfter();
  void flip(bool horizontal);                    // kind 21, before the bundle is mirrored
  // Kinds 31 and 32: quick mask entered or left, with every tile of the quick-mask layer.
  void enterToQmask();
  void exitFromQmask();
  // Attaches the 300 clipping flags to the newest record.
  void clippingAdd();
  // Kind 19 (before true opens, false completes) and kind 25 structure/parameter snapshots.
  void makelayersBundleBuf(int kind, bool before);
  void makelayersBundleParams(int kind, bool before);
  // ---- end of the layer-structure makers ----

  // Records of the layer structure and of the document as a whole, replayed by their owners.
  void restoreStructure(int r, bool undo);
  void clippingExclude(int r);
  void removeLayersBundleBuf(int r, bool undo);
  void removeLayersBundleParams(int r, bool undo);
  void restoreCanvasResize(int r, bool undo);
  void restoreImageResize(int r, bool undo);
  void change_DocSet(int r, bool undo);
  void textDo(int r, bool undo);
  void removeBufBundle_text(int r, bool undo);
  void removeBufBundle_text_rasterize(int r, bool undo);
  void removeImageRotate(int r, bool undo);
  void removeCropWithDel(int r, bool undo);
  void enterToQmask_und(int r, bool undo);
  void exitFromQmask_und(int r, bool undo);

 private:
  void ensureBuf();
  void finishSlowQueue();
  void compact();
  void trim();
  void freeTileCopies(_ctrlzbuf& b);
  void restorePixels(int r, bool undo);
  void qmaskRecord(int kind);
  // Puts a quick-mask record's tile copies into a layer, which loses every other tile.
  void qmaskTiles(int r, _layer& l, bool after);
  void restoreSelection(int r, bool undo);
  void restoreBundle(int r, bool undo);
  // Text layers of a bundle record: their lines and parameters before or after, and back.
  void copyTexts(int r, bool before);
  void restoreTexts(int r, bool undo);
  bool slowFree(int r, int& entry);
  int parkedAt(int r) const;
  // Copies tile t of a layer into a new copy (null data when the tile is absent).
  static _tile copyTile(const _layer& l, int t);
  // Writes a copy back into tile t of a layer (frees the tile for a null copy).
  static void putTile(_layer& l, int t, const _tile& c);
  // Gives tile t of the layer `give` (null: no tile) and moves the layer's own tile into `keep`.
  static void exchangeTile(_layer& l, int t, _tile& give, _tile& keep);
};

// ---- Undo and Redo commands (menu and shortcuts) ----
// One step back or forward in the current document's history. Nothing happens while the
// previous step has not been shown yet.
void ctrlz();
void ctrly();
