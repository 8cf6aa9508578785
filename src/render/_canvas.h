// The on-screen view of one document: view tiles, dirty rectangle, zoom, pan and rotation, and the
// mapping between window pixels and document pixels.
//
// Defined in:
//   _canvas.cpp           record, view tiles, mapping, zoom, rotation
//   _canvas-upload.cpp    uploading the dirty rectangle
//   _canvas-pick.cpp      colour picking
//   _canvas-testhook.cpp  the start-up hook of the GUI tests
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/_globalMATH.h"

// Upload throttle while a long stroke backlog is still being drawn.
class _strokeoptimize {
 public:
  // Calls since the last upload; the stroke road adds each step's dabs and sets 10000 at a
  // stroke's end so that the next upload passes.
  int32_t count = 0;

  bool needToDrawSubImage();
  // The same decision for a stroke in progress with a backlog polyline of length L.
  bool needToDrawSubImageFor(double L);
  // Calls skipped between uploads for a backlog polyline of length L.
  static int32_t intervalFor(double L);
};

// The values that place a document in the window. A document point p is drawn at
// offset + R(rotation) x zoom x M(p), M mirroring x about the document's width when set.
struct _view {
  double offsetX = 0, offsetY = 0;
  double zoom = 1;
  double rotation = 0;  // degrees, clockwise on the y-down screen
  bool mirrored = false;
  double width = 0;     // document width, the mirror's axis
};

// Window point of a document point.
_vec2d viewDocToWindow(const _view& v, _vec2d p);
// Document point of a window point (unscale, inverse rotation, mirror). Non-finite input or a
// degenerate view gives a finite point.
_vec2d viewWindowToDoc(const _view& v, _vec2d s);

class _canvas {
 public:
  _strokeoptimize strokeOptimize;
  int32_t dabsThisStep = 0;
  uint32_t* tiles = nullptr;  // GL texture ids, tilesAcross x tilesDown, row-major
  int32_t tilesAcross = 0;
  int32_t tilesDown = 0;
  int32_t tileSize = 256;
  int32_t tileShift = 8;
  int32_t tileStep = 255;     // neighbouring tiles share one column or row of pixels
  std::atomic<uint8_t> strokeActive{0};
  uint8_t* staging = nullptr;  // tileSize x tileSize x 4 bytes
  // Dirty rectangle in canvas pixels, x2 and y2 exclusive; empty as emptyRect makes it.
  int32_t docPutx1 = EMPTY_RECT_LOW;
  int32_t docPutx2 = EMPTY_RECT_HIGH;
  int32_t docPuty1 = EMPTY_RECT_LOW;
  int32_t docPuty2 = EMPTY_RECT_HIGH;
  int32_t width = 0;
  int32_t height = 0;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float zoom = 1.0f;
  float rotation = 0.0f;
  int32_t zoomRequest = 0;     // 1 zoom in, 2 zoom out (set by the wheel)
  float zoomStep = 1.008f;     // multiplicative zoom step of this tick
  float resizeStep = 1.008f;   // brush-size step factor of this tick

  // Earlier spellings of width and height, kept while code written against them moves over.
  int32_t& docWidth = width;
  int32_t& docHeight = height;

  static constexpr float kMinZoom = 0.01f;
  static constexpr float kMaxZoom = 30.0f;

  _canvas() = default;
  ~_canvas();
  _canvas(const _canvas&) = delete;
  _canvas& operator=(const _canvas&) = delete;

  void init(int w, int h);
  // Deletes the view tile textures and frees the tile-id array.
  void deleteTiles();
  void freeStaging();

  // The view of this canvas with a document's mirror flag.
  _view view(bool mirrored) const;

  // Upload (dirty rectangle -> render data -> view tiles)
  void drawSubImage();
  void layerToData();
  // Copies the rectangle (canvas pixels, clamped) of an RGBA image of this canvas's size into the
  // view tiles; returns the number of tiles updated.
  int uploadRect(const uint8_t* image, int x1, int y1, int x2, int y2);
  void normalizePutxPuty();
  bool dirtyEmpty() const { return docPutx1 >= docPutx2 || docPuty1 >= docPuty2; }
  void emptyDirty() { docPutx1 = docPuty1 = EMPTY_RECT_LOW, docPutx2 = docPuty2 = EMPTY_RECT_HIGH; }

  // Zoom, centring, rotation, mirror
  void resetZoom();
  void canvasZoomIn(bool pointerAnchor);
  void canvasZoomOut(bool pointerAnchor);
  // One zoom step by a factor about the anchor chosen for pointerAnchor. False when the zoom
  // limit stopped it.
  bool zoomBy(double factor, bool pointerAnchor);
  void centerCanvas100();
  void centerCanvas100_nocenter();
  void rotateCanvas(float x, float y);
  void rotateCanvasAlf(float a, float b);
  void reverseCanvas();
  void canvasRotate();
  void canvasFastZoom();
  void canvasMove();
  void pixelizeOnZoom();
  // True when the view tiles are magnified without filtering at this zoom.
  static bool pixelizedAt(float zoom, float threshold);

  // Colour picking
  _rgba pickColorRgbaPoint(float x, float y);
  _rgba pickColorRgba(float x, float y);
  void pickColor();
  void pickAreaColor(float x, float y);
};

// Window point to stroke sample with the current document's view and the tablet state.
_point calPoint(float x, float y);
// The same with the view of the stroke thread's snapshot.
_point calPoint_THREAD(float x, float y);
bool mouseInEdge(_vec2d a, _vec2d b, float halfWidth, float inset);
bool mouseInRectDisp(float x, float y, float w, float h);
// Width of the docked panel columns on one side of the window (0 left, 1 right), window pixels.
int dockedWidth(int side);
// Free canvas area of the window: left, top, right, bottom.
void getViewRect(float* left, float* top, float* right, float* bottom);
void setDocputs(int x1, int y1, int x2, int y2);
void rect2docputs(_rectd r);
void docputs2rect(_rectd* r);
bool pointInRect(int x, int y, _rectd r);
void zoomRef(float step);
// The anchor of a zoom step: the pointer when it lies inside the window less the margin and
// zoom-to-pointer is on, otherwise the centre of the free canvas area.
_vec2d zoomAnchor(bool pointerAnchor);

// The colour around the canvas; points outside the canvas pick it.
_rgbaf canvasSurroundColour();

// Applies a picked colour to the main or second colour and the colour pickers.
void colorDop(unsigned char* rgb);

class _DOCUMENT;
// Paints the test pattern of the canvas tests into layers 0 and 1 of a document.
void paintCanvasTestLayers(_DOCUMENT& d);
// Test start-up hook read from TESSARO_TEST_CANVAS (see _canvas-testhook.cpp); once per run.
void runCanvasTestHook();

extern float smoothzoom;  // 1.0 while no smooth zoom runs
extern float bias;        // texture LOD bias of the view tiles
