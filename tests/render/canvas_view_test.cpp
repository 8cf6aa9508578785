// The canvas view without a GL context: the window <-> document mapping, zoom steps and their
// limits, the zoom anchor, the magnification switch, the upload throttle and point picking.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "platform/_fps.h"
#include "platform/_mac.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "render/_render.h"
#include "ui/_INTERFACE.h"

namespace {

// A document table with slot 1 current, w x h, and a window of 1000 x 800.
class CanvasView : public ::testing::Test {
 protected:
  // Every case starts from the same globals: slot 1 is current, the window is 1000 x 800, the
  // pointer and its last position are at the origin, smoothzoom is 1 and zoom-to-pointer is on.
  // The expected values below are computed from these numbers alone.
  void SetUp() override {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    WindowWidth = 1000;
    WindowHeight = 800;
    mousex = mousey = mouseoldx = mouseoldy = 0;
    smoothzoom = 1.0f;
    opt.zoomToPointer = true;
  }
  // The table is freed, doc is set to null and cd goes back to 1, so none of one case's documents
  // reach the next case.
  void TearDown() override {
    delete[] doc;
    doc = nullptr;
    cd = 1;
  }
  // Slot 1 is the current document because SetUp sets cd = 1. Functions that read the current
  // canvas, such as calPoint, therefore see this canvas.
  _canvas& C() { return doc[1].canvas; }
};

}  // namespace

// The round trip covers 3 zooms, 3 rotations and both mirror states, 18 views, with six points
// each. Two of the points lie outside the 1200 x 900 canvas, so the inverse must hold beyond the
// document too.
TEST_F(CanvasView, CalPointInvertsTheViewTransform) {
  C().init(1200, 900);
  const float zooms[] = {0.01f, 1.0f, 30.0f};
  const float rotations[] = {0.0f, 37.0f, 270.0f};
  const _vec2d points[] = {{0, 0}, {0.5, 0.5}, {1199.5, 899.5}, {613.25, 17.75}, {-40, 950}, {1100, 3}};
  for (float z : zooms)
    for (float r : rotations)
      for (int mirrored = 0; mirrored < 2; mirrored++) {
        C().zoom = z;
        C().rotation = r;
        C().offsetX = 431.5f;
        C().offsetY = -122.25f;
        doc[1].viewMirrored = uint8_t(mirrored);
        const _view v = C().view(mirrored != 0);
        for (const _vec2d& p : points) {
          const _vec2d s = viewDocToWindow(v, p);
          // calPoint takes no view; it reads the current document's canvas and mirror flag. That
          // is why the values above are written into doc[1] before each round trip.
          const _point q = calPoint(float(s.x), float(s.y));
          // The window point is a float, so the error is about its precision over the zoom.
          const double tol = 1e-3 + 4e-7 * (std::abs(s.x) + std::abs(s.y) + 500) / z;
          // For example, at zoom 0.01 near the offset, |s.x| + |s.y| is about 554, so tol = 1e-3 +
          // 4e-7 x 1054 / 0.01, about 0.043 document pixels.
          EXPECT_NEAR(q.posX, p.x, tol) << "zoom " << z << " rot " << r << " mirror " << mirrored;
          EXPECT_NEAR(q.posY, p.y, tol) << "zoom " << z << " rot " << r << " mirror " << mirrored;
        }
      }
}

TEST_F(CanvasView, ViewTurnsClockwiseAndMirrorsAboutTheDocumentWidth) {
  _view v;
  v.offsetX = 100, v.offsetY = 50, v.zoom = 2, v.rotation = 90, v.width = 300;
  // On the y-down screen a clockwise quarter turn takes +x to +y.
  _vec2d s = viewDocToWindow(v, {10, 0});
  // Worked: (10, 0) scaled by 2 is 20 along +x, and the quarter turn sends it to +y, giving (100,
  // 50 + 20).
  EXPECT_NEAR(s.x, 100, 1e-9);
  EXPECT_NEAR(s.y, 70, 1e-9);
  v.rotation = 0, v.mirrored = true;
  s = viewDocToWindow(v, {10, 5});
  // Mirrored, x becomes width − x = 290 before scaling, so the window x is 100 + 2 x 290 = 680 and
  // y is 50 + 2 x 5 = 60.
  EXPECT_NEAR(s.x, 100 + 2 * 290, 1e-9);
  EXPECT_NEAR(s.y, 60, 1e-9);
}

