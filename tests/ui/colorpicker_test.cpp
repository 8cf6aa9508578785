// The hue-ring colour picker: its geometry, hue on the ring, the square and the triangle, the
// zoom window with its handles, and the colour it hands on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "render/gltarget.h"
#include "ui/_colorpicker.h"
#include "ui/uiworld.h"
#include "windows/_commands.h"
#include "windows/_tools.h"

namespace {

struct Picker : ::testing::Test {
  tstest::UiWorld world;
  _rgbaf oldPrev = prevcolor;

  // Window 4 at (100, 100), 250 x 250 units at scale 1, with its picker laid out for no slider rows.
  Picker() {
    _wnd& W = world.place(4, 100, 100, 250, 250);
    W.captionHeight = 23;
    W.pickers.assign(1, _colorpicker());
    _colorpicker& p = W.pickers[0];
    p.window = 4;
    p.hue = 20, p.sat = 1, p.val = 1;
    p.layout(250, 250, 23, 8, 0);
    irf->activeWnd = 4;
    tool = TOOL_OVER_WINDOW;
  }
  ~Picker() override { prevcolor = oldPrev; }

  _colorpicker& p() { return wnd[4].pickers[0]; }

  // The pointer at window point (x, y); the dispatch's own release of pressedFl included.
  void at(float x, float y) {
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = 100 + x, mousey = 100 + y;
  }
  void press(float x, float y) {
    at(x, y);
    mousestartx = mousex, mousestarty = mousey;
    wacom->buttonDown.store(1);
    p().getMessage(MSG_LBUTTON_DOWN);
  }
  void drag(float x, float y) {
    at(x, y);
    p().getMessage(MSG_MOUSE_MOVE);
  }
  void hover(float x, float y) {
    at(x, y);
    wacom->buttonDown.store(0);
    p().getMessage(MSG_MOUSE_MOVE);
  }
  void release(float x, float y) {
    at(x, y);
    wacom->buttonDown.store(0);
    p().getMessage(MSG_LBUTTON_UP);
    irf->pressedFl = false;
    tool = TOOL_OVER_WINDOW;
  }
  void click(float x, float y) {
    press(x, y);
    release(x, y);
  }
  // The middle of the ring at `deg` degrees on screen (0 right, 90 down).
  void clickRing(float deg) {
    const float r = (p().outerRadius + p().innerRadius) / 2, a = deg * float(M_PI) / 180;
    click(p().cx + r * std::cos(a), p().cy + r * std::sin(a));
  }
};

TEST_F(Picker, LayoutFollowsTheWindowAndTheRingWidthIsASixteenthClampedToFourToFifteen) {
  struct Case {
    float W, width;
  } cases[] = {{32, 4}, {64, 4}, {100, 6.25f}, {200, 12.5f}, {240, 15}, {400, 15}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(_colorpicker::ringWidth(c.W), c.width) << c.W;

  _colorpicker& q = p();
  q.layout(250, 250, 23, 8, 50);
  EXPECT_FLOAT_EQ(q.cx, 125);
  EXPECT_FLOAT_EQ(q.cy, (250 + 23 - 8 - 50) / 2.0f);
  EXPECT_FLOAT_EQ(q.outerRadius, (169 - 20) / 2.0f);  // the height is the smaller side
  EXPECT_FLOAT_EQ(q.innerRadius, q.outerRadius - 15);
  EXPECT_NEAR(q.innerSize, std::sqrt(q.outerRadius * q.outerRadius / 2) - 15, 1e-4);
}

TEST_F(Picker, HueGrowsClockwiseFromSixtyStraightAbove) {
  struct Case {
    float deg, hue;
  } cases[] = {{-90, 60}, {90, 240}, {0, 150}, {180, 330}, {-45, 105}};
  for (const Case& c : cases) {
    clickRing(c.deg);
    EXPECT_NEAR(p().hue, c.hue, 0.01) << c.deg;
  }
  // Around the point 30 degrees above the horizontal on the left the hue wraps from 359 to 0.
  clickRing(-150 - 1);
  EXPECT_NEAR(p().hue, 359, 0.01);
  clickRing(-150 + 1);
  EXPECT_NEAR(p().hue, 1, 0.01);
  // Straight above is yellow, and the main colour says so.
  p().sat = p().val = 1;
  clickRing(-90);
  EXPECT_EQ(int(maincolor.r), 255);
  EXPECT_EQ(int(maincolor.g), 255);
  EXPECT_EQ(int(maincolor.b), 0);
}

TEST_F(Picker, TheSquareMapsSaturationAcrossAndBrightnessDown) {
  _colorpicker& q = p();
  const float l = q.cx - q.innerSize, r = q.cx + q.innerSize, t = q.cy - q.innerSize, b = q.cy + q.innerSize;
  struct Case {
    float x, y, sat, val;
  } cases[] = {{r, t, 1, 1}, {l, t, 0, 1}, {q.cx, q.cy, 0.5f, 0.5f}, {l, b, 0, 0}, {r, b, 1, 0}};
  for (const Case& c : cases) {
    click(c.x, c.y);
    EXPECT_NEAR(q.sat, c.sat, 1e-4) << c.x << "," << c.y;
    EXPECT_NEAR(q.val, c.val, 1e-4) << c.x << "," << c.y;
  }
  // A drag beyond the square keeps to its edges: below it the brightness stays 0.
  press(q.cx, q.cy);
  for (float x : {l - 40, q.cx, r + 40}) {
    drag(x, b + 60);
    EXPECT_NEAR(q.val, 0, 1e-4);
    EXPECT_NEAR(q.sat, x < q.cx ? 0 : x > q.cx ? 1 : 0.5f, 1e-4);
  }
  release(q.cx, b + 60);
}

TEST_F(Picker, TheTriangleRunsFromBlackToWhiteAndThePureHueAndADragBelowSlidesOnItsLowerEdge) {
  _colorpicker& q = p();
  q.triangle = 1;
  _colorpicker::_pt P, U, D;
  q.triangleCorners(P, U, D);
  struct Case {
    _colorpicker::_pt at;
    float sat, val;
  } corners[] = {{P, 1, 1}, {U, 0, 1}, {D, 0.5f, 0}, {{(P.x + U.x) / 2, (P.y + U.y) / 2}, 0.5f, 1}};
  for (const Case& c : corners) {
    // Just inside each corner, towards the centre.
    q.sat = q.val = -1;
    click(c.at.x + (q.cx - c.at.x) * 0.03f, c.at.y + (q.cy - c.at.y) * 0.03f);
    EXPECT_NEAR(q.sat, c.sat, 0.035) << c.at.x << "," << c.at.y;
    EXPECT_NEAR(q.val, c.val, 0.035) << c.at.x << "," << c.at.y;
  }

  press(q.cx, q.cy);
  for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    const float x = D.x + f * (P.x - D.x);
    drag(x, q.cy + 400);
    EXPECT_NEAR(q.sat, f == 0 ? 0 : 1, 1e-3) << f;
    EXPECT_NEAR(q.val, f, 1e-3) << f;
  }
  release(q.cx, q.cy + 400);
}

TEST_F(Picker, ATriangleWithoutAreaPicksNothing) {
  _colorpicker& q = p();
  q.triangle = 1;
  press(q.cx, q.cy);  // a drag starts inside the triangle
  ASSERT_EQ(tool, TOOL_PICKER_AREA_DRAG);
  // ... and the triangle collapses under it: its circumradius innerRadius - innerSize / 10 is 0.
  q.innerRadius = 0.5f, q.innerSize = 5;
  q.sat = 0.3f, q.val = 0.7f;
  maincolor = _rgbaf{10, 20, 30, 255};
  drag(q.cx + 1, q.cy + 1);
  EXPECT_FLOAT_EQ(q.sat, 0.3f);
  EXPECT_FLOAT_EQ(q.val, 0.7f);
  EXPECT_EQ(int(maincolor.r), 10);
  release(q.cx + 1, q.cy + 1);
  float x = -1, y = -1;
  EXPECT_FALSE(q.innerCoords(q.cx, q.cy, x, y));
}

TEST_F(Picker, PicksInsideTheZoomWindowMapIntoItsRange) {
  _colorpicker& q = p();
  q.limitsOn = 1;
  q.xMin = 0.2f, q.xMax = 0.6f, q.yMin = 0.1f, q.yMax = 0.5f;
  // Away from the handles: the top-right corner region and the centre.
  click(q.cx + q.innerSize - 3, q.cy - q.innerSize + 3);
  const float side = 2 * q.innerSize;
  EXPECT_NEAR(q.sat, 0.2f + 0.4f * (side - 3) / side, 1e-4);
  EXPECT_NEAR(q.val, 1 - (0.1f + 0.4f * 3 / side), 1e-4);
  click(q.cx, q.cy);
  EXPECT_NEAR(q.sat, 0.4f, 1e-4);
  EXPECT_NEAR(q.val, 0.7f, 1e-4);
}

TEST_F(Picker, ZoomHandlesStopOneTenthShortOfTheirPartner) {
  _colorpicker& q = p();
  q.limitsOn = q.zoomed = 1;
  q.xMin = 0.2f, q.xMax = 0.6f, q.yMin = 0.1f, q.yMax = 0.5f;
  struct Case {
    int handle;
    float toX, toY;  // where the drag goes, in picker coordinates (may lie outside)
    float xMin, xMax, yMin, yMax;
  } cases[] = {
      {1, 2.0f, 0.5f, 0.5f, 0.6f, 0.1f, 0.5f},   // xMin onto xMax
      {2, -1.0f, 0.5f, 0.2f, 0.3f, 0.1f, 0.5f},  // xMax onto xMin
      {3, 0.5f, 2.0f, 0.2f, 0.6f, 0.4f, 0.5f},   // yMin onto yMax
      {4, 0.5f, -1.0f, 0.2f, 0.6f, 0.1f, 0.2f},  // yMax onto yMin
      {1, -1.0f, 0.5f, 0.0f, 0.6f, 0.1f, 0.5f},  // out of range stops at 0
  };
  for (const Case& c : cases) {
    q.xMin = 0.2f, q.xMax = 0.6f, q.yMin = 0.1f, q.yMax = 0.5f;
    float hx, hy, hw, hh;
    q.handleRect(c.handle, 1, hx, hy, hw, hh);
    hover(hx + hw / 2, hy + hh / 2);
    EXPECT_EQ(tool, TOOL_PICKER_LIMIT_DRAG);
    EXPECT_EQ(irf->toolArg, c.handle);
    EXPECT_EQ(q.zoomed, 0);  // the full range shows while a handle is used
    press(hx + hw / 2, hy + hh / 2);
    const _colorpicker::_pt to = q.innerPoint(c.toX, c.toY);
    drag(to.x + (c.toX > 1 ? 50 : c.toX < 0 ? -50 : 0), to.y + (c.toY > 1 ? 50 : c.toY < 0 ? -50 : 0));
    EXPECT_NEAR(q.xMin, c.xMin, 1e-4) << c.handle;
    EXPECT_NEAR(q.xMax, c.xMax, 1e-4) << c.handle;
    EXPECT_NEAR(q.yMin, c.yMin, 1e-4) << c.handle;
    EXPECT_NEAR(q.yMax, c.yMax, 1e-4) << c.handle;
    release(to.x, to.y);
    hover(q.cx, q.cy);  // off the handle the window is zoomed again
    EXPECT_FALSE(irf->pressedFl);
    EXPECT_EQ(q.zoomed, 1);
  }
}

TEST_F(Picker, SdvigLimsCentresTheWindowOnThePointAndKeepsItInside) {
  _colorpicker& q = p();
  struct Case {
    float sat, val, xMin, yMin;
  } cases[] = {{0.5f, 0.5f, 0.4f, 0.3f}, {0.95f, 0.9f, 0.8f, 0}, {0, 0, 0, 0.6f}, {0.3f, 0.35f, 0.2f, 0.45f}};
  for (const Case& c : cases) {
    q.xMin = 0.1f, q.xMax = 0.3f, q.yMin = 0.5f, q.yMax = 0.9f;  // 0.2 x 0.4
    q.sat = c.sat, q.val = c.val;
    wnd[4].redraw = 0;
    q.sdvigLims();
    EXPECT_NEAR(q.xMin, c.xMin, 1e-5) << c.sat;
    EXPECT_NEAR(q.xMax - q.xMin, 0.2f, 1e-5);
    EXPECT_NEAR(q.yMin, c.yMin, 1e-5) << c.val;
    EXPECT_NEAR(q.yMax - q.yMin, 0.4f, 1e-5);
    EXPECT_EQ(wnd[4].redraw, 1);
  }
}

TEST_F(Picker, EveryReleaseCopiesTheMainColourIntoThePreviousOne) {
  maincolor = _rgbaf{1, 2, 3, 255};
  prevcolor = _rgbaf{};
  // A release with nothing picked, far outside the picker, still counts.
  release(-500, -500);
  EXPECT_EQ(prevcolor.b, 3);
  clickRing(-90);
  EXPECT_EQ(prevcolor.r, 255);
  EXPECT_EQ(prevcolor.g, 255);
}

TEST_F(Picker, WhileCustomisingAPressCarriesThePickerInsteadOfPicking) {
  _colorpicker& q = p();
  irf->customFillWnd = 23;
  const float hue = q.hue;
  press(q.cx - q.outerRadius + 7, q.cy - q.outerRadius + 9);
  EXPECT_EQ(tool, TOOL_CARRY_PICKER);
  EXPECT_TRUE(irf->pressedFl);
  EXPECT_EQ(irf->trans.srcWnd, 4);
  EXPECT_EQ(irf->trans.srcIndex, 0);
  EXPECT_EQ(irf->trans.pressKind, int(2 * q.outerRadius));
  EXPECT_EQ(irf->trans.grabX, 7);
  EXPECT_EQ(irf->trans.grabY, 9);
  EXPECT_EQ(q.hue, hue);
}

// The picked colour against Python's colorsys.hsv_to_rgb (times 255), within one level.
TEST_F(Picker, PickedColoursMatchTheReferenceConversion) {
  struct Case {
    float h, s, v, r, g, b;
  } cases[] = {
      {0, 1, 1, 255.00, 0.00, 0.00},         {20, 1, 1, 255.00, 85.00, 0.00},
      {60, 1, 1, 255.00, 255.00, 0.00},      {90, 0.5, 0.8, 153.00, 204.00, 102.00},
      {150, 1, 0.5, 0.00, 127.50, 63.75},    {200, 0.3, 0.9, 160.65, 206.55, 229.50},
      {240, 1, 1, 0.00, 0.00, 255.00},       {300, 0.75, 0.25, 63.75, 15.94, 63.75},
      {359, 1, 1, 255.00, 0.00, 4.25},       {45, 0, 0.6, 153.00, 153.00, 153.00},
      {330, 0.2, 0.1, 25.50, 20.40, 22.95},  {120, 1, 0, 0.00, 0.00, 0.00},
      {180, 0.6, 0.6, 61.20, 153.00, 153.00},
  };
  for (const Case& c : cases) {
    p().hue = c.h, p().sat = c.s, p().val = c.v;
    setColorForColorPicker(4, true);
    EXPECT_NEAR(maincolor.r, c.r, 1) << c.h << " " << c.s << " " << c.v;
    EXPECT_NEAR(maincolor.g, c.g, 1) << c.h << " " << c.s << " " << c.v;
    EXPECT_NEAR(maincolor.b, c.b, 1) << c.h << " " << c.s << " " << c.v;
  }
}

}  // namespace

