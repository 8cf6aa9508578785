// Stroke objects: the samples of a stroke, the stabiliser that makes them, the dab walk along
// Bezier segments and the per-dab values taken from the brush's dynamic controls.
//
// The road of a stroke, from the pen to the layer's tiles, with the file of each hop:
//   1. SDL pointer events (platform/_mac-events.cpp) and XInput2 pen values
//      (platform/_tablet-xi2.cpp, _tablet.cpp) reach onMouseLeftDown (platform/maincode-input.cpp)
//   2. the brush tool opens the stroke: toolBrush_onMouseLeftDown, mazp_onMouseDown
//      (_mazok-tool.cpp, _mazok.cpp)
//   3. every main-loop step (MyIdle, platform/maincode-idle.cpp) the stabiliser turns the pointer
//      into at most one sample: stabilizer2 (_mazok-stroke.cpp)
//   4. startDraw walks each new segment as a Bezier and places dabs: bezierDraw, Calculates
//      (_mazok-stroke-walk.cpp), with each parameter's per-dab value from calculateMain
//      (_mazok-dyn.cpp, control slots CTRL_* in _brush.h)
//   5. each dab: emitDab (_mazok.cpp), drawTo with its mirrored copies (_mazok-dab.cpp); a mixing
//      brush first picks up the paint under the dab (_mazok-dab-mix.cpp, _layer::blendPick*); the
//      round dab into the document's stroke buffer ldataf (_mazok-dab-round.cpp, _layer::putCircle)
//      or the brush-tip dab (_mazok-dab-form.cpp, _layer::putbrForm)
//   6. the view shows the stroke buffer over the layer (render/_canvas-upload.cpp,
//      document/_DOCUMENT-render.cpp)
//   7. pen-up: toolBrush_onMouseLeftUp (_mazok-tool.cpp), then mlayerToClayer merges the stroke
//      buffer into the layer's tiles with one undo step (_mazok-merge.cpp)
// The round dab's rows and the normal merge run 8 or 16 pixels at a time on the vector widths of
// _strokewide.h, with the bytes of their pixel-by-pixel forms.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "brush/_blur.h"
#include "platform/_globalMATH.h"

class _brush;
class _layer;

// ---- stroke randomness ----
// Every random choice of a stroke (seeds, jitter, random sources, per-stroke values) comes from
// this generator, not the C library's, so a recorded stroke replays the same on every machine.
void strokeSrand(uint32_t seed);
int strokeRand();  // 0 .. 0x7fffffff

// ---- cubic Bezier ----
struct _beziercurve {
  _vec2d p[4];
};
// Point at parameter t by repeated linear interpolation (three lerps, two, one).
_vec2d Beziers(const _vec2d& p0, const _vec2d& p1, const _vec2d& p2, const _vec2d& p3, double t);
_vec2d Beziers(const _beziercurve& c, double t);

// The stabiliser weight of a strength a (0..1): (1 - a)^1.5, set at every press.
float stabilizerWeight(float strength);

// ---- one placed dab ----
// What the stroke engine hands to the dab writers for every dab, a snapshot of the brush's `cur`
// values at that dab (the brush's own `cur` members hold the same values while the dab is drawn).
struct _dab {
  float x = 0, y = 0;        // centre in document pixels, jitter and dab offset included
  float size = 0;            // size.cur, pixels
  float opacity = 0;         // opacity.cur, 0..255
  float transparency = 0;    // transparency.cur, 0..1: the highest alpha the stroke may reach
  float angle = 0;           // angle.cur, degrees
  float r = 0, g = 0, b = 0; // curColor, 0..255
  float a = 1;               // curColor alpha, 0..1
  float blur = 0;            // blur.cur
  float hale = 0;            // hale.cur
  float feature = 0;         // feature.cur
  float colorAmount = 0;     // colorAmount.cur
  float brformColor = 0;     // brformColor.cur
  float squeezeX = 0, squeezeY = 0;
  float texEffect = 0, paperEffect = 0, dblEffect = 0;
  float spacing = 1;         // spacing.cur after the size relation
  float pressure = 0;        // pressure at the dab, interpolated along the segment
  float tilt = 0, speed = 0; // the samples' tilt and speed, interpolated along the segment
  int32_t segment = 0;       // sample index the segment starts at
  int32_t subStep = 0;       // sub-step of the segment walk
  int32_t subSteps = 0;      // sub-steps of the segment
  int32_t object = 0;        // stroke object: 0 main brush, 1 partner of a double brush
  int32_t layer = 0;         // layer slot the dab goes to
};
// Receives each dab after its values are computed and before its rectangle widens the dirty
// rectangles. The dab dispatcher installs itself here; tests install a recorder.
using _dabSink = std::function<void(const _dab&)>;