// NaN and infinite window coordinates, a zero zoom, and a view with NaN and infinite fields must
// each still yield finite document points.
TEST_F(CanvasView, NonFiniteWindowPointsAndViewsGiveFinitePoints) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  C().init(100, 100);
  C().offsetX = 10, C().offsetY = 20;
  for (float a : {nan, inf, -inf}) {
    const _point p = calPoint(a, 5);
    EXPECT_TRUE(std::isfinite(p.posX) && std::isfinite(p.posY));
  }
  C().zoom = 0;
  const _point q = calPoint(40, 40);
  EXPECT_TRUE(std::isfinite(q.posX) && std::isfinite(q.posY));
  _view v;
  v.zoom = nan, v.rotation = inf, v.offsetX = nan;
  const _vec2d r = viewWindowToDoc(v, {1, 2});
  EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y));
}

TEST_F(CanvasView, PressureWithoutAPenAndSpeedFromThePointer) {
  C().init(100, 100);
  _wacom w;
  wacom = &w;
  w.penInput = 0;
  w.pressure = 0.3f;
  // Without pen input the tablet's pressure is ignored and 0.99 is reported; with pen input, 1.7
  // comes back clamped to 1.0.
  EXPECT_FLOAT_EQ(calPoint(5, 5).pressure, 0.99f);
  w.penInput = 1;
  w.pressure = 1.7f;
  EXPECT_FLOAT_EQ(calPoint(5, 5).pressure, 1.0f);
  mouseoldx = 0, mouseoldy = 0, mousex = 30, mousey = 40;  // 50 pixels at zoom 1
  // Both readings fit pointer distance over 50: the 3-4-5 move of 50 pixels gives 1.0 and the
  // 25-pixel move gives 0.5.
  EXPECT_FLOAT_EQ(calPoint(5, 5).speed, 1.0f);
  mousex = 15, mousey = 20;
  EXPECT_FLOAT_EQ(calPoint(5, 5).speed, 0.5f);
  // wacom points at the local w, so it is cleared before w goes out of scope.
  wacom = nullptr;
}

TEST_F(CanvasView, TileGridOverlapsByOnePixel) {
  const struct {
    int w, h, across, down;
  } cases[] = {{255, 255, 1, 1}, {256, 255, 2, 1}, {510, 511, 2, 3}, {4000, 3000, 16, 12}, {1, 1, 1, 1}};
  // The counts match size / 255 rounded up, as each 256-pixel tile starts 255 pixels after the
  // previous one: 256 / 255 gives 2, 511 / 255 gives 3, and 4000 / 255, about 15.7, gives 16.
  for (auto c : cases) {
    C().init(c.w, c.h);
    EXPECT_EQ(C().tilesAcross, c.across) << c.w;
    EXPECT_EQ(C().tilesDown, c.down) << c.h;
    EXPECT_EQ(C().tileStep, 255);
    EXPECT_EQ(C().tileSize, 256);
  }
  // These checks run after the loop's last init, so init leaves both steps at 1.008.
  EXPECT_FLOAT_EQ(C().zoomStep, 1.008f);
  EXPECT_FLOAT_EQ(C().resizeStep, 1.008f);
}

