// Touchpad pinch and rotation: the server's pinch updates as zoom and turn steps of the view,
// and when a gesture must leave the view alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "platform/_mac.h"
#include "platform/_tablet.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "ui/_INTERFACE.h"

TEST(GestureSteps, PinchUpdatesBecomeRelativeSteps) {
  struct Case {
    double prev, scale, angleCw;
    float mag, rotCcw;
  } cases[] = {
      {1.0, 1.1, 0.0, 0.1f, 0.0f},     // first update after the pinch began
      {1.1, 1.21, 2.5, 0.1f, -2.5f},   // scale is since the start, the step is relative
      {2.0, 1.0, -4.0, -0.5f, 4.0f},   // pinching in, turning counter-clockwise
      {1.0, 0.0, 0.0, 0.0f, 0.0f},     // a zero or damaged scale gives no zoom step
      {0.0, 1.5, 0.0, 0.0f, 0.0f},
      {1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    _gesturestep g = gestureStepFromPinch(c.prev, c.scale, c.angleCw);
    EXPECT_NEAR(g.magnification, c.mag, 1e-6) << c.prev << " -> " << c.scale;
    EXPECT_FLOAT_EQ(g.rotationDeg, c.rotCcw) << c.angleCw;
  }
}

namespace {
class Gestures : public ::testing::Test {
 protected:
  std::unique_ptr<_mazok[]> strokes{new _mazok[2]};
  void SetUp() override {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    WindowWidth = 1000;
    WindowHeight = 800;
    doc[1].canvas.init(1200, 900);
    doc[1].canvas.zoom = 1.0f;
    irf = new _INTERFACE();
    mazok = strokes.get();
    cm = 0;
    mainInitFl = 1;
  }
  void TearDown() override {
    mainInitFl = 0;
    mazok = nullptr;
    delete irf;
    irf = nullptr;
    delete[] doc;
    doc = nullptr;
  }
  _canvas& C() { return doc[1].canvas; }
};
}  // namespace

TEST_F(Gestures, PinchZoomsByOnePlusTheMagnificationAndKeepsTheZoomStep) {
  const float step = C().zoomStep;
  macMagnify(0.25f);
  EXPECT_NEAR(C().zoom, 1.25f, 1e-4);
  EXPECT_FLOAT_EQ(C().zoomStep, step);
  macMagnify(-0.25f);  // pinching in takes one zoom-out step of the same size
  EXPECT_LT(C().zoom, 1.0f);
  EXPECT_FLOAT_EQ(C().zoomStep, step);
}

TEST_F(Gestures, RotationTurnsTheViewAndEndsThePenDown) {
  mazok[0].active.store(1);
  macRotateGesture(-30.0f);  // clockwise on the pad
  EXPECT_NEAR(C().rotation, 30.0f, 1e-3);
  EXPECT_EQ(mazok[0].active.load(), 0);
  macRotateGesture(30.0f);
  EXPECT_NEAR(std::fmod(C().rotation + 360.0f, 360.0f), 0.0f, 1e-3);
}

TEST_F(Gestures, NothingWhileDrawingOverAWindowOrBeforeStartUp) {
  C().strokeActive.store(1);
  macMagnify(0.5f);
  macRotateGesture(20.0f);
  EXPECT_FLOAT_EQ(C().zoom, 1.0f);
  EXPECT_FLOAT_EQ(C().rotation, 0.0f);
  C().strokeActive.store(0);

  irf->activeWnd = 9;  // a pinch over a panel does not zoom the canvas
  macMagnify(0.5f);
  EXPECT_FLOAT_EQ(C().zoom, 1.0f);
  irf->activeWnd = -1;

  mainInitFl = 0;
  macMagnify(0.5f);
  macRotateGesture(20.0f);
  EXPECT_FLOAT_EQ(C().zoom, 1.0f);
  EXPECT_FLOAT_EQ(C().rotation, 0.0f);
}
