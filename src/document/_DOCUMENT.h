// The document table and the document record.
//
// Buffers of a document, their pixel format and the value that means "empty":
//   layers[s]    tiles of 128 x 128 RGBA bytes on a 512 x 512 grid (_layer.h); a missing tile
//                is transparent (a mask's reads as its maskDefault)
//   underlayer   w x h RGBA bytes: background, paper and the layers below the split position,
//                baked once; empty is the background colour (fillUnderlayerByBgc)
//   renderData   w x h RGBA bytes: underlayer plus the live layers, what the view uploads;
//                undefined until composited
//   ldataf       w x h x 4 words, the stroke buffer: colour x 257 and alpha 0..65535; empty is
//                emptyStrokePixel (0, 1, 0, 0), tested with strokePixelUntouched
//   dabBuffer16  w x h words of dab coverage; empty is 0
//   mdat         w x h bytes of selection coverage; null while there is no selection (selectEnable)
// Dirty rectangles (canvas.docPut*, the stroke rectangles) start as emptyRect (_globalMATH.h).
//
// Where the record's parts are defined:
//   _DOCUMENT.cpp             buffers, slot look-ups (docOf, docOfLayer), memory release
//   _DOCUMENT-life.cpp        new, open, switch and close documents; placing images
//   _DOCUMENT-settings.cpp    colour mode, background, resolution
//   _DOCUMENT-layers.cpp      layer stack commands; _DOCUMENT-folders.cpp ordering and folders
//   _DOCUMENT-pixels.cpp      pixel reads and the dirty rectangle
//   _DOCUMENT-underlayer.cpp  the underlayer and the composite cache
//   _DOCUMENT-render.cpp      render data: composite steps run band by band
//   _DOCUMENT-flatten.cpp     a stack range flattened into a caller's buffer
//   _DOCUMENT-jobs.cpp        pool jobs owned by other subsystems
//   transform/_DOCUMENT-flip.cpp, transform/_DOCUMENT-cut.cpp, selection/_DOCUMENT-select.cpp
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "aids/_rulerstates.h"
#include "document/_docstat.h"
#include "document/_doctex.h"
#include "document/_layer.h"
#include "document/_lbundle.h"
#include "platform/_globalMATH.h"
#include "render/_canvas.h"
#include "aids/_guides.h"
#include "aids/_mirror.h"
#include "aids/_ruler.h"
#include "document/_sololayer.h"
#include "document/_docset.h"
#include "history/_ctrlz.h"
#include "selection/_qmask.h"
#include "selection/_selection.h"
#include "recording/_timelapsevideo.h"
#include "tools/_kalei.h"
#include "transform/_cut.h"

inline constexpr int DOC_SLOTS = 11;      // slot 0 the mixing pad, 1..9 documents, 10 unused
inline constexpr int LAYER_SLOTS = 300;   // slot 299 belongs to the quick mask
inline constexpr int COMPOSITE_CACHE = 120;

// A pixel of the stroke buffer (ldataf) that no dab has touched: the words 0, 1, 0, 0. The 1 in
// the second word tells it apart from a dab that left colour 0 and alpha 0.
inline void emptyStrokePixel(uint16_t* s) { s[0] = 0, s[1] = 1, s[2] = 0, s[3] = 0; }
inline bool strokePixelUntouched(const uint16_t* s) { return s[0] == 0 && s[1] == 1 && s[2] == 0 && s[3] == 0; }
// How many of the n stroke pixels from s on, in a row, no dab has touched. Most of a merged tile
// is untouched, so four pixels are compared at a time as 64-bit words.
inline int untouchedRun(const uint16_t* s, int n) {
  static_assert(std::endian::native == std::endian::little, "the stroke word pattern below is little-endian");
  constexpr uint64_t kUntouched = uint64_t(1) << 16;  // words 0, 1, 0, 0
  auto word = [s](int k) {
    uint64_t v;
    std::memcpy(&v, s + 4 * k, sizeof v);
    return v ^ kUntouched;
  };
  int k = 0;
  while (k + 4 <= n && (word(k) | word(k + 1) | word(k + 2) | word(k + 3)) == 0) k += 4;
  while (k < n && word(k) == 0) k++;
  return k;
}

