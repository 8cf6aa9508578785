// The slider: its value model, the type-id table, the pointer drag with Shift and Ctrl, the
// click on the value with the entry box, and the layers panel's opacity slider with its undo step.
#include <gtest/gtest.h>

#include <cmath>

#include "brush/_brush.h"
#include "brush/_globtemp.h"
#include "document/_DOCUMENT.h"
#include "ui/_polzun.h"
#include "ui/uiworld.h"
#include "windows/_keyboard.h"

namespace {

// Fixture that swaps the global keyboard and brush for its own, gives every test a fresh document
// array with slot 1 as the current 64 x 64 document, and puts the saved globals back on teardown.
struct Slider : ::testing::Test {
  tstest::UiWorld world;
  _keyboard kb;
  // Member initialisers run before the constructor body, so this captures the global keyboard
  // before it is pointed at kb, and the destructor can restore it.
  _keyboard* oldKeyb = keyb;
  _brush b;
  _brush* oldBrush = brush;

  Slider() {
    keyb = &kb;
    b.init();
    brush = &b;
    // Each slot is told its own index, and cd = 1 makes slot 1 the current document that zoom and
    // layer writes reach.
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    EXPECT_TRUE(doc[1].init(64, 64, 2));
  }
  ~Slider() override {
    keyb = oldKeyb;
    brush = oldBrush;
    // The global is nulled after the delete so no later test can reach the freed array through it.
    delete[] doc;
    doc = nullptr;
  }