TEST_F(CanvasView, ZoomStepsStopAtTheLimits) {
  C().init(400, 300);
  C().zoomStep = 1.008f;
  C().zoom = 30.0f;
  C().zoomRequest = 1;
  // At 30 the step is refused, so the zoom stays exactly at the upper limit.
  C().canvasZoomIn(true);
  EXPECT_EQ(C().zoom, 30.0f);
  C().zoom = 29.9f;
  C().canvasZoomIn(true);
  // 29.9 x 1.008 is about 30.14, and the step is refused rather than clamped to 30.
  EXPECT_EQ(C().zoom, 29.9f);  // 29.9 x 1.008 would pass 30
  C().zoom = 2.0f;
  C().canvasZoomIn(true);
  EXPECT_FLOAT_EQ(C().zoom, 2.016f);

  C().zoom = 0.01f;
  C().zoomRequest = 2;
  C().canvasZoomOut(true);
  EXPECT_EQ(C().zoom, 0.01f);
  EXPECT_EQ(C().zoomRequest, 0);  // the request ends at the lower limit
  C().zoom = 1.0f;
  C().zoomRequest = 2;
  // Zooming out multiplies by 2 − 1.008 = 0.992, not by 1 / 1.008 (about 0.99206), which
  // EXPECT_FLOAT_EQ would tell apart. Away from the limit the request stays set.
  C().canvasZoomOut(true);
  EXPECT_FLOAT_EQ(C().zoom, 0.992f);
  EXPECT_EQ(C().zoomRequest, 2);
}

TEST_F(CanvasView, SmoothZoomEndsWhenItsFactorCrossesOne) {
  C().init(400, 300);
  FPSherz = 0.01;
  smoothzoom = 0.7f;
  C().zoomRequest = 1;
  C().canvasZoomIn(false);
  // The factor is ((0.7 − 0.5) x 4 + 2.5) x 0.01 + 1 = 1.033, and each call lowers smoothzoom by
  // 0.05.
  EXPECT_FLOAT_EQ(C().zoom, float(((0.7 - 0.5) * 4 + 2.5) * 0.01 + 1));
  EXPECT_NEAR(smoothzoom, 0.65f, 1e-6);
  smoothzoom = -5.0f;  // far enough down that the factor drops below 1
  C().canvasZoomIn(false);
  // With −5 the factor is (−5.5 x 4 + 2.5) x 0.01 + 1 = 0.805. Below 1, smoothzoom is reset to 1
  // and the request ends.
  EXPECT_EQ(smoothzoom, 1.0f);
  EXPECT_EQ(C().zoomRequest, 0);
  FPSherz = 0;
}

TEST_F(CanvasView, ZoomAnchorLeavesAMarginAtTheWindowEdges) {
  C().init(400, 300);
  // The fallback is the centre (500, 410): the window's middle in x, and (800 + 20) / 2 in y.
  const _vec2d centre{500, (800 + 20) / 2.0};
  const struct {
    float x, y;
    bool pointerAnchor, zoomToPointer, onPointer;
  } cases[] = {
      {49, 400, true, true, false},   {50, 400, true, true, true},   {951, 400, true, true, false},
      {950, 400, true, true, true},   {500, 49, true, true, false},  {500, 751, true, true, false},
      {49, 400, false, true, true},   {10, 10, false, true, true},   {300, 300, true, false, false},
  };
  // The table shows a 50-pixel margin: x 50 and 950 keep the pointer, while 49 and 951 fall back
  // to the centre, as do y 49 and 751. With pointerAnchor false the pointer is used even at (10,
  // 10); with zoomToPointer off the centre is used.
  for (auto c : cases) {
    mousex = c.x, mousey = c.y;
    opt.zoomToPointer = c.zoomToPointer;
    const _vec2d a = zoomAnchor(c.pointerAnchor);
    const _vec2d want = c.onPointer ? _vec2d{c.x, c.y} : centre;
    EXPECT_EQ(a.x, want.x) << c.x << "," << c.y;
    EXPECT_EQ(a.y, want.y) << c.x << "," << c.y;
  }
  // The anchor keeps its document point through a zoom step.
  opt.zoomToPointer = true;
  mousex = 321, mousey = 234;
  C().offsetX = 40, C().offsetY = 70, C().zoom = 1.5f;
  const _vec2d before = viewWindowToDoc(C().view(false), {321, 234});
  // The anchor here is the pointer at (321, 234), inside the margin, so that window point must map
  // to the same document point after the 1.25 step.
  ASSERT_TRUE(C().zoomBy(1.25, true));
  const _vec2d after = viewWindowToDoc(C().view(false), {321, 234});
  EXPECT_NEAR(after.x, before.x, 1e-3);
  EXPECT_NEAR(after.y, before.y, 1e-3);
}

