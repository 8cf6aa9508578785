// The navigator (window 8) and the reference panel (window 37) drawn against the recording
// stand-in: the thumbnail's fit, zoom and place, the view frame's corners under turned and
// mirrored views, the reference picture's view and mirroring, and `cd` with every borrowed view
// given back after each pass, also when the pass fails halfway.
#include "render/gltarget.h"  // first: it brings the GL 2.x entry points

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/docfixture.h"
#include "files/_language.h"
#include "render/_canvas.h"
#include "render/_render.h"
#include "support/drawrecorder.h"
#include "ui/uiworld.h"
#include "windows/_tools.h"
#include "windows/_wnd-navigator.h"

namespace {

using tstest::DrawRecorder;

constexpr double kPi = 3.14159265358979323846;

class ViewPanels : public DocTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 800; i++) swprintf(texts_[i], LOC_LEN, L"t%d", i);
    loc = texts_.get();
    makeDoc(400, 300);
    D().name = L"Sketch";
  }
  void TearDown() override {
    loc = oldLoc_;
    DocTest::TearDown();
  }
  _wnd& window(int id, float w, float h) {
    createWndObj(id);
    _wnd& W = world_.place(id, 900, 100, w, h);
    W.captionHeight = 20;
    return W;
  }
  // Opens a second document in slot 2.
  _DOCUMENT& second(int w, int h) {
    EXPECT_TRUE(doc[2].init(w, h, 1));
    doc[2].name = L"Photo";
    return doc[2];
  }
  struct View {
    float ox, oy, zoom, rot;
    uint8_t mirrored;
    bool operator==(const View&) const = default;
  };
  static View viewOf(const _DOCUMENT& d) {
    return {d.canvas.offsetX, d.canvas.offsetY, d.canvas.zoom, d.canvas.rotation, d.viewMirrored};
  }
  void setView(_DOCUMENT& d, float ox, float oy, float zoom, float rot, bool mirrored) {
    d.canvas.offsetX = ox, d.canvas.offsetY = oy, d.canvas.zoom = zoom, d.canvas.rotation = rot;
    d.viewMirrored = mirrored ? 1 : 0;
  }

  tstest::UiWorld world_;

 private:
  std::unique_ptr<wchar_t[][LOC_LEN]> texts_ = std::make_unique<wchar_t[][LOC_LEN]>(800);
  wchar_t (*oldLoc_)[LOC_LEN] = loc;
};

// ---- Navigator ----

// The thumbnail stands centred in the picture area at 5 % of the document times the fit factor,
// fitting the width of a wide document and the height of a tall one, whatever the panel's shape;
// it is drawn through the canvas pass with an unturned, unmirrored view that is gone afterwards.
TEST_F(ViewPanels, NavigatorFitsTheThumbnailIntoItsArea) {
  const struct {
    const char* what;
    int docW, docH;
    float W, H;
    float k;            // expected fit factor
    float vx, vy, vw, vh;  // expected viewport, texture pixels (rows from the bottom of 1024)
  } cases[] = {
      // area 280 x 215 from (10, 24)
      {"wide document, square panel", 4000, 1000, 300, 300, 1.4f, 10, 857, 280, 70},
      {"tall document, square panel", 1000, 4000, 300, 300, 1.075f, 123, 785, 53, 215},
      // area 180 x 515: a tall, narrow panel
      {"tall document, narrow panel: fits the width", 1000, 2000, 200, 600, 3.6f, 10, 562, 180, 360},
      {"very tall document, narrow panel: fits the height", 500, 4000, 200, 600, 2.575f, 67, 485, 64, 515},
  };
  for (const auto& c : cases) {
    _wnd& w = window(WND_NAVIGATOR, c.W, c.H);
    D().canvas.width = c.docW, D().canvas.height = c.docH;
    setView(D(), 120, 80, 0.5f, 30, true);
    const View before = viewOf(D());
    DrawRecorder rec;
    w.drawObjects();
    const auto canvas = rec.of("canvas");
    ASSERT_EQ(canvas.size(), 1u) << c.what;
    EXPECT_EQ(canvas[0].document, cd);
    EXPECT_NEAR(canvas[0].zoom, c.k * 0.05f, 1e-5) << c.what;
    EXPECT_EQ(canvas[0].offsetX, 0);
    EXPECT_EQ(canvas[0].offsetY, 0);
    EXPECT_EQ(canvas[0].rotation, 0);
    EXPECT_FALSE(canvas[0].mirrored);
    const auto vp = rec.of("viewport");
    ASSERT_GE(vp.size(), 1u);
    EXPECT_NEAR(vp[0].x, c.vx, 1) << c.what;
    EXPECT_NEAR(vp[0].y, c.vy, 1) << c.what;
    EXPECT_NEAR(vp[0].w, c.vw, 1) << c.what;
    EXPECT_NEAR(vp[0].h, c.vh, 1) << c.what;
    EXPECT_TRUE(viewOf(D()) == before) << c.what << ": the document's view is given back";
  }
}

