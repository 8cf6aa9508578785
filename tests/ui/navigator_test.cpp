// The navigator's drag and buttons and the reference panel's own view: the drag brings the
// pointed place to the middle of the canvas whatever the view's turn and mirror, the reference
// view pans, zooms and fits without touching any document's view, and picks from the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "document/docfixture.h"
#include "render/_canvas.h"
#include "uiworld.h"
#include "windows/_keyboard.h"
#include "windows/_wnd-navigator.h"

namespace {

using tstest::UiWorld;

class Navigator : public DocTest {
 protected:
  void SetUp() override {
    keyb = kb_.get();
    makeDoc(400, 300);
  }
  void TearDown() override {
    keyb = oldKeyb_;
    readScreenPixel = oldReader_;
    DocTest::TearDown();
  }
  _wnd& nav() {
    createWndObj(WND_NAVIGATOR);
    _wnd& w = world_.place(WND_NAVIGATOR, 1000, 100, 300, 300);
    w.captionHeight = 20;
    w.redraw = 0;
    return w;
  }
  // What the navigator's drawing leaves: the picture shows the document at `k` picture pixels per
  // document pixel from `at` in the window, and the frame is the free canvas area's top left, top
  // right and bottom right corners mapped into it.
  void drawFrame(double k, _vec2d at) {
    float l = 0, t = 0, r = 0, b = 0;
    getViewRect(&l, &t, &r, &b);
    const float corners[3][2] = {{l, t}, {r, t}, {r, b}};
    for (int i = 0; i < 3; i++) {
      const _point p = calPoint(corners[i][0], corners[i][1]);
      irf->navFrame[i] = {p.posX * k, p.posY * k};
    }
    irf->navPictureOffset = at;
  }
  _vec2d middleOfView() {
    float l = 0, t = 0, r = 0, b = 0;
    getViewRect(&l, &t, &r, &b);
    const _point p = calPoint((l + r) / 2, (t + b) / 2);
    return {p.posX, p.posY};
  }
  UiWorld world_;
  std::unique_ptr<_keyboard> kb_ = std::make_unique<_keyboard>();