TEST_F(CanvasView, PixelisedAboveZoom465ByDefault) {
  _options defaults;
  // The threshold is the option's max, and pixelisation starts above (1 − 0.85) x 31 = 4.65. Hence
  // 4.64 is filtered and 4.66 is pixelised.
  const float t = defaults.pixelateZoom.max;
  EXPECT_FLOAT_EQ(t, 0.85f);
  EXPECT_FALSE(_canvas::pixelizedAt(1.0f, t));
  EXPECT_FALSE(_canvas::pixelizedAt(4.64f, t));
  EXPECT_TRUE(_canvas::pixelizedAt(4.66f, t));
  EXPECT_TRUE(_canvas::pixelizedAt(30.0f, t));
  EXPECT_TRUE(_canvas::pixelizedAt(3.2f, 0.9f));  // (1 - 0.9) x 31 = 3.1
}

TEST_F(CanvasView, MirroringTwiceRestoresTheView) {
  C().init(640, 480);
  const float rots[] = {0, 37, 200};
  for (float r : rots) {
    C().offsetX = 120, C().offsetY = 80, C().zoom = 1.7f, C().rotation = r;
    doc[1].viewMirrored = 0;
    // The picture flips about the window's vertical centre line.
    const _vec2d docPt{100, 50};
    // The same document point is placed before and after the flip; the x check is a mirror about x
    // = 500, half the 1000-pixel window.
    const _vec2d s0 = viewDocToWindow(C().view(false), docPt);
    C().reverseCanvas();
    EXPECT_EQ(doc[1].viewMirrored, 1);
    const _vec2d s1 = viewDocToWindow(C().view(true), docPt);
    EXPECT_NEAR(s1.x, 1000 - s0.x, 1e-3) << r;
    EXPECT_NEAR(s1.y, s0.y, 1e-3) << r;
    C().reverseCanvas();
    EXPECT_EQ(doc[1].viewMirrored, 0);
    EXPECT_NEAR(C().offsetX, 120, 1e-3);
    EXPECT_NEAR(C().offsetY, 80, 1e-3);
    EXPECT_NEAR(C().rotation, r, 1e-4);
  }
}

TEST_F(CanvasView, RotationDragTakesTheShorterWayAndStaysInRange) {
  C().init(100, 100);
  C().rotation = 350;
  mouseoldx = 600, mouseoldy = 400;  // right of the window centre (500, 400)
  // The pointer goes from straight right of the centre to straight below it, a 90-degree turn. 350
  // + 90 = 440 is kept in range as 80.
  C().rotateCanvas(500, 500);        // a quarter turn clockwise
  EXPECT_NEAR(C().rotation, 80, 1e-3);
  mouseoldx = 500, mouseoldy = 500;
  // The reverse drag ends at 350, not −10, so the range is kept on the way down as well.
  C().rotateCanvas(600, 400);  // back
  EXPECT_NEAR(C().rotation, 350, 1e-3);
  C().rotation = 10;
  // An angle rise of π/2 subtracts 90 degrees, and 10 − 90 = −80 is left unwrapped.
  C().rotateCanvasAlf(0.1f, 0.1f + float(pi) / 2);  // gestures turn the other way, unbounded
  EXPECT_NEAR(C().rotation, -80, 1e-3);
}