// One cached group backdrop of the compositor.
// Parameters of a compositing job (0, 1 or 7), filled on the main thread before the workers run;
// workers only read them, so each one blends with the modes given here.
struct _compositejob {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // pixels the job may touch (canvas, clamped)
  int32_t C = 0, R = 0, rows = 0, cols = 0, xrem = 0, yrem = 0;
  int32_t slot = -3, maskEntry = -1, clipEntry = -1;
  uint8_t simple = 0, painted = 0, readback = 0, full = 0;
  int32_t coverTop = 0;                    // findOpt's top position
  float h = 0, W = 0;
  int32_t mode = 0, brushMode = 0, colorMode = 0;
  uint8_t eraser = 0, dilution = 0, qmask = 0, floatMask = 0, selOn = 0, preserve = 0;
  uint8_t qcolor[3] = {255, 0, 0};
  float qopacity = 0.5f;
  std::vector<int32_t> tiles;              // visited tiles in order: u | v << 16
  int32_t entry = -1;                      // job 7: the cache entry to close
};

// What a step of a render-data pass does over its job's rectangle.
enum _compositestepkind : int32_t {
  STEP_LAYER = 0,     // a layer composited onto the render data
  STEP_BACKDROP = 1,  // a group's backdrop copied into its cache entry
  STEP_CLOSE = 2,     // a clipping group closed against the backdrop in its cache entry
};

// One step of a render-data pass. A pass runs its steps band by band.
struct _compositestep {
  int32_t kind = STEP_LAYER;
  int32_t entry = -1;                        // cache entry of STEP_BACKDROP and STEP_CLOSE
  int32_t u0 = 0, u1 = -1, v0 = 0, v1 = -1;  // the layer's tiles that meet the rectangle
  int32_t covered = -1;                      // first flag in ccovered of tiles under opaque layers
  _compositejob job;
};

struct _compositeentry {
  uint8_t* buffer = nullptr;  // canvas-sized RGBA, made on first use
  int32_t baseSlot = -1;
  int32_t topSlot = -1;
  int32_t entryIndex = 0;
  uint8_t isMaskGroup = 0;
};

class _DOCUMENT {
 public:
  _qmask qmask;
  uint8_t fastExportFirst = 1;
  uint8_t refreshOnSwitch = 0;
  int32_t colorMode = 0;  // 0 RGB, 1 Lab, 2 the second Lab variant
  uint8_t bgColor[4] = {255, 255, 255, 255};
  int32_t bgPreset = 0;   // 0 white, 1 black, otherwise bgColor
  _lbundle lbundle;
  int32_t dpi = 72;
  uint8_t* psdResources = nullptr;
  uint32_t psdResourcesSize = 0;
  uint8_t* psdExtra = nullptr;
  uint32_t psdExtraSize = 0;
  uint8_t rulersFirstUse = 1;
  // The ruler is placed around the document's centre when it is first drawn; a document file that
  // brings ruler set-ups clears it.
  uint8_t rulerPlacePending = 1;
  uint8_t splitPutsOnly = 0;
  _compositeentry compositeCache[COMPOSITE_CACHE];
  int32_t compositeCacheCount = 0;
  int32_t docIndex = 0;
  std::wstring path;
  std::wstring name = L"Untitled";
  _layer* layers = nullptr;           // LAYER_SLOTS slots; null while the slot is free
  // The four canvas buffers are malloc'd by this record and released with std::free.
  uint8_t* underlayer = nullptr;      // w x h RGBA
  uint8_t* renderData = nullptr;      // w x h RGBA
  uint16_t* ldataf = nullptr;         // w x h x 4 words: colour x 257, alpha 0..65535
  uint16_t* dabBuffer16 = nullptr;    // w x h words
  uint8_t* mdat = nullptr;            // w x h bytes, never all zero while selectEnable is set
  uint8_t* cutMerged = nullptr;
  uint8_t* cutMaskPreview = nullptr;
  int32_t numOflayers = 0;
  _canvas canvas;
  int32_t CL = 0;
  uint8_t viewMirrored = 0;
  float moveX = 0.0f;
  float moveY = 0.0f;
  uint8_t splitPending = 0;
  int32_t splitNext = 0;
  uint8_t splitRedrawAll = 0;
  int32_t moveState = 0;
  uint8_t placingImages = 0;  // placeImage is making layers: their buffers must stay
  int32_t selectRectState = 0;
  int32_t rowBytes = 0;
  uint8_t selectEnable = 0;
  uint8_t hideSelection = 0;  // the selection outline is not drawn; every selection change clears it
  std::vector<_linebuf> selectLines;  // the outline: unit edges around the mask bytes above 70
  int32_t selectLinesCount = 0;
  int32_t refLayer = 0;
  std::atomic<int32_t> needRedraw{0};
  int32_t guideMode = -1;
  // 1 untouched start document, 0 saved, 2 modified. Main thread only: a background save hands
  // its result back through the saver and the next frame applies it.
  int32_t modifiedState = 0;
  // Raised by every change of the document's content (main thread only), so a save that started
  // before a change can tell that its file is already behind.
  uint32_t changeCount = 0;
  _ctrlz undoHistory;
  _cut cut;
  _guides guides;
  _ruler ruler;
  _mirror mirrors[1];
  _sololayer sololayer;
  _timelapsevideo timelapse;
  _doctex doctex;
  _compositejob cjob;
  // Saved with the document in its own format.
  _rulerstates rulerStates;
  _docstat docstat;
  _kalei kalei;