// The frame's corners, in order along the top edge and down the right: a turned view turns the
// frame the other way, a mirrored one mirrors it, and the frame is the free canvas area's size.
// The first three corners are what the drag reads: a press where the picture shows a document
// point brings that point to the middle of the canvas.
TEST_F(ViewPanels, NavigatorFrameFollowsTheViewAndSteersTheDrag) {
  const struct {
    float turn;
    bool mirrored;
  } cases[] = {{0, false}, {30, false}, {-75, false}, {0, true}, {30, true}};
  for (const auto& c : cases) {
    _wnd& w = window(WND_NAVIGATOR, 300, 300);
    w.redraw = 0;
    setView(D(), 300, 120, 1.5f, 0, false);
    if (c.mirrored) D().canvas.reverseCanvas();
    D().canvas.rotation += c.turn;
    DrawRecorder rec;
    w.drawObjects();
    const auto lines = rec.of("lines");
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<_vec2d>& q = lines[0].points;
    ASSERT_EQ(q.size(), 5u);
    EXPECT_NEAR(q[4].x, q[0].x, 1e-4) << "closed";
    EXPECT_NEAR(q[4].y, q[0].y, 1e-4);
    float l = 0, t = 0, r = 0, b = 0;
    getViewRect(&l, &t, &r, &b);
    // thumbnail: 400 x 300 in a 280 x 215 area: k = 280 / 20, 0.05 k picture pixels per pixel,
    // 280 x 210 standing 2.5 below the area's top
    const double f = 0.05 * 14;
    const double top = std::hypot(q[1].x - q[0].x, q[1].y - q[0].y);
    const double side = std::hypot(q[2].x - q[1].x, q[2].y - q[1].y);
    EXPECT_NEAR(top, (r - l) / 1.5 * f, 1e-3) << c.turn;
    EXPECT_NEAR(side, (b - t) / 1.5 * f, 1e-3) << c.turn;
    const double angle = std::atan2(q[1].y - q[0].y, q[1].x - q[0].x) * 180 / kPi;
    const double expected = c.mirrored ? 180 + c.turn : -c.turn;
    EXPECT_NEAR(std::remainder(angle - expected, 360.0), 0, 1e-3) << "turn " << c.turn << " mirrored " << c.mirrored;
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(irf->navFrame[i].x, q[size_t(i)].x, 1e-3) << "corner " << i;
      EXPECT_NEAR(irf->navFrame[i].y, q[size_t(i)].y, 1e-3) << "corner " << i;
    }
    EXPECT_EQ(irf->navPictureOffset.x, 10);
    EXPECT_EQ(irf->navPictureOffset.y, 24);

    // The document point (100, 250) shows in the picture at thumbnail corner + point * f.
    world_.move(w.x + 10 + float(100 * f), w.y + 24 + 2.5f + float(250 * f));
    wacom->buttonDown.store(1);
    w.redraw = 0;
    w.getMessage(MSG_MOUSE_MOVE);
    wacom->buttonDown.store(0);
    const _point m = calPoint((l + r) / 2, (t + b) / 2);
    EXPECT_NEAR(m.posX, 100, 0.5) << "turn " << c.turn << " mirrored " << c.mirrored;
    EXPECT_NEAR(m.posY, 250, 0.5) << "turn " << c.turn << " mirrored " << c.mirrored;
  }
}