TEST_F(CanvasView, CentringShowsTheDocumentInTheMiddleAt100Percent) {
  C().init(400, 200);
  C().zoom = 3, C().rotation = 45;
  C().centerCanvas100();
  EXPECT_EQ(C().zoom, 1.0f);
  EXPECT_EQ(C().rotation, 0.0f);
  // The expected offsets place the document's centre (200, 100) at window (500, 400): 10 + 490 −
  // 200 = 300 and 395 + 5 − 100 = 300.
  EXPECT_FLOAT_EQ(C().offsetX, 10 + (1000 - 20) / 2.0f - 200);
  EXPECT_FLOAT_EQ(C().offsetY, (800 - 10) / 2.0f + 5 - 100);
}

// Insert: 100 % about the window's centre at any zoom, rotation and mirroring; the document
// point under the centre stays there.
TEST_F(CanvasView, HundredPercentWithoutCentringKeepsTheCentrePoint) {
  C().init(400, 200);
  const float zooms[] = {0.25f, 0.8f, 2.5f, 17.0f};
  const float rotations[] = {0.0f, 33.0f, 270.0f};
  for (float z : zooms)
    for (float r : rotations)
      for (int mirrored = 0; mirrored < 2; mirrored++) {
        C().zoom = z, C().rotation = r;
        C().offsetX = 123.5f, C().offsetY = -47.0f;
        doc[1].viewMirrored = uint8_t(mirrored);
        // view takes the int mirrored as its bool flag. The document point under the window centre
        // is taken before and after, and must move by less than 0.05 document pixels in each of
        // the 24 views.
        const _vec2d before = viewWindowToDoc(C().view(mirrored), {500, 400});
        C().centerCanvas100_nocenter();
        EXPECT_EQ(C().zoom, 1.0f);
        const _vec2d after = viewWindowToDoc(C().view(mirrored), {500, 400});
        EXPECT_NEAR(after.x, before.x, 0.05) << z << " " << r << " " << mirrored;
        EXPECT_NEAR(after.y, before.y, 0.05) << z << " " << r << " " << mirrored;
      }
}

TEST(UploadThrottle, IntervalGrowsWithTheBacklog) {
  // Up to 100 the interval is 0; at 101 it jumps to 20; from 1000 on it stays at 500; NaN gives 0.
  EXPECT_EQ(_strokeoptimize::intervalFor(0), 0);
  EXPECT_EQ(_strokeoptimize::intervalFor(100), 0);
  EXPECT_EQ(_strokeoptimize::intervalFor(101), 20);
  EXPECT_EQ(_strokeoptimize::intervalFor(500), 80);  // 20 + 480 x 0.125
  EXPECT_EQ(_strokeoptimize::intervalFor(1000), 500);
  EXPECT_EQ(_strokeoptimize::intervalFor(25000), 500);
  EXPECT_EQ(_strokeoptimize::intervalFor(std::numeric_limits<double>::quiet_NaN()), 0);

  // Calls on which an upload passes, over 1503 calls.
  auto passes = [](double L) {
    _strokeoptimize s;
    std::vector<int> at;
    for (int call = 1; call <= 1503; call++)
      if (s.needToDrawSubImageFor(L)) at.push_back(call);
    return at;
  };
  EXPECT_EQ(passes(100).size(), 1503u);  // a short backlog uploads every call
  // An interval of 500 lets a call pass once 500 have been skipped, so passes fall on calls 501,
  // 1002 and 1503. A backlog of 5000 shows the same spacing because the interval is capped at 500.
  EXPECT_EQ(passes(1000), (std::vector<int>{501, 1002, 1503}));
  EXPECT_EQ(passes(5000), (std::vector<int>{501, 1002, 1503}));
  // The end of a stroke sets the count high so that the next call uploads at once.
  _strokeoptimize s;
  // A count already above any interval passes at once and restarts the count, so the next call is
  // held back.
  s.count = 10000;
  EXPECT_TRUE(s.needToDrawSubImageFor(1000));
  EXPECT_FALSE(s.needToDrawSubImageFor(1000));
}