  _DOCUMENT() = default;
  ~_DOCUMENT();
  _DOCUMENT(const _DOCUMENT&) = delete;
  _DOCUMENT& operator=(const _DOCUMENT&) = delete;

  // ---- Buffers and memory (_DOCUMENT.cpp; fillBufferByBgc in _DOCUMENT-underlayer.cpp) ----
  // Makes the record an empty width x height document with count layers. False when memory ran
  // out: the user was told and the slot is left free.
  bool init(int width, int height, int count);
  // Every change of content: the document differs from its file.
  void markModified() {
    modifiedState = 2;
    changeCount++;
  }
  void deleteDoc();
  void clearLdataf();
  void fillUnderlayerByBgc();
  void fillBufferByBgc(uint8_t* buffer);
  // Releases (release true) or re-creates the large working buffers. Re-creating returns false
  // when memory ran out (the user was told; the buffers stay absent).
  bool temporaryFreeMemory(bool release, bool releaseView, bool releaseRenderData);
  void deleteDocSwap();

  // Bytes of the canvas-sized buffers for this canvas: w x h x bytesPerPixel in 64 bits.
  uint64_t canvasBytes(int bytesPerPixel) const;

  // Stack queries
  int findId(int pos) const;
  bool layerInFolder(int slot, int folder) const;

  // ---- Pixel reads and the dirty rectangle (_DOCUMENT-pixels.cpp) ----
  // Pixel reads (canvas coordinates; no tile, or off the grid, reads as the substitute below)
  uint32_t getPixelsFromLayer(int i, _layer& l);
  void getPixelsFromLayer2(int i, _layer& l, uint8_t* out);
  void getPixelsFromLayer3(int x, int y, _layer& l, uint8_t* out);
  uint32_t getPixelFromLayer(int x, int y, int slot);
  uint8_t getPixelRedFromLayer(int i, _layer& l);

  // Dirty rectangle and redraw flag
  void refresh();
  void refreshRect(int x1, int y1, int x2, int y2);
  void setPutsMinmaxtile(int slot);
  void refreshMinMaxTiles(int slot);
  void refreshMinMaxTilesForBundle(std::vector<int>& slots);
  void getMinMaxTilesRect(int slot, int* x1, int* y1, int* x2, int* y2);
  _rectd getMinMaxTilesRect(int slot);

  // Quick-mask mode is on.
  bool quickMaskOn() const;

  // ---- Pool jobs (_DOCUMENT-jobs.cpp; the compositing ones beside their callers) ----
  // Pool jobs run on this document (worker -1: the whole range on the calling thread)
  void addLayer_coreTHREAD(int worker);
  void makeUnderLayer_coreTHREAD(int worker);
  void addLayerAfter_coreTHREAD(int worker);
  void makeUnderLayerFlPng_coreTHREAD(int worker);
  void cutAddcutdFinal_coreTHREAD(int worker);
  void cutAddcutdFinalGizmo_coreTHREAD(int worker);
  void imageResize_coreTHREAD(int worker);

  // ---- Underlayer and composite cache (_DOCUMENT-underlayer.cpp; prepareSelectRect in
  // selection/_DOCUMENT-select.cpp) ----
  void fillBufferByBgc_putw(uint8_t* pixels, int n);
  void calculateClips();
  void disableOpt();
  void clearNoCover();
  bool findOpt(int slot, int c, int r, int top);
  int findSplitUnderFnlayerId();
  // Stack position from which layers are composited live.
  int splitPosition() const;
  // Live members of a folder (parent chain reaches it).
  int folderMemberCount(int folder) const;
  // The clipping base of a clipped layer (-3 when none).
  int clipFind(int slot) const;
  // Effective opacity / 255 of a layer (isolate and enclosing folders included).
  float layerWeight(int slot);
  bool insideHiddenFolder(int slot) const;
  void makeUnderLayerFl(int slot, uint8_t* buffer, bool full);
  void makeUnderLayer(int slot, uint8_t* buffer) { makeUnderLayerFl(slot, buffer, true); }
  void makeUnderLayerAfter(int slot, uint8_t* buffer, bool full);
  void makeUnderLayerAfterOnlySt(int slot, uint8_t* buffer, bool full);
  // Copies buffer into a cache entry: the whole canvas, or the dirty rectangle's rows.
  void captureBackdrop(uint8_t* entry, const uint8_t* buffer, bool full);
  void remakeUnderlayerInstant();
  void rebuildRenderData_split0();
  void rebuildRenderData_split0_puts();
  // One step of a deferred underlayer rebuild.
  void splitUnderLayer();
  void setChangeLayerRect(int fromSlot, int toSlot);