// A Lab document's field is filled through the Lab table, and so are the colour swatches.
TEST_F(Picker, ALabDocumentsFieldAndSwatchesShowTheLabTablesColours) {
  if (!tstest::sharedGL().ok()) GTEST_SKIP() << tstest::sharedGL().why();
  _DOCUMENT* saved = doc;
  const int savedCd = cd;
  doc = new _DOCUMENT[DOC_SLOTS];
  cd = 1;
  doc[1].colorMode = 1;
  tstest::GLTarget t(250, 250);
  irf->currentWindow = 4;
  p().hue = 200, p().sat = 0.5f, p().val = 0.5f;  // the point's marker in the middle
  const _rgbaf oldMain = maincolor;
  maincolor = _rgbaf{140, 180, 170, 255};
  p().draw();
  t.read();
  const auto rgbOfLab = [](uint8_t L, uint8_t a, uint8_t b) {
    const uint8_t lab[3] = {L, a, b};
    std::array<int, 3> rgb{};
    uint8_t o[3];
    _mlab::labToRgbBytes(1, lab, o);
    for (int i = 0; i < 3; i++) rgb[size_t(i)] = o[i];
    return rgb;
  };
  const int left = int(std::lround(p().cx - p().innerSize)), top = int(std::lround(p().cy - p().innerSize));
  const int size = int(std::lround(2 * p().innerSize));
  // Field pixel (i, j): saturation i / (size - 1) across, darkness j / (size - 1) down.
  const auto field = [&](int i, int j) {
    _rgba lab;
    _mlab::HSBcoords2LAB255(200, float(i) / float(size - 1), float(j) / float(size - 1), &lab);
    return rgbOfLab(lab.r, lab.g, lab.b);
  };
  struct Probe {
    int i, j;
    std::array<int, 3> want;
    const char* what;
  } probes[] = {
      {1, 1, field(1, 1), "near white at the top left"},
      {size - 2, 1, field(size - 2, 1), "the hue's Lab corner at the top right"},
      {1, size / 2, field(1, size / 2), "Lab grey halfway down (119, where HSV would give 128)"},
      {size - 2, size - 2, field(size - 2, size - 2), "near black at the bottom"},
  };
  for (const Probe& q : probes) {
    const uint8_t* px = t.at(left + q.i, top + q.j);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(px[i], q.want[size_t(i)], 1) << q.what << ", channel " << i;
  }
  const uint8_t* sw = t.at(5, 28);
  const std::array<int, 3> main = rgbOfLab(140, 180, 170);
  for (int i = 0; i < 3; i++) EXPECT_EQ(sw[i], main[size_t(i)]) << "the main colour's swatch, channel " << i;

  // The triangle: the hue's corner at P, white at U (D is black, but the Lab field keeps a and b
  // towards it, so its neighbourhood is a dark saturated colour), nothing drawn beside it.
  p().triangle = 1;
  t.clear(0, 0, 0, 0);
  p().draw();
  t.read();
  _colorpicker::_pt P, U, D;
  p().triangleCorners(P, U, D);
  _rgba corner;
  _mlab::HSBcoords2LAB255(200, 1, 0, &corner);
  struct Near {
    float x, y;
    std::array<int, 3> want;
    const char* what;
  } near[] = {
      {P.x - 4, P.y, rgbOfLab(corner.r, corner.g, corner.b), "the hue at P"},
      {U.x + 3, U.y + 5, rgbOfLab(255, 128, 128), "white at U"},
  };
  for (const Near& q : near) {
    const uint8_t* px = t.at(int(q.x), int(q.y));
    for (int i = 0; i < 3; i++) EXPECT_NEAR(px[i], q.want[size_t(i)], 24) << q.what << ", channel " << i;
  }
  EXPECT_FALSE(t.lit(int(p().cx + (P.x - p().cx) / 4), int(p().cy - 0.9f * (p().cy - U.y))))
      << "the field's box outside the triangle stays clear";
  maincolor = oldMain;
  delete[] doc;
  doc = saved;
  cd = savedCd;
}