TEST_F(CanvasView, ThrottleOnlyWhileAStrokeIsActive) {
  C().init(100, 100);
  std::unique_ptr<_mazok[]> m(new _mazok[2]);
  _mazok* old = mazok;
  mazok = m.get();
  // posX rises by one pixel per sample, so the 2000 published samples from cursor 0 span 1999
  // pixels.
  for (int i = 0; i < 2000; i++) mazok[0].points[size_t(i)].posX = i;  // 1999 pixels of backlog
  mazok[0].publishedTop.store(1999);
  mazok[0].cursor = 0;
  C().strokeOptimize.count = 0;
  // While no stroke is active the throttle is bypassed, whatever the backlog.
  EXPECT_TRUE(C().strokeOptimize.needToDrawSubImage());  // no stroke: always
  C().strokeActive.store(1);
  EXPECT_FALSE(C().strokeOptimize.needToDrawSubImage());
  mazok[0].cursor = 1998;  // two samples waiting
  // With the cursor at 1998 only samples 1998 and 1999 are waiting, one pixel apart. That is a
  // short backlog, so the upload passes at once.
  EXPECT_TRUE(C().strokeOptimize.needToDrawSubImage());
  // mazok is restored before m frees the array it points at.
  mazok = old;
}

TEST_F(CanvasView, PickingReadsTheCompositeAtTruncatedIndices) {
  ASSERT_TRUE(doc[1].init(30, 20, 1));
  _DOCUMENT& d = doc[1];
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 30; x++) {
      uint8_t* p = d.renderData + (size_t(y) * 30 + x) * 4;
      // Red holds x and green holds y, so a picked colour names the pixel it came from. Alpha 7
      // shows that the picked alpha is reported as 255 regardless.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y), p[3] = 7;
    }
  const _rgbaf s = canvasSurroundColour();
  // The surround is turned to bytes by truncating each channel x 255, the form the pick is
  // compared in.
  const _rgba surround{uint8_t(s.r * 255), uint8_t(s.g * 255), uint8_t(s.b * 255), 255};
  const struct {
    float x, y;
    int r, g;  // -1: the surround colour
  } cases[] = {{0, 0, 0, 0},   {29.99f, 19.99f, 29, 19}, {3.7f, 4.2f, 3, 4}, {30, 0, -1, 0},
               {-0.01f, 5, -1, 0}, {5, 20, -1, 0},      {5, -0.5f, -1, 0}, {std::nanf(""), 3, -1, 0}};
  // −0.01 and −0.5 give the surround, not pixel 0, so the range is checked before the coordinates
  // are truncated. NaN also gives the surround.
  for (auto c : cases) {
    const _rgba got = d.canvas.pickColorRgbaPoint(c.x, c.y);
    EXPECT_EQ(got.a, 255);
    if (c.r < 0) {
      EXPECT_EQ(got.r, surround.r) << c.x << "," << c.y;
      EXPECT_EQ(got.g, surround.g) << c.x << "," << c.y;
    } else {
      EXPECT_EQ(got.r, c.r) << c.x << "," << c.y;
      EXPECT_EQ(got.g, c.g) << c.x << "," << c.y;
    }
  }
  // Through the view: window point -> document point -> composite.
  d.canvas.offsetX = 100, d.canvas.offsetY = 200, d.canvas.zoom = 2, d.canvas.rotation = 0;
  // With zoom 2 and offset (100, 200), window (125, 215) maps to document (12.5, 7.5), which is
  // read at pixel (12, 7).
  const _rgba w = d.canvas.pickColorRgba(100 + 2 * 12.5f, 200 + 2 * 7.5f);
  EXPECT_EQ(w.r, 12);
  EXPECT_EQ(w.g, 7);
}