  // ---- Selection (selection/_DOCUMENT-select.cpp) ----
  // Whole-canvas commands, each one undo step; deselect does nothing during a free transform.
  void selectAll();
  void selectionInvert();
  void selectDisable();
  // Brings back the newest selection the undo history holds (only while there is none).
  void Reselect();
  // Bounding box of the non-zero mask bytes (inside r); (w, h, 1, 1) when there are none.
  _rectd getSelectRect();
  _rectd getSelectRect(_rectd r);
  // Records the change a maker just stored in mdat against the old mask (kind 11), searching the
  // new mask's span within from..to. An empty new mask switches the selection off and frees both
  // masks: then true. Otherwise the caller still owns the old mask.
  bool ctrlzSelectionStandart_rect(uint8_t* old, int64_t from, int64_t to);
  bool ctrlzSelectionStandart(uint8_t* old);
  // The end of every maker: frees the old mask, switches the selection on, rebuilds the outline.
  void commitSelection(uint8_t* old);
  // Rebuilds the outline inside r (which must hold every non-zero byte) and uploads the mask.
  void prepareSelectRect(_rectd r);
  void prepareSelect();
  // Draws the marching ants over the canvas view.
  void drawSelect();
  // Switches the selection off without a record: flag, mask and outline.
  void dropSelection();

  // ---- Rectangle, ellipse and lasso selections (selection/_DOCUMENT-selectshape.cpp) ----
  // The rectangle or ellipse from cut.rectSel, combined by the chosen tool's mode.
  void selectRect();
  // The lasso path cut.lassoPts becomes the selection (then the automatic action runs).
  void selectLasso();
  // The end of a shape tool: fresh (w x h, taken over) holds the new shape inside r; it is
  // combined with the selection by mode and recorded, and r widens to the old selection. False
  // when nothing is left selected (both masks freed); the caller rebuilds the outline otherwise.
  bool commitShapeSelection(uint8_t* fresh, _rectd& r, int mode);

  // ---- Selection from a layer, and what the selection holds (selection/_DOCUMENT-selectlayer.cpp) ----
  // The selection from a layer's alpha (a mask layer's grey, its default where it is empty),
  // combined with the selection there is by mode; an empty layer deselects whatever the mode.
  void selectOnLayerCtrl(int slot, int mode = selectionModeFromKeys());
  // Bounding box of the selection, and of its part over visible pixels of the current layer;
  // empty: x1 = w, y1 = h, x2 = y2 = 1 and negative sizes.
  void getSelectedRect(int& x1, int& y1, int& x2, int& y2, int& width, int& height);
  void getSelectedRect_cutAlpha(int& x1, int& y1, int& x2, int& y2, int& width, int& height);
  // Removes the selected pixels from the bundle's layers, one undo step; the selection stays.
  void deleteAllFromSelection();
  // Fills the selection (or the layer) with the main colour, one undo step; withFillSettings
  // takes the fill's blend mode and texture.
  void fillAll(bool withFillSettings);
  // A selected pixel (mask byte index) loses the mask value from its alpha; on a mask layer its
  // colour moves by it towards target (transform/_DOCUMENT-cut.cpp).
  void CutPixelsBezCut(int64_t byteIndex, _layer& layer);
  void CutPixelsBezCutMask(int64_t byteIndex, _layer& layer, int target);
  // The selection from a layer's grey (selection/_qmask.cpp): transparent pixels take the layer's
  // default; recorded with the quick mask's marker.
  void selectOnQmask(int slot);

  // ---- Magic wand and bucket fill (tools/_DOCUMENT-wand.cpp) ----
  // The wand at document pixel (x, y): the region of similar colour becomes the selection,
  // combined by the chosen wand mode; one undo step.
  void Paint(int x, int y, bool on = true, int unused = 0);
  // The bucket fill at (x, y): the region is painted with the main colour through the stroke
  // engine's fill merge, inside the selection; one undo step.
  void Fill(int x, int y, int unused = 0);
  // What the wand and the fill compare on, by the interface's sample options.
  _regionsource regionSource();
  // Tests cell (x, y) of a layer (of the composited image) against the seed and marks a match 255.
  bool paintPixelFind(int x, int y, _rgba seed, uint8_t* mask, int tolerance, int layer);
  bool paintPixelFindRenderdata(int x, int y, _rgba seed, uint8_t* mask, int tolerance);