// ---- view and device state the stroke engine reads ----
// Filled from the current document's view and the pointer before each step; tests and previews
// fill it themselves and clear `fromView`.
struct _strokeenv {
  bool fromView = true;
  float zoom = 1;
  float viewRotation = 0;     // degrees
  bool viewMirrored = false;
  int32_t docWidth = 0, docHeight = 0;
  bool pen = false;           // the pointer is a pen
  float rawPressure = 1;      // the pen's raw pressure (1 without a pen)
  float screenMove = 0;       // screen pixels moved since the previous pointer event
  _vec2d pointerDoc;          // pointer in document pixels (start gate of the walk)
  bool playback = false;      // an action script is being played back
  bool exactReplay = false;   // the script asks for exact replay (stored seeds)
  float playbackSpeed = 1;
};

// ---- the samples of one stroke ----
class _mazpoints {
 public:
  std::vector<_point> samples;
  int64_t top = 0;           // index of the last valid sample
  float maxPressure = 0;     // the tablet's peak pressure during the stroke, stored at pen-up
  int64_t mark = 0;          // top at the start of the current step
};

// ---- the cells a stroke touched ----
// The 128 x 128 canvas cells (the layer tile's size, counted from the canvas's corner) that the
// dabs of a stroke reached, kept beside its dirty rectangle: the merge and its undo record visit
// only the layer tiles under them, and inside those only the 32 x 32 blocks the dabs reached.
// A bit per cell, the list of cells in the order marked, and per cell a bit per block.
class _strokecells {
 public:
  static constexpr int kShift = 7;   // cell side 128
  static constexpr int kSide = 512;  // cells per side: as many as the tile grid has tiles
  static constexpr int kBlockShift = 5, kBlock = 1 << kBlockShift;  // 4 x 4 blocks per cell
  // Marks the cells and blocks that meet canvas rectangle [x1, x2) x [y1, y2); parts off the
  // grid are ignored.
  void mark(double x1, double y1, double x2, double y2);
  // cy * kSide + cx of every marked cell
  const std::vector<int32_t>& list() const { return list_; }
  bool empty() const { return list_.empty(); }
  // Whether the block holding canvas pixel (x, y) was marked.
  bool blockTouched(int x, int y) const {
    if (x < 0 || y < 0 || x >= (kSide << kShift) || y >= (kSide << kShift) || blocks_.empty()) return false;
    const int i = (y >> kShift) * kSide + (x >> kShift);
    const int b = ((y >> kBlockShift) & 3) * 4 + ((x >> kBlockShift) & 3);
    return (blocks_[size_t(i)] >> b) & 1;
  }
  void clear();

 private:
  std::vector<uint64_t> bits_;
  std::vector<uint16_t> blocks_;
  std::vector<int32_t> list_;
  int last_[4] = {-1, -1, -1, -1};  // the blocks (x1, y1, x2, y2) of the last mark, or none
};

// ---- one stroke object ----
class _mazok {
 public:
  static constexpr int kMaxPoints = 100000;
  // Samples stop this far short of the point array's end, leaving room for the end of stroke.
  static constexpr int kPointReserve = 16;

  double stepTime = 0;
  float formSize = 0;
  int32_t formChannels = 1;
  float idleTime = 0;
  float sampleTime = 0;
  float stepBudget = 0;
  float strokeTime = 0;
  float holdTime = 0;
  float pressureBoost = 0;
  float ropeTime = 0;
  int32_t cachedFormIndex = -1;
  float stepRemainder = 0;
  std::vector<_point> points;         // the stroke point array, kMaxPoints samples
  std::vector<_mazpoints> strokes;    // strokes not yet merged; 0 is the one being drawn
  int32_t lastStroke = -1;            // index of the newest stroke
  bool inSegment = false;             // a Bezier segment is being walked
  std::vector<uint8_t> formBitmap, formShifted;
  float prevTangent = 0, prevHandle = 0;
  _point lastPointer;                 // the last stabiliser candidate
  _point lastMove;                    // the candidate of the last accepted move
  int64_t drawLimit = 0;              // copy of publishedTop taken once per step
  std::atomic<int64_t> publishedTop{0};
  int64_t cursor = 0;                 // first sample of the next segment to draw
  std::atomic<uint8_t> active{0};     // bit 0: the stroke is held
  int32_t strokeRect[4] = {EMPTY_RECT_LOW, EMPTY_RECT_LOW, EMPTY_RECT_HIGH, EMPTY_RECT_HIGH};
  int32_t dabRect[4] = {EMPTY_RECT_LOW, EMPTY_RECT_LOW, EMPTY_RECT_HIGH, EMPTY_RECT_HIGH};
  int32_t prevDabRect[4] = {EMPTY_RECT_LOW, EMPTY_RECT_LOW, EMPTY_RECT_HIGH, EMPTY_RECT_HIGH};
  _strokecells touched;               // the cells the dabs inside strokeRect reached
  int32_t maxStepsPerCall = 50;
  float resumeStep = 0;
  int16_t splitCount = 1;
  int16_t splitPoints[1000] = {};
  std::atomic<uint8_t> splitActive{0};
  float strokeLength = 0;