 private:
  _keyboard* oldKeyb_ = keyb;
  decltype(readScreenPixel) oldReader_ = readScreenPixel;
};

// The document point under the pointer's place in the picture comes to the middle of the free
// canvas area, over turned and mirrored views and frames near the picture's corners.
TEST_F(Navigator, DragCentresThePointedPlace) {
  _wnd& w = nav();
  const double k = 0.5;
  const _vec2d at{10, 40};
  for (float turn : {0.0f, 30.0f, -75.0f, 180.0f})
    for (bool mirrored : {false, true})
      for (_vec2d target : {_vec2d{200, 150}, _vec2d{20, 10}, _vec2d{390, 290}, _vec2d{5, 280}}) {
        _canvas& c = D().canvas;
        D().viewMirrored = 0;
        c.zoom = 1.5f, c.rotation = 0, c.offsetX = 300, c.offsetY = 120;
        if (mirrored) c.reverseCanvas();
        c.rotation += turn;
        drawFrame(k, at);
        // the pointer where the picture shows the target
        world_.move(float(w.x + at.x + target.x * k), float(w.y + at.y + target.y * k));
        wacom->buttonDown.store(1);
        const float ox = c.offsetX;
        w.redraw = 0;  // drawn since
        w.getMessage(MSG_MOUSE_MOVE);
        wacom->buttonDown.store(0);
        ASSERT_NE(c.offsetX, ox) << "turn " << turn;
        const _vec2d m = middleOfView();
        EXPECT_NEAR(m.x, target.x, 0.5) << "turn " << turn << " mirrored " << mirrored << " at " << target.x << "," << target.y;
        EXPECT_NEAR(m.y, target.y, 0.5) << "turn " << turn << " mirrored " << mirrored << " at " << target.x << "," << target.y;
        EXPECT_TRUE(w.redraw) << "the picture is redrawn before the next step";
        w.redraw = 0;
      }
}

// The drag waits for the frame, the picture's redraw (unless live) and a held button, and stays
// inside the picture rectangle.
TEST_F(Navigator, DragActsOnlyWhenItMay) {
  _wnd& w = nav();
  const _navPicture r = navigatorPicture(w.width, w.height, w.captionHeight);
  EXPECT_FLOAT_EQ(r.x, 6);
  EXPECT_FLOAT_EQ(r.y, 24);
  EXPECT_FLOAT_EQ(r.w, 288);
  EXPECT_FLOAT_EQ(r.h, 300 - 50 - 24 - 4);
  const struct {
    const char* what;
    bool frameOn, dirty, live, button;
    float px, py;  // window-relative
    bool moves;
  } cases[] = {
      {"a drag", true, false, false, true, 50, 60, true},
      {"frame off", false, false, false, true, 50, 60, false},
      {"waiting for the redraw", true, true, false, true, 50, 60, false},
      {"live", true, true, true, true, 50, 60, true},
      {"no button", true, false, false, false, 50, 60, false},
      {"below the picture, on the sliders", true, false, false, true, 50, 280, false},
  };
  for (const auto& c : cases) {
    D().canvas.zoom = 1, D().canvas.rotation = 0, D().canvas.offsetX = 300, D().canvas.offsetY = 120;
    D().viewMirrored = 0;
    drawFrame(0.5, {10, 40});
    irf->navFrameOn = c.frameOn, irf->navLive = c.live;
    world_.move(w.x + c.px, w.y + c.py);
    w.redraw = c.dirty;
    wacom->buttonDown.store(c.button ? 1 : 0);
    w.getMessage(MSG_MOUSE_MOVE);
    wacom->buttonDown.store(0);
    const bool moved = D().canvas.offsetX != 300 || D().canvas.offsetY != 120;
    EXPECT_EQ(moved, c.moves) << c.what;
  }
  irf->navFrameOn = 1, irf->navLive = 0;
}

TEST_F(Navigator, ButtonsFitMirrorShow100AndUnturn) {
  const struct {
    int button;
    void (*same)(_DOCUMENT&);
  } cases[] = {
      {NAV_FIT, [](_DOCUMENT& d) { d.centerCanvas(); }},
      {NAV_MIRROR, [](_DOCUMENT& d) { d.canvas.reverseCanvas(); }},
      {NAV_100, [](_DOCUMENT& d) { d.canvas.centerCanvas100(); }},
      {NAV_RESET_ROTATION, [](_DOCUMENT& d) { d.canvas.rotateCanvasAlf(0, d.canvas.rotation * 3.14159265f / 180); }},
  };
  createWndObj(WND_NAVIGATOR);
  EXPECT_FLOAT_EQ(wnd[WND_NAVIGATOR].x, float(WindowWidth) - 300 - 5) << "5 pixels from the right edge";
  _wnd& w = nav();
  ASSERT_EQ(w.buttons.size(), size_t(NAV_BUTTON_COUNT));
  ASSERT_EQ(w.polzuns.size(), 2u);
  EXPECT_EQ(w.polzuns[NAV_SLIDER_ZOOM].typeId, 128);
  EXPECT_EQ(w.polzuns[NAV_SLIDER_ROTATION].typeId, 127);
  for (const auto& c : cases) {
    auto reset = [&] {
      D().viewMirrored = 0;
      D().canvas.zoom = 2.5f, D().canvas.rotation = 40, D().canvas.offsetX = 77, D().canvas.offsetY = -30;
    };
    reset();
    c.same(D());
    const struct {
      float zoom, rotation, offsetX, offsetY;
    } want{D().canvas.zoom, D().canvas.rotation, D().canvas.offsetX, D().canvas.offsetY};
    const uint8_t wantMirror = D().viewMirrored;
    reset();
    _button& b = w.buttons[size_t(c.button)];
    b.x = 20, b.y = 260, b.w = b.h = 16;  // where the drawing will put it
    world_.press(w.x + 25, w.y + 265);
    world_.release(w.x + 25, w.y + 265);
    b.y = -10000;
    EXPECT_FLOAT_EQ(D().canvas.zoom, want.zoom) << c.button;
    EXPECT_NEAR(D().canvas.rotation, want.rotation, 1e-4) << c.button;
    EXPECT_FLOAT_EQ(D().canvas.offsetX, want.offsetX) << c.button;
    EXPECT_FLOAT_EQ(D().canvas.offsetY, want.offsetY) << c.button;
    EXPECT_EQ(D().viewMirrored, wantMirror) << c.button;
  }
}

// The rotation slider shows the view's turn between 0 and 360, also when the mirror button has
// negated it or a turn the shorter way went past 0 or a full circle.
TEST_F(Navigator, RotationSliderShowsTheTurnWithinACircle) {
  const struct {
    const char* what;
    float rotation;
    bool pressMirror;
    float shown;
  } cases[] = {
      {"turned", 30, false, 30},
      {"turned, then mirrored", 30, true, 330},
      {"mirrored twice", -30, true, 30},
      {"turned back past 0", -75, false, 285},
      {"turned on past a full circle", 370, false, 10},
      {"a hair below 0", -1e-6f, false, 0},
  };
  _wnd& w = nav();
  _button& mirror = w.buttons[NAV_MIRROR];
  _polzun& slider = w.polzuns[NAV_SLIDER_ROTATION];
  for (const auto& c : cases) {
    D().viewMirrored = 0;
    D().canvas.zoom = 2, D().canvas.rotation = c.rotation, D().canvas.offsetX = 77, D().canvas.offsetY = -30;
    if (c.pressMirror) {
      mirror.x = 20, mirror.y = 260, mirror.w = mirror.h = 16;  // where the drawing will put it
      world_.press(w.x + 25, w.y + 265);
      world_.release(w.x + 25, w.y + 265);
      mirror.y = -10000;
      ASSERT_EQ(D().viewMirrored, 1) << c.what;
    }
    slider.calculateParam();
    EXPECT_NEAR(slider.prop.max, c.shown, 1e-3) << c.what;
  }
}

// ---- The reference panel ----

class Reference : public Navigator {
 protected:
  _wnd& refPanel() {
    createWndObj(WND_REF);
    _wnd& w = world_.place(WND_REF, 790, 350, 200, 300);
    irf->ref.x = 10, irf->ref.y = 40, irf->ref.width = 180, irf->ref.height = 240;
    irf->ref.document = cd;
    irf->ref.offsetX = 5, irf->ref.offsetY = 6, irf->ref.scale = 0.5f;
    return w;
  }
};

TEST_F(Reference, FitsTheDocumentIntoThePictureArea) {
  const struct {
    int w, h;
    float area[2];
    float scale, ox, oy;
  } cases[] = {
      {400, 100, {200, 200}, 0.5f, 0, 75},    // wide: the width decides, centred vertically
      {100, 400, {200, 200}, 0.5f, 75, 0},    // tall: the height decides
      {300, 300, {150, 100}, 1.0f / 3, 25, 0},  // square in a wide area
  };
  for (const auto& c : cases) {
    delete[] doc;
    makeDoc(c.w, c.h);
    _ref r;
    r.width = c.area[0], r.height = c.area[1];
    r.fitCanvas();
    EXPECT_EQ(r.scale, 1.0f) << "nothing without a document";
    r.document = cd;
    r.fitCanvas();
    EXPECT_FLOAT_EQ(r.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_NEAR(r.offsetX, c.ox, 1e-4) << c.w << "x" << c.h;
    EXPECT_NEAR(r.offsetY, c.oy, 1e-4) << c.w << "x" << c.h;
  }
}

// Panning and drag-zooming the picture move the panel's own view; the document, here the
// current one and turned, keeps its view exactly.
TEST_F(Reference, PanAndZoomNeverMoveTheDocumentsView) {
  _wnd& w = refPanel();
  _canvas& c = D().canvas;
  c.zoom = 1.7f, c.rotation = 33, c.offsetX = 120, c.offsetY = -40;
  const float before[4] = {c.zoom, c.rotation, c.offsetX, c.offsetY};
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(c.zoom, before[0]) << what;
    EXPECT_EQ(c.rotation, before[1]) << what;
    EXPECT_EQ(c.offsetX, before[2]) << what;
    EXPECT_EQ(c.offsetY, before[3]) << what;
    EXPECT_EQ(cd, 1) << what;
  };
  world_.press(w.x + 50, w.y + 100);
  world_.drag(w.x + 62, w.y + 93);
  EXPECT_FLOAT_EQ(irf->ref.offsetX, 5 + 12);
  EXPECT_FLOAT_EQ(irf->ref.offsetY, 6 - 7);
  EXPECT_FLOAT_EQ(irf->ref.scale, 0.5f);
  unchanged("pan");
  maintool = TOOL_ZOOM;
  world_.drag(w.x + 92, w.y + 93);
  EXPECT_GT(irf->ref.scale, 0.5f) << "a drag to the right zooms in";
  const float in = irf->ref.scale;
  world_.drag(w.x + 52, w.y + 93);
  EXPECT_LT(irf->ref.scale, in);
  unchanged("zoom");
  EXPECT_FLOAT_EQ(mousex, w.x + 52) << "the pointer is put back";
  world_.release(mousex, mousey);
  maintool = TOOL_BRUSH;
  irf->ref.document = -1;
  const float keep = irf->ref.offsetX;
  world_.press(w.x + 50, w.y + 100);
  world_.drag(w.x + 70, w.y + 100);
  EXPECT_EQ(irf->ref.offsetX, keep) << "without a document the picture ignores presses";
}

// A pick reads the frame buffer two pixels up and left of the pointer, rows from the bottom,
// inside the buffer; the picked pixel becomes the main colour.
TEST_F(Reference, PickReadsTheScreenUnderThePointer) {
  const struct {
    float px, py;
    int fx, fy;
  } spots[] = {{100, 50, 98, 948}, {1, 999, 0, 0}, {1700, -20, 1599, 999}};
  for (const auto& s : spots) {
    int fx = -1, fy = -1;
    screenPixelUnder(s.px, s.py, 1600, 1000, fx, fy);
    EXPECT_EQ(fx, s.fx) << s.px << "," << s.py;
    EXPECT_EQ(fy, s.fy) << s.px << "," << s.py;
  }
  static int reads = 0;
  reads = 0;
  readScreenPixel = [](int, int, uint8_t rgba[4]) {
    reads++;
    rgba[0] = 200, rgba[1] = 40, rgba[2] = 10, rgba[3] = 255;
  };
  _wnd& w = refPanel();
  maintool = TOOL_COLOR_PICKER;
  const float keepX = irf->ref.offsetX;
  world_.move(w.x + 50, w.y + 100);
  world_.press(w.x + 50, w.y + 100);
  EXPECT_EQ(reads, 1);
  EXPECT_FLOAT_EQ(maincolor.r, 200);
  EXPECT_FLOAT_EQ(maincolor.g, 40);
  EXPECT_FLOAT_EQ(maincolor.b, 10);
  world_.drag(w.x + 60, w.y + 100);
  EXPECT_EQ(reads, 2) << "picking goes on while the button is held";
  EXPECT_EQ(irf->ref.offsetX, keepX) << "a pick does not pan";
  world_.release(mousex, mousey);
  world_.move(w.x + 5, w.y + 5);  // outside the picture
  wacom->buttonDown.store(1);
  w.getMessage(MSG_MOUSE_MOVE);
  wacom->buttonDown.store(0);
  EXPECT_EQ(reads, 2);
  maintool = TOOL_BRUSH;
}

}  // namespace