  // ---- Render data (_DOCUMENT-render.cpp; cutAddcutdFast in transform/_DOCUMENT-cut.cpp) ----
  // Inside makeRenderData, addLayer and addLayerAfter only gather steps, which run
  // together (on the pool when the work is large) before anything else draws; called alone,
  // addLayer composites at once.
  void makeRenderData();
  void addLayer(int slot);
  void addLayerAfter(int slot);
  void addLayerSteps(int slot);
  void markCoveredTiles(_compositestep& st);
  void runCompositeSteps();
  void compositeLayerRows(const _compositestep& st, int ya, int yb);
  void paintedRow(const _compositejob& j, size_t pi, const uint8_t* s, uint8_t* d, int n, const _compositeentry* me,
                  uint8_t* clipBuf);
  std::vector<_compositestep> csteps;  // the pass being gathered
  std::vector<uint8_t> ccovered;       // covered-tile flags of its layer steps
  std::atomic<int32_t> cnextBand{0};   // next band a pool worker takes
  int32_t cpassY1 = 0, cpassY2 = 0, cbandRows = 16;
  uint8_t cgathering = 0;
  // ---- Free transform (transform/_DOCUMENT-cut.cpp, transform/_DOCUMENT-cutpreview.cpp) ----
  // Lifts the selected pixels of the bundle's layers (all their pixels without a selection)
  // into floating buffers under a frame; Esc puts them back. False when nothing was lifted.
  bool Cut();
  bool CutLayer();
  // Lifts what lies under the frame as it stands (the frame-first path).
  bool CutGizmo();
  // Lifters: one pixel (canvas pixel index i, or canvas x, y) of a layer into its floating buffer
  // at byte pos. Off the tile grid they do nothing.
  void CutPixels2(int x, int y, size_t pos, _layer& layer);
  void CutPixels(int64_t i, size_t pos, _layer& layer);
  void CutPixelsMask(int64_t i, size_t pos, _layer& layer);
  void CutPixelsGizmo(int x, int y, size_t pos, _layer& layer, int v);
  void CutPixelsGizmoMask(int x, int y, size_t pos, _layer& layer, int v);
  // Canvas x, y to the current layer's tile column and row.
  void findNxny(int& x, int& y);
  // The floating buffers: every bundle layer's cutd and cutMerged, all or none. False (and
  // "Not enough memory" shown) when memory ran out; nothing changed then.
  bool allocCutBuffers(int w, int h, const std::vector<int>& slots);
  void freeCutBuffers();
  // The transform preview works on mask values rather than colours.
  bool cutMaskMode();
  // The preview: the floating pixels through the frame into the render data (or cutMaskPreview).
  void cutAddcutdFast();
  void cutAddcutdFastGizmo();
  void cutAddcutdFastForSel();
  // The apply (transform/_DOCUMENT-cutapply.cpp): Enter puts the floating pixels down through the
  // frame as one undo step and ends the transform; a frame whose diagonals do not cross stays.
  void cutAddcutdFinal();
  void cutAddcutdFinalGizmo();
  void cutApply();
  // The apply of a dragged selection (on the release): the floating pixels copied unresampled at
  // the frame's corner, clipped to the canvas, with the same record and finish as Enter.
  void cutAddcutdFastFinal();
  // Makes `pixels` (the RGBA of rect in the full-size document) reduced by `factor`, area-averaged,
  // the whole content of layer `slot`, placed at rect's corner divided by the factor. A folder, or
  // a factor that is not a finite number above 0, leaves the layer as it is.
  void reduceBufferAndPutOnLayer(_rectd rect, float factor, int slot, unsigned char* pixels);