  // A slider of `type` in window 20, laid out by a measuring draw.
  _polzun& slider(int type, float w = 300, float h = 30, float power = 1) {
    // assign replaces any earlier sliders, so calling this again in a loop always leaves exactly
    // one slider at index 0; references from an earlier call no longer refer to it.
    _wnd& W = world.place(20, 100, 100, 400, 200);
    W.polzuns.assign(1, _polzun());
    _polzun& p = W.polzuns[0];
    p.window = 20, p.typeId = type, p.x = 10, p.y = 40, p.w = w, p.h = h, p.power = power;
    layout();
    return p;
  }
  void layout() {
    // With notRealDrawFl set, draw only measures, filling trackX, trackLength and valueRect, which
    // the screen-point helpers need before any press.
    notRealDrawFl = true;
    for (_polzun& p : wnd[20].polzuns) p.draw();
    notRealDrawFl = false;
  }
  // Screen point of track position t (0..1) of the first slider of window 20.
  float trackScreenX(float t) {
    const _polzun& p = wnd[20].polzuns[0];
    // Window origin plus the window's scale times the local track position; e.g. trackX 20,
    // trackLength 200, scale 1, t 0.5 gives 100 + 20 + 100 = 220.
    return wnd[20].x + Scale(20) * (p.trackX + t * p.trackLength);
  }
  // The pointer comes over the window first, as it does on a screen.
  void pressAt(float x, float y) {
    world.move(x, y);
    world.press(x, y);
  }
  float trackScreenY() {
    const _polzun& p = wnd[20].polzuns[0];
    return wnd[20].y + Scale(20) * (p.trackY + p.trackH / 2);
  }
};

TEST_F(Slider, ValueModelReadsNoValueAsAlmostZeroAndNeverDividesByZero) {
  _polzun p;
  p.typeId = 35;  // the brush's hardness, a plain property
  b.hardness = _property(-3, 0, 0, 1);
  p.calculateParam();
  // A negative stored value is read as 0.0001, so the knob sits just above the start of the track.
  EXPECT_FLOAT_EQ(p.prop.max, 0.0001f);
  EXPECT_LT(p.knobPos, 0.001f);
  b.hardness = _property(0.5f, 0, 0.2f, 0);  // a limit of 0
  p.calculateParam();
  EXPECT_TRUE(std::isfinite(p.knobPos) && std::isfinite(p.lowerPos));
  p.symmetric = 1;
  p.calculateParam();
  EXPECT_TRUE(std::isfinite(p.knobPos) && std::isfinite(p.lowerPos));
}

// Tool 7 is the value drag; after release the press flag is cleared and toolArg goes back to -1.
TEST_F(Slider, APressDraggedPastEitherEndWritesAlmostZeroOrTheLimit) {
  b.hardness = _property(0.5f, 0, 0, 1);
  _polzun& p = slider(35, 300, 30, 2);
  pressAt(trackScreenX(0.5f), trackScreenY());
  EXPECT_EQ(tool, 7);
  world.drag(trackScreenX(0) - 20, trackScreenY());
  // With power 2 the track position is floored at 1e-6 and squared, so the far left writes 1 x
  // 1e-12, not 0.
  EXPECT_FLOAT_EQ(b.hardness.max, 1e-12f) << "limit x (1e-6)^2, never 0";
  world.drag(trackScreenX(1) + 20, trackScreenY());
  EXPECT_FLOAT_EQ(b.hardness.max, 1.0f);
  world.release(trackScreenX(1) + 20, trackScreenY());
  EXPECT_FALSE(irf->pressedFl);
  EXPECT_EQ(irf->toolArg, -1);
  EXPECT_EQ(p.typeId, 35);
}

TEST_F(Slider, TheInterfaceColouringToolPaintsTheSliderInsteadOfDraggingIt) {
  b.hardness = _property(0.5f, 0, 0, 1);
  _polzun& p = slider(35);
  maintool = TOOL_INTERFACE_COLOR;
  // Channels are given as 0..255 while the slider colours hold 0..1, hence 200 / 255.
  maincolor = _rgbaf{10, 200, 30, 255};
  pressAt(trackScreenX(0.8f), trackScreenY());
  EXPECT_NE(tool, 7) << "no value drag";
  EXPECT_FLOAT_EQ(b.hardness.max, 0.5f);
  EXPECT_NEAR(p.fillColour.g, 200 / 255.0f, 1e-6) << "the press paints the fill";
  EXPECT_NEAR(p.colour.g, 200 / 255.0f, 1e-6) << "and, held over the slider, the slider";
  maincolor = _rgbaf{250, 5, 5, 255};
  world.drag(trackScreenX(0.9f), trackScreenY());
  EXPECT_NEAR(p.colour.r, 250 / 255.0f, 1e-6) << "a held drag paints on";
  EXPECT_NEAR(p.fillColour.r, 250 / 255.0f, 1e-6);
}

TEST_F(Slider, SetParamTable) {
  _polzun p;
  auto write = [&](int type, float v) {
    p.typeId = type;
    p.setParam(v);
  };
  // Ratio keeping, also from a value of 0 and for the opacity at 0.
  b.jitter = _property(40, 0, 10, 1000);
  write(6, 80);
  EXPECT_FLOAT_EQ(b.jitter.max, 80);
  EXPECT_FLOAT_EQ(b.jitter.min, 20);
  b.jitter = _property(0, 0, 0, 1000);
  write(6, 50);
  EXPECT_FLOAT_EQ(b.jitter.max, 50);
  EXPECT_FLOAT_EQ(b.jitter.min, 0);
  b.opacity = _property(0, 0, 0, 1);
  write(1, 0.5f);
  EXPECT_FLOAT_EQ(b.opacity.max, 0.5f);
  write(17, 0.4f);
  EXPECT_FLOAT_EQ(b.texScale.max, 1);

  // Canvas zoom (id 128): 0.95 and 1.1 snap to 1, 0.005 is raised to 0.01, and 2.5 is kept.
  struct Zoom {
    float in, out;
  } zooms[] = {{0.95f, 1}, {1.1f, 1}, {0.005f, 0.01f}, {2.5f, 2.5f}};
  for (const Zoom& z : zooms) {
    write(128, z.in);
    EXPECT_FLOAT_EQ(doc[1].canvas.zoom, z.out) << z.in;
  }
  // The interface scale (id 159) stores a whole number, 100.6 becoming 100, which gives uiScale 1;
  // at 500 uiScale is 2 and the column width doubles from 210 to 420.
  write(159, 100.6f);
  EXPECT_FLOAT_EQ(irf->uiScaleValue.max, 100);
  EXPECT_FLOAT_EQ(irf->uiScale, 1);
  irf->marg[3].width = 210;
  write(159, 500);
  EXPECT_FLOAT_EQ(irf->uiScale, 2);
  EXPECT_FLOAT_EQ(irf->marg[3].width, 420) << "columns follow the interface scale";

  // Two handles about 0.5, Shift mirroring the other one.
  b.hue = _property(0.7f, 0, 0.3f, 1);
  // Writing 0.3 to the upper handle stops it at 0.5; with Shift, 0.8 moves the lower handle to the
  // mirror image 1 - 0.8 = 0.2.
  gtemp.upperHandle = 1;
  write(14, 0.3f);
  EXPECT_FLOAT_EQ(b.hue.max, 0.5f);
  kb.pressed[KEY_SHIFT] = 1;
  write(14, 0.8f);
  EXPECT_FLOAT_EQ(b.hue.max, 0.8f);
  EXPECT_FLOAT_EQ(b.hue.min, 0.2f);
  kb.pressed[KEY_SHIFT] = 0;

  // An id outside the table writes nothing.
  const float size = b.size.max, opacity = b.opacity.max, layer = irf->layerOpacityValue.max;
  // None of these ids is in the table, so none of the checked values may change.
  for (int type : {-101, 32, 153, 252, 1000}) write(type, 0.25f);
  EXPECT_EQ(b.size.max, size);
  EXPECT_EQ(b.opacity.max, opacity);
  EXPECT_EQ(irf->layerOpacityValue.max, layer);
}

TEST_F(Slider, ShiftDragsFiveTimesFinerAndCtrlSnaps) {
  b.hardness = _property(0.5f, 0, 0, 1);
  _polzun& p = slider(35, 300, 30);
  const float knob = trackScreenX(0.5f);
  kb.pressed[KEY_SHIFT] = 1;
  // With Shift the press takes the knob as its anchor, so pressing on it leaves 0.5 unchanged.
  pressAt(knob, trackScreenY());  // with Shift the knob is the anchor
  EXPECT_NEAR(b.hardness.max, 0.5f, 1e-4);
  world.drag(knob + 50, trackScreenY());
  // The value change times the track length and scale gives screen pixels: 50 px of mouse travel /
  // 5 = 10 px.
  EXPECT_NEAR((b.hardness.max - 0.5f) * p.trackLength * Scale(20), 10, 1e-3) << "50 px give 10 px";
  world.release(knob + 50, trackScreenY());
  kb.pressed[KEY_SHIFT] = 0;

  struct Snap {
    int type;
    float valueOffset, at, expected;
  } snaps[] = {{35, 0, 0.4567f, 0.46f}, {159, 0, 123.4f / 500, 123}, {159, 128, 123.4f / 500, 123.4f}};
  for (const Snap& s : snaps) {
    b.hardness = _property(0.5f, 0, 0, 1);
    // Both values are reset on every pass because the previous pass wrote one of them.
    irf->uiScaleValue = _property(250, 1, 0, 500);
    irf->uiScale = 1;
    _polzun& q = slider(s.type, 300, 30);
    q.valueOffset = s.valueOffset;
    // KEY_CMD is held only for the press: hardness 0.4567 snaps to 0.46 and the interface scale's
    // 123.4 to 123, but with valueOffset 128 the value 123.4 is kept.
    kb.pressed[KEY_CMD] = 1;
    const float x = trackScreenX(s.at);
    pressAt(x, trackScreenY());
    kb.pressed[KEY_CMD] = 0;
    const float got = s.type == 35 ? b.hardness.max : irf->uiScaleValue.max;
    EXPECT_NEAR(got, s.expected, 0.01f) << s.type << " offset " << s.valueOffset;
    world.release(x, trackScreenY());
  }
}

TEST_F(Slider, ButtonsFollowTheSlidersSize) {
  struct Case {
    float w, h, B;
  } cases[] = {{150, 30, 20}, {600, 30, 24}, {100, 12, 12}, {1000, 50, 28}};
  // Expected button sizes: 150 x 30 gives 20, 600 x 30 gives 24, 100 x 12 gives 12, 1000 x 50
  // gives 28.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(_polzun::buttonSize(c.w, c.h), c.B) << c.w << " x " << c.h;
}

TEST_F(Slider, ARangeDragWithoutRoomWritesNothing) {
  b.jitter = _property(40, 0, 10, 1000);
  _polzun& p = slider(6, 300, 30);
  p.knobPos = 0;
  // Tool 8 with toolArg 6 is the jitter slider's range drag, and buttonDown makes the move count
  // as a held drag.
  tool = 8;
  irf->toolArg = 6;
  wacom->buttonDown.store(1);
  mousex = trackScreenX(0.5f);
  p.getMessage(MSG_MOUSE_MOVE);
  EXPECT_FLOAT_EQ(b.jitter.min, 10);
  // Neither a knob at 0 nor a track of length 0 leaves room to move, so min stays 10.
  p.knobPos = 0.5f, p.trackLength = 0;
  p.getMessage(MSG_MOUSE_MOVE);
  EXPECT_FLOAT_EQ(b.jitter.min, 10);
}

TEST_F(Slider, ClickingTheValueOpensTheEntryBoxAndTypedNumbersComeBack) {
  b.hardness = _property(0.45f, 0, 0, 1);
  _polzun& p = slider(35, 300, 30);
  const float vx = wnd[20].x + Scale(20) * (p.valueRect[0] + 10);
  const float vy = wnd[20].y + Scale(20) * (p.valueRect[1] + 5);
  pressAt(vx, vy);
  world.release(vx, vy);
  // Tool 18 is the entry box; the value shows as a percent with one decimal, all four characters
  // selected, so typing replaces it.
  ASSERT_EQ(tool, 18);
  EXPECT_EQ(irf->toolArg, -55);
  _editpolz& box = wnd[20].editpolz;
  EXPECT_EQ(box.text, L"45.0");
  EXPECT_EQ(box.selStart, 0);
  EXPECT_EQ(box.selEnd, 4);
  for (wchar_t c : std::wstring(L"50")) {
    irf->lastChar = c;
    irf->sendMessage(MSG_CHAR);
  }
  // Enter writes 50 / 100 = 0.5 and returns to tool 4.
  irf->lastKey = 76;  // keypad Enter
  irf->sendMessage(MSG_KEY_DOWN);
  EXPECT_FLOAT_EQ(b.hardness.max, 0.5f);
  EXPECT_EQ(tool, 4);

  // A Lab a slider (offset 128) opens empty; 10 typed writes 138.
  irf->uiScaleValue = _property(250, 1, 0, 500);
  // A slider with offset 128 opens an empty box, and a typed 10 is stored as 10 + 128 = 138.
  _polzun& lab = slider(159, 300, 30);
  lab.valueOffset = 128;
  wnd[20].editpolz.window = 20;
  wnd[20].editpolz.start(159);
  EXPECT_EQ(wnd[20].editpolz.text, L"");
  wnd[20].editpolz.text = L"10";
  wnd[20].editpolz.confirm(false);
  EXPECT_FLOAT_EQ(irf->uiScaleValue.max, 138);
}

// The layers panel's opacity slider: a drag shows the opacity live and leaves one undo step that
// gives back what the layers had before, also when the current layer changed during the drag.
TEST_F(Slider, LayerOpacityDragIsOneUndoStep) {
  // The measuring draw creates window 9's sliders; the first is the layer opacity slider, id 130.
  createWndObj(9);
  _wnd& W = world.place(9, 900, 80, 260, 360);
  _DOCUMENT& d = doc[1];
  // other is any layer index that differs from a.
  const int a = d.CL, other = a == 0 ? 1 : 0;
  notRealDrawFl = true;
  W.drawObjects();
  notRealDrawFl = false;
  _polzun& p = W.polzuns[0];
  EXPECT_EQ(p.typeId, 130);
  auto screen = [&](float t) { return W.x + Scale(9) * (p.trackX + t * p.trackLength); };
  const float y = W.y + Scale(9) * (p.trackY + p.trackH / 2);
  // The history length is saved so the test can check that the whole drag adds exactly one entry.
  const int before = d.undoHistory.num;

  world.move(screen(0.3f), y);
  world.press(screen(0.3f), y);
  EXPECT_NEAR(d.layers[a].opacity, 0.3f, 0.01f) << "live";
  world.drag(screen(0.5f), y);
  world.release(screen(0.5f), y);
  EXPECT_NEAR(d.layers[a].opacity, 0.5f, 0.01f);
  EXPECT_EQ(d.undoHistory.num, before + 1);
  // Undoing that one entry brings the layer back to its starting opacity of 1.
  d.undoHistory.undo(d.undoHistory.num - 1, true);
  EXPECT_FLOAT_EQ(d.layers[a].opacity, 1.0f);

  // The current layer changes in the middle of a drag.
  world.move(screen(0.3f), y);
  world.press(screen(0.3f), y);
  // The current layer changes while the button is still held.
  d.CL = other;
  world.drag(screen(0.6f), y);
  world.release(screen(0.6f), y);
  EXPECT_FLOAT_EQ(d.layers[a].opacity, 1.0f) << "the layer left behind gets its opacity back";
  EXPECT_NEAR(d.layers[other].opacity, 0.6f, 0.01f);
  // After release no saved opacities are left over from the drag.
  EXPECT_TRUE(irf->savedLayerOpacities.empty());
  d.undoHistory.undo(d.undoHistory.num - 1, true);
  EXPECT_FLOAT_EQ(d.layers[other].opacity, 1.0f);
}

}  // namespace