// Live mode keeps the navigator dirty every frame, except while a layer is dragged in the layers
// panel (a move-layer drag outside a free transform); the frame switch hides the frame.
TEST_F(ViewPanels, NavigatorLiveUpdateAndFrameSwitch) {
  const struct {
    const char* what;
    bool live, moveLayer, button, transform, frameOn;
    bool dirtyAgain, frame;
  } cases[] = {
      {"live", true, false, false, false, true, true, true},
      {"not live", false, false, false, false, true, false, true},
      {"live, a layer dragged", true, true, true, false, true, false, true},
      {"live, move-layer tool without a drag", true, true, false, false, true, true, true},
      {"live, moving inside a free transform", true, true, true, true, true, true, true},
      {"frame off", false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    _wnd& w = window(WND_NAVIGATOR, 300, 300);
    irf->navLive = c.live, irf->navFrameOn = c.frameOn;
    tool = c.moveLayer ? TOOL_MOVE_LAYER : TOOL_BRUSH;
    wacom->buttonDown.store(c.button ? 1 : 0);
    D().cut.active = c.transform ? 1 : 0;
    w.holdDirty = 0;
    DrawRecorder rec;
    w.drawObjects();
    EXPECT_EQ(w.holdDirty != 0, c.dirtyAgain) << c.what;
    EXPECT_EQ(rec.drew("lines"), c.frame) << c.what;
  }
  D().cut.active = 0;
  wacom->buttonDown.store(0);
  irf->navLive = 0, irf->navFrameOn = 1;
}

// The controls below the picture: the sliders and the four buttons where the panel's size puts
// them, the mirror button red while the view is mirrored.
TEST_F(ViewPanels, NavigatorControlsAndMirrorMark) {
  for (bool mirrored : {false, true}) {
    _wnd& w = window(WND_NAVIGATOR, 300, 260);
    D().viewMirrored = mirrored;
    DrawRecorder rec;
    w.drawObjects();
    const _drawcall* zoom = rec.control(&w.polzuns[NAV_SLIDER_ZOOM]);
    const _drawcall* turn = rec.control(&w.polzuns[NAV_SLIDER_ROTATION]);
    ASSERT_TRUE(zoom && turn);
    EXPECT_EQ((std::vector<float>{zoom->x, zoom->y, zoom->w, zoom->h}), (std::vector<float>{10, 205, 235, 20}));
    EXPECT_EQ(turn->y, 227);
    const struct {
      int button;
      float x, y;
    } places[] = {{NAV_FIT, 250, 207}, {NAV_MIRROR, 273, 207}, {NAV_100, 250, 228}, {NAV_RESET_ROTATION, 273, 228}};
    for (const auto& p : places) {
      const _drawcall* b = rec.control(&w.buttons[size_t(p.button)]);
      ASSERT_NE(b, nullptr) << p.button;
      EXPECT_EQ((std::vector<float>{b->x, b->y, b->w, b->h}), (std::vector<float>{p.x, p.y, 16, 16})) << p.button;
    }
    const _rgbaf mark = rec.control(&w.buttons[NAV_MIRROR])->colour;
    const _rgbaf want = mirrored ? themeColour(RED) : themeColour(BLACK);
    EXPECT_EQ((std::vector<float>{mark.r, mark.g, mark.b}), (std::vector<float>{want.r, want.g, want.b}));
  }
}

// Drawn for real: the picture is the whole document, corner to corner, whatever part of it the
// turned and zoomed canvas shows. Each picture pixel is compared with the composite averaged over
// the document pixels it covers (the view tiles are mipmapped).
TEST_F(ViewPanels, NavigatorPictureShowsTheWholeDocument) {
  if (!tstest::sharedGL().ok()) GTEST_SKIP() << tstest::sharedGL().why();
  ASSERT_TRUE(D().init(600, 400, 2));
  paintCanvasTestLayers(D());
  D().canvas.drawSubImage();
  _wnd& w = window(WND_NAVIGATOR, 300, 300);
  irf->navFrameOn = 0;
  setView(D(), 700, 100, 8, 30, false);
  tstest::GLTarget t(1024, int(w.maxHeight));
  t.clear(0, 0, 0, 1);
  w.drawObjects();
  t.read();
  irf->navFrameOn = 1;
  // area 280 x 215 from (10, 24); the 600 x 400 document fits its width: 280 x 186.67 picture
  // pixels standing 14.17 below the area's top, on the rows the viewport rounds it to
  const double f = 280.0 / 600, top = 24 + (215 - 400 * f) / 2;
  const int row0 = 1024 - int(1024 - top - 400 * f) - int(400 * f), rows = int(400 * f);
  const double rowScale = 400 * f / rows;
  const uint8_t* rd = D().renderData;
  auto covered = [&](double u, double v, int ch) {  // the composite over one picture pixel
    const int x0 = std::max(0, int(u - 0.5 / f)), x1 = std::min(599, int(u + 0.5 / f));
    const int y0 = std::max(0, int(v - 0.5 / f)), y1 = std::min(399, int(v + 0.5 / f));
    double sum = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) sum += rd[(size_t(y) * 600 + size_t(x)) * 4 + size_t(ch)];
    return sum / ((x1 - x0 + 1) * (y1 - y0 + 1));
  };
  struct Quarter {
    int checked = 0, off = 0;
    double sum = 0;
  } quarters[4];
  for (int r = 2; r < rows - 2; r++)
    for (int x = 12; x < 288; x++) {
      const double u = (x - 10 + 0.5) / f, v = (r + 0.5) * rowScale / f;
      Quarter& q = quarters[(u >= 300 ? 1 : 0) + (v >= 200 ? 2 : 0)];
      for (int ch = 0; ch < 3; ch++) {
        const double d = std::abs(t.at(x, row0 + r)[ch] - covered(u, v, ch));
        q.sum += d;
        q.off += d > 24;
      }
      q.checked += 3;
    }
  const char* names[4] = {"top left", "top right", "bottom left", "bottom right"};
  for (int i = 0; i < 4; i++) {
    const Quarter& q = quarters[i];
    ASSERT_GT(q.checked, 3 * 8000) << names[i];
    EXPECT_LT(q.sum / q.checked, 4.0) << names[i];  // a tile left unfilled would be far off
    EXPECT_LT(q.off, q.checked / 20) << names[i];  // the edges of the yellow squares
  }
}