  // ---- Layer stack: creating, deleting, current layer, clipping, ordering, folders, bundle
  // (_DOCUMENT-layers.cpp, _DOCUMENT-folders.cpp; getLbundleRect in _lbundle.cpp) ----
  // Kind 0 layer, 1 folder, 2 mask, above the current layer (inside an open current folder);
  // mode 1 tries the fast underlayer path, 0 rebuilds, 2 leaves the underlayer to the caller.
  // True when the current layer was first moved onto its mask. Callers check canAddLayers.
  bool newLayer(int kind, int mode);
  bool newLayer_dopForMakeUnder(int, int slot);
  // Removes the current layer and its mask; the slots stay for undo. rebuildUnderlayer false
  // leaves the underlayer's rebuild to the caller (merge down, which changes the layer below
  // before rebuilding it once).
  void deleteLayer(bool rebuildUnderlayer = true);
  void changeLayer(int slot);
  // Makes the slot current after opening every closed folder that holds it, outermost first,
  // each opening its own undo step (the picks on the canvas and in the pick list).
  void pickLayer(int slot);
  bool setClipping(int slot);
  void clippingCorrect();
  void reflayCorrect();
  // Slot a new layer takes (lowest released, else lowest never used; never 299), -3 when none.
  int freeLayerSlot() const;
  int freeLayerSlotCount() const;
  // The first k slots new layers would take, in the order they take them (fewer when short).
  std::vector<int> freeLayerSlots(int k) const;
  // k more layers fit: the 299-layer limit and k free slots.
  bool canAddLayers(int k) const;
  // Moves the layer at `from` (with its mask) to `to`; it becomes current.
  void swapLayersArrange(int from, int to, int exemptFolder, bool rebuild);
  // Moves the current folder at `from` with its content and mask.
  void swapFoldersArrange(int from, int to, int exemptFolder);
  void deleteFolder();
  // Deletes every selected layer with one structure record.
  void deleteLayersBundle();
  // Takes the given slots out of the stack, closing the gaps they leave; the slots stay, marked
  // deleted, for undo. Slots already out are skipped. The caller records the change.
  void takeOutOfStack(const std::vector<int32_t>& slots);
  int layerHaveMask(int slot) const;
  int numLayersInFolder(int folder) const;
  int layerInNumFolder(int slot, int base) const;
  bool isLayerInInvisibleFolder(int slot) const;
  bool isLayerInCloseFolder(int slot) const;
  int idfOfLastClosedFoldForLayerInIt(int slot) const;
  bool isLastLayInAnyFolder(int slot) const;
  int layerInWhatFolder(int slot) const;
  // For the topmost folder with a mask that holds or is the slot: its slot, member count + 1,
  // lowest position and position; four times -3 when none.
  void seekFolder(int slot, int& folder, int& count, int& lowPos, int& pos) const;
  bool isHaveMasksInFolderWithMask(int from, int to) const;
  // Slots by stack position (size numOflayers; -3 where no slot holds a position).
  std::vector<int> stackOrder() const;
  _rectd getLbundleRect();
  void autoAddSingleFolderToBundle();
  void freeCompositeCache();
  // ---- end of the layer stack block ----

  // ---- Layer flags, picking and bundle commands (_DOCUMENT-flags.cpp, _DOCUMENT-bundle.cpp,
  // _DOCUMENT-duplicate.cpp) ----
  // The caller has set the slot's visible flag; records it and brings the composite up to date.
  void layerVisible(int slot, bool visible);
  // Switches a mask layer off or on and rebuilds the composite at once.
  void disableEnableMask(int slot);
  // Topmost unlocked visible layer with paint under the pointer, or -1; apply makes it current.
  int layerFastSelect(bool apply);
  // Moves the bundle as one block to stack position pos inside folder parent (-1 top level).
  // Refused when pos or parent does not fit the stack.
  void swapLayersArrangeBundle(int pos, int parent);
  // Opacity (param 0, clamped to 0..1) or blend mode (param 1, 0..26) of every member, one step.
  void changeBundle_Params(int param, float value);
  // The opacity slider's live value on every member while it is dragged, without undo.
  void onChangeOpacityLive();
  // Copies of the selected layers stacked directly above them; they become the bundle.
  void duplicateBundle();
  void duplicateLayer();
  void duplicateFolder();
  // A copy's name: " copy" added when missing, cut after it, and the number of other layers
  // whose names hold that text appended when there are any.
  std::wstring copyName(const std::wstring& name, int self) const;
  void groupLayersToFolder();
  void ungroupFolder();

  // ---- Merging and dropping (_DOCUMENT-merge.cpp); each refuses silently ----
  // Merge down: the current layer into the one below (a mask into its layer); several selected
  // layers merge into the lowest.
  void collapseLayer();
  void collapseLayersBundle();
  // A bundle with a folder or two clipped layers flattened into a new layer; true when it was
  // taken (also when memory ran out).
  bool collapseMulti();
  // The current folder flattened into a layer that replaces it.
  void mergeGroup();
  // What shows of the current layer and everything below, flattened into a new layer above it.
  void ctrlAltShiftE();
  // The current layer's paint (its selected share with a selection) into the layer below; the
  // layer stays. Several selected layers drop into the lowest.
  void dropToDownLayer();
  void dropToDownLayerBundle();
  // ---- end of the flags and bundle block ----

  // ---- Mirroring the layer bundle (transform/_DOCUMENT-flip.cpp) ----
  // Mirrors the current layer or bundle left-right (horizontal) or top-bottom; record makes the
  // undo and action records (undo replays with record false).
  void Flip(bool horizontal, bool record);
  // Mirror every layer of the bundle about the bundle's content box.
  void FlipHorz();
  void FlipVert();
  // ---- end of the mirroring block ----