  // Dynamics state kept from dab to dab.
  int32_t lastTiltDirIndex = 0;
  int32_t lastDirectionIndex = 0;
  float jitterDistance = 0;
  float lastAngle = 0;
  int32_t angleRunCount = 0;
  _vec2d curDab;                      // position of the dab being computed

  _strokeenv env;
  _dabSink dabSink;
  int32_t objectIndex = 0;            // 0 main, 1 partner (which entry of `mazok` this is)
  int32_t dabsThisStep = 0;           // dabs drawn by the current walk call
  bool ownRand = false;               // tests: keep the segment seeds already in the samples

  _mazok() : points(kMaxPoints) {}
  _mazok(const _mazok&) = delete;
  _mazok& operator=(const _mazok&) = delete;

  // ---- Sample queue and stabiliser (_mazok.cpp, _mazok-stroke.cpp) ----
  void mazp_onMouseDown();
  int mazp_getMn();
  void mazp_beforeStab();
  void mazp_afterStab();
  void stabilizer2(float x, float y, int brushIndex);
  void stabilizer(_point P, int brushIndex);
  // stabilizer2 after the pointer became a sample: the rope step, then the plain stabiliser.
  void stabilizerFrom(_point P, int brushIndex);
  // The weighted catch-up shared by the plain stabiliser and the rope (steps after snapping).
  void weightedStep(_point P, _brush& B, float H0, float J0, bool rope);
  // The press's share of the stabiliser: timers cleared (the step budget's fraction is kept).
  void clearStabTimers();
  // The stroke's newest sample (a zero sample when the queue is empty).
  _point& lastSample();

  // ---- Dab placement (_mazok-stroke-walk.cpp; stroke measures in _mazok.cpp) ----
  void startDraw();
  void bezierDraw(int layer);
  void Calculates(float subStep, float subSteps, int pointIndex);
  void calculatePuts(float x, float y);
  float strokeRange(int n);
  // Length of the stroke up to sample n, split points skipped (strokeRange without storing).
  float lengthTo(int64_t n) const;
  // lengthTo for the dynamics of the segment being walked (cached prefix).
  float walkLength(int64_t index) const;
  mutable int64_t lengthCacheIndex = -1;
  mutable float lengthCacheValue = 0;
  float calcPressureBezier(float subStep, float subSteps);

  // ---- Per-dab dynamics (_mazok-dyn.cpp) ----
  float calculateMain(float a, float b, int index, int ch);
  float calculateAngle(float a, float b, int index);
  void calculateJitter(float a, float b, int index);
  void calculateOpacity(float a, float b, int index);
  void calculateSize(float a, float b, int index);
  void calculateFeature(float a, float b, int index);
  void calculateStabilizer(float a, float b, int index);
  void calculateSpacing(float a, float b, int index);
  void calculateHale(float a, float b, int index);
  void calculatePack(float a, float b, int index);
  void calculateColorAmount(float a, float b, int index);
  void calculateColor(float a, float b, int index);
  void calculateTexture(float a, float b, int index);
  void calculateSqueeze(float a, float b, int index);
  void calculateVorssize(float a, float b, int index);

  // ---- End of stroke (_mazok-merge.cpp) and state (_mazok.cpp) ----
  void mlayerToClayer();
  // Back to idle: nothing queued for drawing, no split, no half-drawn segment.
  void resetToIdle();

  // Reads zoom, rotation, document size and pointer device into `env` (unless `fromView` is off).
  void refreshEnv();
  // Random seed of the segment starting at sample i: a new one stored with the sample, or the
  // stored one while a script replays exactly.
  int32_t segmentSeed(int64_t i);
  // The dab record of the brush's current values at (x, y).
  _dab makeDab(float x, float y, int segment, float subStep, float subSteps, int layer) const;
  // Hands a dab to the sink and widens the dirty rectangles by it.
  void emitDab(float x, float y, int segment, float subStep, float subSteps, int layer);