// ---- Reference panel ----

TEST_F(ViewPanels, ReferenceWithoutADocumentShowsText107AndNoPicture) {
  _wnd& w = window(WND_REF, 200, 300);
  for (int closed : {0, 1}) {
    irf->ref.document = closed ? 3 : -1;  // slot 3 holds no document (any more)
    DrawRecorder rec;
    w.drawObjects();
    EXPECT_EQ(irf->ref.document, -1) << "a closed document is forgotten";
    const _drawcall* chooser = rec.control(&w.cheacks[0]);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->text, L"t107");
    EXPECT_EQ((std::vector<float>{chooser->x, chooser->y, chooser->w, chooser->h}), (std::vector<float>{10, 25, 180, 18}));
    EXPECT_FALSE(rec.drew("canvas"));
    EXPECT_EQ((std::vector<float>{irf->ref.x, irf->ref.y, irf->ref.width, irf->ref.height}),
              (std::vector<float>{10, 50, 180, 232}));
  }
}

// The picture shows the referenced document with the panel's own view, mirrored by the panel's
// mirror mode; a reference of the current document is drawn unturned, another document keeps its
// own turn; afterwards every document has its own view back and `cd` is the current document.
TEST_F(ViewPanels, ReferenceDrawsWithItsOwnViewAndMirrorMode) {
  _DOCUMENT& other = second(800, 600);
  const struct {
    const char* what;
    int shown;  // 1 the current document, 2 the other one
    int mode;
    bool currentMirrored, otherMirrored;
    bool mirrored;
    float rotation;
  } cases[] = {
      {"current, never mirrored", 1, 0, true, false, false, 0},
      {"current, always mirrored", 1, 1, false, false, true, 0},
      {"current, as the view (mirrored)", 1, 2, true, false, true, 0},
      {"current, as the view (not mirrored)", 1, 2, false, false, false, 0},
      {"other, as the current view", 2, 2, true, false, true, 12},
      {"other, never", 2, 0, false, true, false, 12},
      {"other, mode 3 keeps its own flag", 2, 3, false, true, true, 12},
  };
  for (const auto& c : cases) {
    _wnd& w = window(WND_REF, 200, 300);
    setView(D(), 50, 60, 2, 45, c.currentMirrored);
    setView(other, 5, 6, 0.25f, 12, c.otherMirrored);
    const View cur = viewOf(D()), oth = viewOf(other);
    irf->ref.document = c.shown;
    irf->ref.offsetX = 7, irf->ref.offsetY = 9, irf->ref.scale = 0.3f;
    irf->refMirror = c.mode;
    DrawRecorder rec;
    w.drawObjects();
    const auto canvas = rec.of("canvas");
    ASSERT_EQ(canvas.size(), 1u) << c.what;
    EXPECT_EQ(canvas[0].document, c.shown) << c.what;
    EXPECT_EQ(canvas[0].mirrored, c.mirrored) << c.what;
    EXPECT_EQ(canvas[0].rotation, c.rotation) << c.what;
    EXPECT_EQ((std::vector<float>{canvas[0].offsetX, canvas[0].offsetY, canvas[0].zoom}), (std::vector<float>{7, 9, 0.3f}))
        << c.what;
    EXPECT_EQ(cd, 1) << c.what;
    EXPECT_TRUE(viewOf(D()) == cur) << c.what;
    EXPECT_TRUE(viewOf(other) == oth) << c.what;
    EXPECT_EQ(w.cheacks[0].caption, c.shown == 1 ? L"Sketch" : L"Photo");
  }
  irf->refMirror = 0;
}

// A pass that fails inside the canvas drawing gives back `cd` and every view it borrowed, and
// draws nothing more.
TEST_F(ViewPanels, AFailedPassGivesBackCdAndTheViews) {
  _DOCUMENT& other = second(800, 600);
  for (int id : {WND_NAVIGATOR, WND_REF}) {
    _wnd& w = window(id, 300, 300);
    setView(D(), 50, 60, 2, 45, true);
    setView(other, 5, 6, 0.25f, 12, false);
    const View cur = viewOf(D()), oth = viewOf(other);
    irf->ref.document = 2;
    irf->refMirror = 1;
    DrawRecorder rec;
    rec.throwOn = "canvas";
    EXPECT_THROW(w.drawObjects(), std::runtime_error) << id;
    EXPECT_EQ(cd, 1) << id;
    EXPECT_TRUE(viewOf(D()) == cur) << id;
    EXPECT_TRUE(viewOf(other) == oth) << id;
    EXPECT_STREQ(rec.calls.back().kind, "viewport") << id << ": the viewport is put back";
    EXPECT_EQ(blackwhiteFl, 0);
  }
  irf->refMirror = 0;
}

}  // namespace