  // ---- Document life cycle and settings (_DOCUMENT-life.cpp, _DOCUMENT-settings.cpp) ----
  // Replaces this record by an empty width x height document of one layer named `name`. False
  // when the recorder refused or memory ran out (the record is then free).
  bool newCanvas(int width, int height, const std::wstring& name);
  // Closes the document in `slot`; a modified one with `ask` only puts the question and stays.
  int closeDoc(int slot, bool ask);
  // Loads each image file into a new layer above the current one, one undo step for all. Files
  // that cannot be read are named in one message and leave no layer behind; the number of
  // layers made is returned.
  int placeImage(const std::vector<std::wstring>& files);
  // Fits the view into the free area between the docked panels, or into the whole window.
  void centerCanvas();
  void centerCanvasWindow();
  // The fast preview while its key is held (tool state 19).
  void fastPreview(bool click);
  bool isColorModeLAB() const { return colorMode == 1 || colorMode == 2; }
  // Colour mode and background without undo; with fill the underlayer is refilled and shown.
  void confirmDocSet(_docset set, bool fill);
  // Colour mode and background with pixel conversion and one undo step (kind 24).
  void changeDocSet(_docset set, bool withUndo, bool convertBg);
  // Replays a kind-24 record: old (undo) or new settings, the pixels come from the record.
  void applyDocSetRecord(const int32_t* values, bool undo);

  // ---- Flattening (_DOCUMENT-flatten.cpp): a stack range composited onto transparency into a
  // caller's rectangle buffer (x2 - x1) x (y2 - y1) RGBA, rows from the top, no background and no
  // paper texture. Each returns true when the buffer was written; a rectangle above the size cap is
  // refused with a message and the buffer left untouched.
  // Blends one layer into a flattening buffer (pool job 8 above 199 tiles).
  void makeUnderLayerFlPng(int slot, uint8_t* buffer, _rectd rect);
  // Positions 0..count - 1, mask groups taken flat.
  bool createBufferForPng(int count, _rectd rect, uint8_t* buffer);
  // Positions from..to with mask groups taken recursively; callers pass depth 0. Nothing unless
  // to < numOflayers and the rectangle is not inverted.
  bool createBufferForPngFromTo_withMaskFolds(int from, int to, _rectd rect, uint8_t* buffer, int depth);
  // Positions from..to (from -1: the bundle with the bases of its clipped layers; -2: what lies
  // over the bundle), selected by hiding the other layers for the time of the call.
  bool createBufferForPngFromTo(int from, int to, _rectd rect, uint8_t* buffer);
  // Bytes of the buffer a flattening of rect needs; 0 when the rectangle is empty or inverted.
  static uint64_t flattenBytes(_rectd rect);
  // Whether flattening may hold rect (it needs up to three buffers of its size at once).
  static bool flattenSizeAllowed(_rectd rect);
  struct _flattengroup {
    int32_t baseSlot = -1, topSlot = -1;
    uint8_t isMaskGroup = 0;
    uint8_t* buffer = nullptr;  // rectangle-sized while the group is being built
  };
  struct _flattenjob {
    int64_t C = 0, R = 0;
    int32_t rows = 0, cols = 0, xrem = 0, yrem = 0, width = 0, height = 0;
    int32_t slot = -3, maskEntry = -1, clipEntry = -1, mode = 0, colorMode = 0;
    float e = 0;
    uint8_t* out = nullptr;  // the output buffer of the job, null outside it
  };
  std::vector<_flattengroup> flattenGroups;
  _flattenjob fjob;

 private:
  void freeBuffers();
  void flattenListGroups();
  void flattenFreeGroups();
  float flattenWeight(int slot) const;
  int flattenGroupAt(int slot, bool mask) const;
};

extern _DOCUMENT* doc;
extern int cd;

// The current document, or null while the table is not made, cd lies outside it or its slot
// holds no document (no layers).
inline _DOCUMENT* currentDoc() { return doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].layers ? &doc[cd] : nullptr; }

// ---- Document life cycle (_DOCUMENT-life.cpp; documents live in slots 1..9, slot 0 is the
// mixing pad) ----
using _bufofwstr = std::vector<std::wstring>;
// Opens an empty document of one layer in the first free slot 1..9 and makes it current; false
// when there is no free slot or the recorder refused (callers ask tooManyDocuments first).
bool newDoc(int width, int height, const std::wstring& name);
void changeDoc(int from, int to);
void switchToNextDocument();
void switchToPreviousDocument();
// True, after "Too many documents. Please close some", when no slot 1..9 is free.
bool tooManyDocuments();
// Asks for image files and places them into the current document as new layers.
void placeImageDialog();
// Slot of the first open user document, -1 when none.
int firstOpenDocument();
// First free slot 1..9, -1 when all are taken.
int firstFreeDocument();
// Whether the machine could hold `bytes` more at all (memory and swap together).
bool machineCanHold(uint64_t bytes);