TEST_F(CanvasView, EyedropperSetsTheMainColourFromTheComposite) {
  ASSERT_TRUE(doc[1].init(30, 20, 1));
  _DOCUMENT& d = doc[1];
  uint8_t* p = d.renderData + (size_t(6) * 30 + 9) * 4;
  p[0] = 10, p[1] = 20, p[2] = 30;
  d.canvas.offsetX = 0, d.canvas.offsetY = 0, d.canvas.zoom = 1;
  // Pointer (9.5, 6.5) at zoom 1 with no offset is document (9.5, 6.5), which falls in pixel (9,
  // 6) set above.
  mousex = 9.5f, mousey = 6.5f;
  maincolor = _rgbaf{0, 0, 0, 255};
  d.canvas.pickColor();
  EXPECT_EQ(maincolor.r, 10);
  EXPECT_EQ(maincolor.g, 20);
  EXPECT_EQ(maincolor.b, 30);
  // Outside the canvas the eyedropper changes nothing.
  mousex = 31;
  d.canvas.pickColor();
  EXPECT_EQ(maincolor.r, 10);
}

TEST(OverlayLines, VertexStepFollowsTheLength) {
  const struct {
    double len;
    int step;
  } cases[] = {{5, 1}, {10, 1}, {11, 2}, {50, 2}, {61, 4}, {100, 4}, {401, 10}, {500, 10}, {1001, 20}, {2000, 20}};
  // The step is 1 up to 10, 2 from 11 to 50, 4 from 61 to 100, 10 from 401 to 500, and 20 at 1001
  // and 2000. contrastCircleSegments gives 100 at 199 and 360 at 200.
  for (auto c : cases) EXPECT_EQ(contrastLineStep(c.len), c.step) << c.len;
  EXPECT_EQ(contrastCircleSegments(199), 100);
  EXPECT_EQ(contrastCircleSegments(200), 360);
}

TEST(OverlayLines, VerticesEndOnTheEndPointAndSkipFarOutsidePoints) {
  auto none = [](double, double) { return false; };
  EXPECT_TRUE(contrastLineVertices(0, 0, 0, 0, false, 100, 100, false, none).empty());
  auto v = contrastLineVertices(0, 0, 5, 0, false, 100, 100, false, none);
  // A 5-pixel line at step 1 gives one vertex per pixel, 0 through 5, so six vertices.
  ASSERT_EQ(v.size(), 6u);
  v = contrastLineVertices(0, 0, 99, 0, false, 1000, 1000, false, none);  // step 4, 99 is no multiple
  // With step 4 the second vertex is at 4, yet the last vertex is the end point itself.
  EXPECT_EQ(v.back().x, 99);
  EXPECT_EQ(v[1].x, 4);
  // Clipped lines drop points more than 100 pixels outside; unclipped keep them.
  v = contrastLineVertices(-500, 10, 50, 10, false, 100, 100, false, none);
  ASSERT_FALSE(v.empty());
  // With the sixth argument false, the vertices begin no farther than 100 pixels left of the
  // window; with it true, the far end at −500 is kept.
  EXPECT_GE(v.front().x, -100);
  v = contrastLineVertices(-500, 10, 50, 10, true, 100, 100, false, none);
  EXPECT_EQ(v.front().x, -500);
  // Mirrored: drawn from 90 to 80, colours picked at 10 .. 20.
  std::vector<double> picked;
  v = contrastLineVertices(10, 0, 20, 0, false, 100, 100, true, [&](double x, double) {
    picked.push_back(x);
    return x < 15;
  });
  // Mirrored, each x is drawn at 100 − x, so 10 and 20 become 90 and 80, while the predicate gets
  // the unmirrored x. x < 15 marks the start dark and the end light.
  EXPECT_EQ(v.front().x, 90);
  EXPECT_EQ(v.back().x, 80);
  EXPECT_EQ(picked.front(), 10);
  EXPECT_EQ(picked.back(), 20);
  EXPECT_TRUE(v.front().dark);
  EXPECT_FALSE(v.back().dark);
  // Nothing comes of non-finite ends.
  EXPECT_TRUE(contrastLineVertices(std::nan(""), 0, 5, 5, true, 100, 100, false, none).empty());
}