  // ---- Dab dispatch (_mazok-dab.cpp, _mazok-dab-blur.cpp), the end of the stroke and the merge
  // into the layer (_mazok-tool.cpp, _mazok-merge.cpp) ----
  _blur pickup;                             // smudge pick-up grid
  static inline uint8_t antialiasing = 1;   // the interface's antialiasing switch
  static inline uint8_t exactPosition = 0;  // the interface's exact-position switch
  static inline _dabtexture dabTexture[2];  // the brush texture per stroke object
  int32_t fillRect[5] = {0, 0, 0, 0, 0};    // fill merge job: x1, y1, x2, y2, tiles
  std::vector<int32_t> fillTiles;           // fill merge job: its layer tiles, in row order
  // Draws one dab of `brush` at document (x, y), with its mirrored copies.
  void drawTo(double x, double y, _layer* layer);
  // Marks the cells a dab of `brush` at document (x, y) may reach in `touched`, in both stroke
  // objects as their dirty rectangles are widened together.
  void markTouched(float x, float y);
  // Makes drawTo the receiver of this object's dabs (into the current document's layer slot).
  void installDabDispatch();
  // Finishes the newest stroke's samples for a pen-up at window (x, y).
  void lastPoint(float x, float y, int brushIndex);
  // The fill merge. A fill that marked the cells it wrote in `touched` merges the tiles under them;
  // one that marked none merges every tile of its rectangle.
  void mlayerToClayerForFill(int x1, int y1, int x2, int y2);
  void mlayerToClayerForFill_coreTHREAD(int worker);
  void clearMask();

  // ---- Brush-tip bitmap (_mazok-dab-form.cpp) ----
  // What the last form build was made for; a dab with the same key reuses the bitmap.
  struct FormKey {
    bool valid = false;
    float size = 0, angle = 0, squeeze = 0;
    int32_t index = -1;
    bool reflected = false, flipX = false, flipY = false;
  };
  FormKey formKey;
  int64_t formBuilds = 0;        // rebuilds of formBitmap by scalebrForm2, for tests and benchmarks
  int32_t formSide = 0;          // side of the image in formBitmap
  bool copyIsReflected = false;  // the symmetry copy being drawn is a reflection
  // pending: set by the symmetry copies once they are drawn
  // One bilinear sample of channel `channel` of a side x side image of c bytes per pixel; the
  // right and bottom neighbours repeat the last column and row.
  static uint8_t bilinear(const uint8_t* data, int c, float x, float y, int channel, int side);
  // Scales and turns the current brush's form into formBitmap for the dab being drawn, from its
  // reduced copies for small sizes; kept while size, angle, form, squeeze, flips and reflection stay.
  void scalebrForm2();
  // The same for previews and bristles: the whole form, no squeeze, no size floor; mode 33 adds
  // no tip rotation. The second argument is unused.
  void scalebrForm(float mode, float unused);
  // formShifted: formBitmap moved by the sub-pixel part of the dab position (x, y), two pixels
  // wider and taller.
  void Antialiasing(float x, float y);
};

// Mixes the pixels of a colour form into the dab colour, one dab at a time (_mazok-dab-form.cpp).
class _brformaddcolor {
 public:
  uint8_t dst[4] = {}, src[4] = {};
  _hsb hsb;
  float w = 0;  // the form-colour amount
  bool anyVariation = false, hueVar = false, satVar = false, briVar = false, plain = false;
  // Reads the current brush's form-colour settings once per dab.
  void precalc();
  // The form pixel P (RGBA) laid into the colour (0..255) by the brush's form-colour mode.
  void addColor(const uint8_t* P, float* r, float* g, float* b);
};

// ---- Brush tool entry (_mazok-tool.cpp) ----
// Press (true when refused) and pen-up at window pixels.
// Output of a response curve at x (curves store y downward); 1 - x when the curve gives none.
float curveY(const class _graphminibase& c, float x);
bool toolBrush_onMouseLeftDown(float x, float y);
// A Shift press: the stroke runs straight from start to end at full pressure (start, eleven points
// along the line, then the pointer's own sample).
void straightLineSamples(_mazpoints& st, _point start, const _point& end);
void toolBrush_onMouseLeftUp(float x, float y);
// A stroke of at most two samples is a click: one dab at its first sample.
void mazokClickDab();

extern _mazok* mazok;  // two objects: 0 the main brush, 1 the partner of a double brush
extern int cm;         // the stroke object being computed
extern bool dilurfl;   // the current brush paints in dilution mode