// ---- Document settings (_DOCUMENT-settings.cpp) ----
// Units: 0 pixels, 1 inches, 2 millimetres, 3 percent of ref. Pixels into the unit (the first
// and third) and the unit into pixels (the second); a resolution or reference of 0 or less gives 0
// instead of dividing by it.
float convertSmToPixels(int unit, float px, float dpi);
float convertPixelsToSm(int unit, float v, float dpi);
float convertSmToPixelsP(int unit, float px, float dpi, float ref);
// True, with the message to show, when a width x height canvas is not allowed.
bool tooLargeCanvas(int width, int height, std::wstring& message);
void equateDocsets(_docset* dst, _docset* src);
void equateDocsets(_docset* dst);
void equateDocsets_cd(_docset* src);
void equateDocsets_cd_texonly(_docset* src);
// A size field's new text rescaled for a resolution edit: the value in pixels times new / old. A
// previous resolution of 0 or less (or unreadable) leaves the value as it was.
float rescaleForDpiEdit(float pixels, float newDpi, const std::wstring& previousDpiText);

// Re-creates the current document's working memory after it was released. False when memory ran
// out (the user was told).
bool changeDocMem();
// A layer slot of a document that has its layers array.
inline bool validSlot(const _DOCUMENT& d, int s) { return d.layers && s >= 0 && s < LAYER_SLOTS; }
inline bool validSlot(const _DOCUMENT* d, int s) { return d && validSlot(*d, s); }
// The document that owns a layer, view, undo history or layer bundle, or null when the table
// holds none (a record standing on its own, or a document torn down out of the table).
_DOCUMENT* docOfLayer(const _layer* l);
_DOCUMENT* docOf(const _canvas* v);
_DOCUMENT* docOf(const _ctrlz* h);
_DOCUMENT* docOf(const _lbundle* b);
// Tells the user that memory ran out.
void reportNotEnoughMemory();
// Tests: the n-th next allocation of a canvas buffer fails as if memory ran out (0 none).
void failCanvasAllocationForTest(int n);
// Tests: the n-th next tile a layer copy makes fails as if memory ran out (0 none).
void failTileCopyForTest(int n);
// Tests: how mergeRowForTest lays the row: pixel by pixel, through the rows at the current vector
// level in place, or through them into a fresh row (as into a tile handed to the undo record),
// starting on a cache line or not.
enum class TestRowPath { Reference, InPlace, FreshAligned, FreshUnaligned };
// Tests: source row s over destination row d (n pixels) by merge down's rule (mergeDown) or the
// drops' at the given opacity, normal mode. A fresh row is copied back into d; what its alpha
// was summed up to is returned (bit 0: all 255, bit 1: all 0), 0 for the other paths. Without
// words the AVX-512 rows leave out their word-product form (as on processors without it).
int mergeRowForTest(float opacity, bool mergeDown, const uint8_t* s, uint8_t* d, int n, TestRowPath path,
                    bool words = true);

// The Deselect command of the menu and the keys: the deselect and its action record.
void deselectCommand();

// Layer stack commands on the current document (they refuse silently).
void newLayer();
void newFolder();
void newMaskLayer();
void deleteLayer();
void clippingLayerOnOff();
void moveLayerAbove();
void moveLayerBelow();
void pushLayerArrangeTo33(int slot);
// Position lock and transparency lock of the selected layers (refused while a rebuild is pending).
void layersLockOnOff();
void preserveLayerOpacityOnOff();
// Clears every pixel of the current layer, or of every selected layer and their masks.
void clearCurrentLayerContent();
void clearCurrentLayerContent_bundle();
// Layer > Duplicate (shortcut false) and its shortcut: a lone folder with its content; otherwise
// the current layer, or with the shortcut the selected layers when there are several or the
// layer has a mask.
void duplicateCommand(bool shortcut);
// Layer > Merge down, Apply mask and their shortcut: a lone folder is flattened, otherwise merge
// down.
void mergeCommand();
// The slot's opacity times that of every folder holding it.
float getLayerOpacity(int slot);
// Entries of the pick list (window 52): slots, top of the stack first.
extern std::vector<int> layerslist;
// Fills layerslist with the layers under the pointer and opens (or closes) the pick list.
void selectLayer();