TEST(OverlayLines, ContrastByLuminanceOrLabLightness) {
  EXPECT_FALSE(overlayDark(_rgba{255, 255, 255, 255}, 0));
  EXPECT_TRUE(overlayDark(_rgba{0, 0, 0, 255}, 0));
  EXPECT_FALSE(overlayDark(_rgba{127, 127, 127, 255}, 0));  // mid grey counts as light
  EXPECT_TRUE(overlayDark(_rgba{126, 255, 255, 255}, 1));   // Lab: lightness alone
  EXPECT_TRUE(outlineIsDarkOn(127, 127, 127, 0));           // black outline on mid grey
  // handleSide returns a document length, so multiplied by the zoom it gives a fixed screen size:
  // 10 pixels at zoom 0.25, and 20 with the second argument 2 at zoom 8.
  EXPECT_FLOAT_EQ(handleSide(1, 1, 0.25f) * 0.25f, 10);     // 10 pixels on screen at any zoom
  EXPECT_FLOAT_EQ(handleSide(1, 2, 8) * 8, 20);
}

TEST_F(CanvasView, AreaPickLoadsBristlesFromTheLayerOrTheGround) {
  ASSERT_TRUE(doc[1].init(300, 200, 1));
  _DOCUMENT& d = doc[1];
  uint8_t* p = d.layers[0].pixelForWrite(20, 10);
  p[0] = 200, p[1] = 10, p[2] = 0, p[3] = 255;
  p = d.layers[0].pixelForWrite(21, 10);
  // Alpha 51 is 20 % of 255, so the expected pick is 0.2 x the layer colour plus 0.8 x the main
  // colour, as in the second case.
  p[0] = 0, p[1] = 0, p[2] = 100, p[3] = 51;  // 20 % over the ground
  auto b = std::make_unique<_brush>();
  _brush* old = brush;
  brush = b.get();
  b->vorsOn = true;
  b->pickUnder = false;
  b->size.max = 10;
  b->squeezeX.cur = b->squeezeY.cur = 1;
  b->vors.assign(1, _vors{});
  b->vors[0].bx = b->vors[0].by = 512;  // the tip's centre
  b->vorsOrder = {0};
  maincolor = _rgbaf{50, 60, 70, 255};
  const struct {
    float x, y, r, g, b;
  } cases[] = {
      {20.5f, 11, 200, 10, 0},                                   // opaque paint
      {21.5f, 11, 0.2f * 0 + 0.8f * 50, 0.8f * 60, 0.2f * 100 + 0.8f * 70},  // partly transparent
      {200.5f, 151, 50, 60, 70},                                 // empty tile: the ground (main colour)
  };
  for (auto c : cases) {
    b->angle.cur = 0;
    // Each case checks the paint colour's red and green, the carried colour's blue, and that the
    // base colour equals the paint colour.
    d.canvas.pickAreaColor(c.x, c.y);
    EXPECT_NEAR(b->vors[0].paintRgba[0], c.r, 0.01) << c.x;
    EXPECT_NEAR(b->vors[0].paintRgba[1], c.g, 0.01) << c.x;
    EXPECT_NEAR(b->vors[0].carriedRgba[2], c.b, 0.01) << c.x;
    EXPECT_EQ(b->vors[0].baseRgba[0], b->vors[0].paintRgba[0]);
  }
  // A bristle outside the canvas keeps its colours.
  b->vors[0].paintRgba[0] = 7;
  d.canvas.pickAreaColor(-30, 5);
  // (−30, 5) is off the canvas, so the bristle's paint colour stays at 7.
  EXPECT_EQ(b->vors[0].paintRgba[0], 7);
  // brush points at b, which the unique_ptr frees at scope end, so the old brush is restored
  // first.
  brush = old;
}
