// The ruler on a 1600 x 1200 document: placement, snapping of stroke points for the line, the
// ellipse and perspective, stroke-start anchoring, handle editing and the fast ruler, and the
// perspective input of the dynamics. The view shows the document at zoom 1 without offset, so a
// window point is the same document point.
#include <gtest/gtest.h>

#include <cmath>

#include <memory>

#include "aidsfixture.h"
#include "aids/_ruler.h"
#include "platform/_messages.h"
#include "platform/_mouseFlags.h"
#include "windows/_wnd.h"

namespace {

constexpr double kDegree = M_PI / 180;

class RulerTest : public AidsTest {
 protected:
  void SetUp() override {
    makeAidsDoc(1600, 1200);
    R().resetPosition();
    R().enabled = 1;
  }
  _ruler& R() { return D().ruler; }
  // Starts a stroke at (x, y) the way the brush press does.
  void press(double x, double y) {
    pointer(x, y);
    wacom->buttonDown.exchange(1);
    R().getMessage(MSG_LBUTTON_DOWN);
    D().canvas.strokeActive.exchange(1);
  }
  _vec2d snap(double x, double y) {
    R().calculateCircle(x, y);
    return {x, y};
  }
  _vec2d persp(double x, double y) {
    R().calculatePerspective(x, y);
    return {x, y};
  }
};

// Distance of p from the line through a in direction ang.
double offLine(_vec2d p, _vec2d a, double ang) {
  return std::fabs(-(p.x - a.x) * std::sin(ang) + (p.y - a.y) * std::cos(ang));
}

}  // namespace

TEST_F(RulerTest, ResetPlacesEveryHandleAroundTheDocumentCentre) {
  // cx 800, cy 600, e = 1600 / 16 = 100
  struct Row {
    const char* handle;
    double x, y, wantX, wantY;
  };
  _ruler& r = R();
  const Row rows[] = {
      {"linePoint1", r.linePoint1[0], r.linePoint1[1], 800, 600},
      {"linePoint2", r.linePoint2[0], r.linePoint2[1], 1000, 600},
      {"ellipseCenter", r.ellipseCenter[0], r.ellipseCenter[1], 800, 600},
      {"ellipseAxisA", r.ellipseAxisA[0], r.ellipseAxisA[1], 1000, 600},
      {"ellipseAxisB", r.ellipseAxisB[0], r.ellipseAxisB[1], 800, 400},
      {"perspCenter", r.perspCenter.x, r.perspCenter.y, 800, 800},
      {"vanish1", r.vanish1.x, r.vanish1.y, 300, 800},
      {"vanish1Handle1", r.vanish1Handle1.x, r.vanish1Handle1.y, 900, 300},
      {"vanish1Handle2", r.vanish1Handle2.x, r.vanish1Handle2.y, 1100, 400},
      {"vanish2", r.vanish2.x, r.vanish2.y, 1300, 800},
      {"vanish2Handle1", r.vanish2Handle1.x, r.vanish2Handle1.y, 700, 300},
      {"vanish2Handle2", r.vanish2Handle2.x, r.vanish2Handle2.y, 500, 400},
      {"verticalHandle", r.verticalHandle.x, r.verticalHandle.y, 800, 200},
      {"vanish3", r.vanish3.x, r.vanish3.y, 800, 200},
      {"vanish3Handle1", r.vanish3Handle1.x, r.vanish3Handle1.y, 700, 500},
      {"vanish3Handle2", r.vanish3Handle2.x, r.vanish3Handle2.y, 900, 500},
      {"rotateHandle", r.rotateHandle.x, r.rotateHandle.y, 1350, 800},
  };
  for (const Row& w : rows) {
    EXPECT_DOUBLE_EQ(w.x, w.wantX) << w.handle;
    EXPECT_DOUBLE_EQ(w.y, w.wantY) << w.handle;
  }
  EXPECT_EQ(r.lineFamily, -1);
}

TEST_F(RulerTest, LineRulerMovesAlongItsDirectionByTheAngleNotItsCosine) {
  press(500, 500);  // ruler along +x through (800, 600); the anchor is off it, snapping to guides off
  struct Case {
    const char* why;
    double x, y, wantX, wantY;
  } cases[] = {
      {"along the ruler: full distance", 600, 500, 600, 500},
      {"at right angles: factor 0", 500, 600, 500, 500},
      {"at 45 degrees: half the distance", 600, 600, 500 + 100 * std::sqrt(2.0) / 2, 500},
      {"past 90 degrees the direction reverses", 400, 600, 500 - 100 * std::sqrt(2.0) / 2, 500},
      {"straight back", 300, 500, 300, 500},
  };
  for (const Case& c : cases) {
    const _vec2d p = snap(c.x, c.y);
    EXPECT_NEAR(p.x, c.wantX, 1e-4) << c.why;
    EXPECT_NEAR(p.y, c.wantY, 1e-4) << c.why;
  }
  // outside a stroke, with snapping paused or while the ruler maps the pointer itself, nothing moves
  irf->snapPaused = true;
  EXPECT_DOUBLE_EQ(snap(600, 600).y, 600);
  irf->snapPaused = false;
  D().canvas.strokeActive.exchange(0);
  EXPECT_DOUBLE_EQ(snap(600, 600).y, 600);
}

TEST_F(RulerTest, EllipseStrokeFollowsTheSimilarEllipseThroughItsStart) {
  _ruler& r = R();
  r.rulerKind = RULER_ELLIPSE;
  // a = 200 along 30 degrees, b = 80
  const double th30 = 30 * kDegree;
  r.ellipseCenter[0] = 800, r.ellipseCenter[1] = 600;
  r.ellipseAxisA[0] = float(800 + 200 * std::cos(th30)), r.ellipseAxisA[1] = float(600 + 200 * std::sin(th30));
  r.ellipseAxisB[0] = float(800 + 80 * std::cos(th30 - M_PI / 2)), r.ellipseAxisB[1] = float(600 + 80 * std::sin(th30 - M_PI / 2));
  // the ruler's own frame: its axes are stored in single precision
  const double th = std::atan2(r.ellipseAxisA[1] - 600.0, r.ellipseAxisA[0] - 800.0);
  const double a = std::hypot(r.ellipseAxisA[0] - 800.0, r.ellipseAxisA[1] - 600.0);
  const double b = std::hypot(r.ellipseAxisB[0] - 800.0, r.ellipseAxisB[1] - 600.0);
  press(1100, 700);  // outside the ellipse
  auto frame = [&](_vec2d p) {
    const double x = p.x - 800, y = p.y - 600;
    return _vec2d(x * std::cos(-th) - y * std::sin(-th), x * std::sin(-th) + y * std::cos(-th));
  };
  const _vec2d A = frame({r.strokeAnchor[0], r.strokeAnchor[1]});
  const double s = std::sqrt(A.x * A.x / (a * a) + A.y * A.y / (b * b));
  ASSERT_GT(s, 1);
  for (const _vec2d& q : {_vec2d(1200, 650), _vec2d(700, 900), _vec2d(400, 300), _vec2d(800, 100), _vec2d(1000, 600)}) {
    const _vec2d p = frame(snap(q.x, q.y));
    EXPECT_NEAR(p.x * p.x / (a * a * s * s) + p.y * p.y / (b * b * s * s), 1.0, 1e-9) << q.x << "," << q.y;
    // the point stays on the ray from the centre that the pointer lies on
    const _vec2d f = frame(q);
    EXPECT_GT(p.x * f.x + p.y * f.y, 0);
  }
  // x = 0 in the ellipse's frame: the top or bottom of the ellipse
  const _vec2d top = frame(snap(800 + 50 * std::cos(th + M_PI / 2), 600 + 50 * std::sin(th + M_PI / 2)));
  EXPECT_NEAR(top.x, 0, 1e-9);
  EXPECT_NEAR(top.y, s * b, 1e-9);
}

TEST_F(RulerTest, DegenerateEllipsesKeepThePoint) {
  _ruler& r = R();
  r.rulerKind = RULER_ELLIPSE;
  struct Case {
    const char* why;
    float ax, ay, bx, by;  // axis ends; centre (800, 600)
    double anchorX, anchorY, x, y;
  } cases[] = {
      {"a = 0", 800, 600, 800, 500, 900, 700, 950, 650},
      {"b = 0", 900, 600, 800, 600, 900, 700, 950, 650},
      {"anchor at the centre", 900, 600, 800, 550, 800, 600, 950, 650},
      {"point at the centre", 900, 600, 800, 550, 900, 700, 800, 600},
  };
  for (const Case& c : cases) {
    r.ellipseAxisA[0] = c.ax, r.ellipseAxisA[1] = c.ay, r.ellipseAxisB[0] = c.bx, r.ellipseAxisB[1] = c.by;
    D().canvas.strokeActive.exchange(1);
    r.strokeAnchor[0] = float(c.anchorX), r.strokeAnchor[1] = float(c.anchorY);
    const _vec2d p = snap(c.x, c.y);
    EXPECT_EQ(p.x, c.x) << c.why;
    EXPECT_EQ(p.y, c.y) << c.why;
    double fx = c.x, fy = c.y;
    r.calculateCircleForce(fx, fy, float(c.anchorX), float(c.anchorY));
    EXPECT_EQ(fx, c.x) << c.why;
    EXPECT_TRUE(std::isfinite(r.guidesPerspectiveValue(c.x, c.y))) << c.why;
  }
}

TEST_F(RulerTest, PerspectiveStrokeChoosesItsFamilyOnceAndStaysOnIt) {
  _ruler& r = R();
  r.rulerKind = RULER_PERSP2;
  view(2);  // 5 screen pixels are 2.5 document pixels
  press(600, 700);
  ASSERT_EQ(r.lineFamily, -1);
  // inside the circle the stroke is held at its start
  const _vec2d held = persp(602, 701);
  EXPECT_DOUBLE_EQ(held.x, r.strokeAnchor[0]);
  EXPECT_DOUBLE_EQ(held.y, r.strokeAnchor[1]);
  EXPECT_EQ(r.lineFamily, -1);
  // moving roughly towards V1 (300, 800) picks family 0, and the point lands on the line A-V1
  const _vec2d A(r.strokeAnchor[0], r.strokeAnchor[1]);
  const _vec2d p = persp(500, 740);
  EXPECT_EQ(r.lineFamily, 0);
  EXPECT_NEAR(offLine(p, A, std::atan2(800 - A.y, 300 - A.x)), 0, 1e-6);
  // the family stays even when the pointer turns straight up
  const _vec2d q = persp(600, 300);
  EXPECT_EQ(r.lineFamily, 0);
  EXPECT_NEAR(offLine(q, A, std::atan2(800 - A.y, 300 - A.x)), 0, 1e-6);
  // a vertical movement in a fresh stroke picks the third family: the horizon's normal
  press(600, 700);
  const _vec2d v = persp(600, 600);
  EXPECT_EQ(r.lineFamily, 2);
  EXPECT_NEAR(v.x, 600, 1e-6);
}

TEST_F(RulerTest, PerspectiveTieKeepsTheEarlierFamily) {
  _ruler& r = R();
  r.rulerKind = RULER_PERSP3;
  // the anchor on the horizon between V1 and V2: V1 and V2 lie on the same line through it
  press(800, 800);
  persp(700, 800);
  EXPECT_EQ(r.lineFamily, 0);
  // family by key: shiftDirection decides and never becomes -1
  irf->rulerFamilyByKey = true;
  r.shiftDirection = 1;
  press(800, 800);
  persp(700, 800);
  EXPECT_EQ(r.lineFamily, 1);
  std::vector<int> seen;
  for (int i = 0; i < 4; i++) r.changeShiftDirection(), seen.push_back(r.shiftDirection);
  EXPECT_EQ(seen, (std::vector<int>{2, 0, 1, 2}));
  irf->rulerFamilyByKey = false;
  r.changeShiftDirection();
  EXPECT_EQ(r.shiftDirection, 0);
  persp(700, 800);
  EXPECT_EQ(r.shiftDirection, -1);
}

TEST_F(RulerTest, StrokeStartIsPulledOntoTheRulerWithinItsRadius) {
  D().guides.snapToGuides = 1;
  struct Case {
    const char* why;
    int kind;
    float zoom;
    double x, y;  // press point
    bool pulled;
  } cases[] = {
      // the line runs along y = 600; radius 15 screen pixels
      {"line, 14 px off at zoom 1", RULER_LINE, 1, 500, 614, true},
      {"line, 16 px off at zoom 1", RULER_LINE, 1, 500, 616, false},
      {"line, 7 document px off at zoom 2", RULER_LINE, 2, 500, 607, true},
      {"line, 8 document px off at zoom 2", RULER_LINE, 2, 500, 608, false},
      // the ray from V1 (300, 800) through its handle (900, 300); radius 10
      {"perspective, 9 px off the ray", RULER_PERSP2, 1, 0, 0, true},
      {"perspective, 11 px off the ray", RULER_PERSP2, 1, 0, 0, false},
  };
  for (Case c : cases) {
    R().resetPosition();
    R().rulerKind = c.kind;
    view(c.zoom);
    if (c.kind == RULER_PERSP2) {
      const double ang = std::atan2(300.0 - 800, 900.0 - 300), off = c.pulled ? 9 : 11;
      c.x = 300 + 400 * std::cos(ang) - off * std::sin(ang);
      c.y = 800 + 400 * std::sin(ang) + off * std::cos(ang);
    }
    D().canvas.strokeActive.exchange(0);
    press(c.x, c.y);
    const bool moved = std::fabs(R().strokeAnchor[0] - c.x) > 1e-3 || std::fabs(R().strokeAnchor[1] - c.y) > 1e-3;
    EXPECT_EQ(moved, c.pulled) << c.why;
    if (c.pulled) EXPECT_EQ(R().lineFamily, 0) << c.why;
    if (!c.pulled && c.kind == RULER_PERSP2) EXPECT_EQ(R().lineFamily, -1) << c.why;
  }
}

TEST_F(RulerTest, HandleHitRadiusAndCircleTest) {
  EXPECT_EQ(handleHitRadius(1, 0.01f), 800);
  EXPECT_EQ(handleHitRadius(1, 30), 1);
  EXPECT_EQ(handleHitRadius(1, 0.001f), 2000);
  EXPECT_EQ(handleHitRadius(2, 1), 16);
  pointer(103, 104);  // 5 from (100, 100)
  EXPECT_TRUE(mouseinCircle(100, 100, 5));
  EXPECT_FALSE(mouseinCircle(100, 100, 4));
}

TEST_F(RulerTest, EllipseAxisDragsKeepRatioOrLengthAndStayPerpendicular) {
  _ruler& r = R();
  r.rulerKind = RULER_ELLIPSE;  // C (800, 600), A (1000, 600), B (800, 400): b/a = 1
  r.ellipseAxisB[1] = 500;      // b = 100, b/a = 0.5
  auto perpendicular = [&] {
    const double ax = r.ellipseAxisA[0] - 800.0, ay = r.ellipseAxisA[1] - 600.0;
    const double bx = r.ellipseAxisB[0] - 800.0, by = r.ellipseAxisB[1] - 600.0;
    return std::fabs(ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
  };
  r.dragHandle(1, 800 + 300 * std::cos(0.5), 600 + 300 * std::sin(0.5), false);
  EXPECT_NEAR(std::hypot(r.ellipseAxisB[0] - 800.0, r.ellipseAxisB[1] - 600.0), 150, 1e-3);
  EXPECT_NEAR(perpendicular(), 0, 1e-6);
  r.dragHandle(2, 700, 400, false);
  EXPECT_NEAR(std::hypot(r.ellipseAxisA[0] - 800.0, r.ellipseAxisA[1] - 600.0), 300, 1e-3);
  EXPECT_NEAR(perpendicular(), 0, 1e-6);
}

TEST_F(RulerTest, ShiftDragTurnsTheLineAtMostOneFiveDegreeStepPerEvent) {
  _ruler& r = R();  // linePoint1 (800, 600), linePoint2 at 0 degrees
  double last = 0;
  for (double target : {40.0, 40.0, 40.0, 43.0, 2.0}) {
    r.dragHandle(1, 800 + 150 * std::cos(target * kDegree), 600 + 150 * std::sin(target * kDegree), true);
    const double ang = std::atan2(r.linePoint2[1] - 600.0, r.linePoint2[0] - 800.0) / kDegree;
    EXPECT_NEAR(std::remainder(ang, 5.0), 0, 1e-3) << target;
    EXPECT_LE(std::fabs(ang - last), 5 + 1e-3) << target;
    EXPECT_NEAR(std::hypot(r.linePoint2[0] - 800.0, r.linePoint2[1] - 600.0), 150, 1e-3);
    last = ang;
  }
  EXPECT_NEAR(last, 15, 1e-3);  // 5, 10, 15, 20, then one step back towards 2 degrees
}

TEST_F(RulerTest, RotatingThePerspectiveSetTurnsInWholeDegrees) {
  _ruler& r = R();
  r.rulerKind = RULER_PERSP3;
  const _vec2d P = r.perspCenter;
  const double d1 = std::hypot(r.vanish1.x - P.x, r.vanish1.y - P.y);
  const double before = std::atan2(r.vanish1.y - P.y, r.vanish1.x - P.x);
  pointer(P.x + 400 * std::cos(-33.7 * kDegree), P.y + 400 * std::sin(-33.7 * kDegree));
  r.rotate23points();
  const double angR = std::atan2(r.rotateHandle.y - P.y, r.rotateHandle.x - P.x) / kDegree;
  EXPECT_NEAR(angR, -33, 1e-4);
  EXPECT_NEAR(std::hypot(r.rotateHandle.x - P.x, r.rotateHandle.y - P.y), 550, 1e-6);
  EXPECT_NEAR(std::hypot(r.vanish1.x - P.x, r.vanish1.y - P.y), d1, 1e-6);
  EXPECT_NEAR(std::remainder(std::atan2(r.vanish1.y - P.y, r.vanish1.x - P.x) - before, 2 * M_PI), -33 * kDegree, 1e-6);
}

TEST_F(RulerTest, VanishingPointDragMovesTheHorizonOrOnlyItself) {
  _ruler& r = R();
  r.rulerKind = RULER_PERSP2;
  // V1 dragged straight down: P follows along the line from V3 through P, V2 and R stay on the horizon
  r.dragHandle(2, 300, 900, false);
  EXPECT_NEAR(r.perspCenter.x, 800, 1e-6);
  EXPECT_NEAR(r.perspCenter.y, 900, 1e-6);
  EXPECT_NEAR(r.vanish2.y, 900, 1e-6);
  EXPECT_NEAR(r.rotateHandle.y, 900, 1e-6);
  // a drag whose construction lines do not cross moves only the dragged point
  r.resetPosition();
  const _vec2d P = r.perspCenter, V2 = r.vanish2;
  r.dragHandle(2, 300, 3000, false);
  EXPECT_EQ(r.vanish1.y, 3000);
  EXPECT_EQ(r.perspCenter.x, P.x);
  EXPECT_EQ(r.perspCenter.y, P.y);
  EXPECT_EQ(r.vanish2.x, V2.x);
}

TEST_F(RulerTest, HandlesHoverDragAndRelease) {
  _ruler& r = R();
  pointer(1000, 600);  // on linePoint2
  r.getMessage(MSG_MOUSE_MOVE);
  EXPECT_EQ(tool, TOOL_RULER_HOVER);
  wacom->buttonDown.exchange(1);
  r.getMessage(MSG_LBUTTON_DOWN);
  EXPECT_EQ(tool, TOOL_RULER_DRAG);
  EXPECT_EQ(irf->capturedHandle, 1);
  pointer(1000, 700);
  r.getMessage(MSG_MOUSE_MOVE);
  EXPECT_EQ(r.linePoint2[1], 700);
  wacom->buttonDown.exchange(0);
  r.getMessage(MSG_LBUTTON_UP);
  EXPECT_EQ(tool, TOOL_BRUSH);
  // locked aids neither hover nor grab
  irf->aidsFlag = true;
  pointer(800, 600);
  r.getMessage(MSG_MOUSE_MOVE);
  EXPECT_EQ(tool, TOOL_BRUSH);
}

TEST_F(RulerTest, FastLineRulerNeedsTwoClicksWhileShiftIsHeld) {
  _ruler& r = R();
  keyb->pressed[KEY_SHIFT] = 1;
  EXPECT_FALSE(r.shiftFastRulerKeyb(true));
  EXPECT_EQ(tool, TOOL_FAST_RULER);
  EXPECT_EQ(r.fastRulerState, 0);
  pointer(100, 100);
  r.getMessage(MSG_LBUTTON_DOWN);
  EXPECT_EQ(r.fastRulerState, 1);
  EXPECT_EQ(r.linePoint1[0], 100);
  EXPECT_EQ(r.linePoint2[0], 300);  // the line moved whole
  pointer(150, 400);
  r.getMessage(MSG_MOUSE_MOVE);
  EXPECT_EQ(r.linePoint2[1], 400);
  EXPECT_TRUE(r.shiftFastRulerKeyb(true));  // state 1 keeps the key
  keyb->pressed[KEY_SHIFT] = 0;
  EXPECT_FALSE(r.shiftFastRulerKeyb(false));
  EXPECT_EQ(r.fastRulerState, -1);
  EXPECT_EQ(tool, TOOL_BRUSH);
  EXPECT_EQ(r.linePoint2[1], 400);  // the line stays where the pointer put it
  // Ctrl alone starts the fast ellipse ruler, which turns and sizes the first axis
  r.rulerKind = RULER_ELLIPSE;
  keyb->pressed[KEY_CMD] = 1;
  EXPECT_TRUE(r.shiftFastRulerKeyb(true));
  EXPECT_EQ(tool, TOOL_FAST_RULER);
  EXPECT_EQ(irf->capturedHandle, 1);
}

TEST_F(RulerTest, PerspectiveInputOfTheDynamicsPerKindAndFamily) {
  _ruler& r = R();
  struct Case {
    const char* why;
    int kind, family;
    double x, y, want;
  } cases[] = {
      // line (800, 600) -> (1000, 600): the foot's distance from linePoint2 over 200
      {"line, foot at linePoint1", RULER_LINE, -1, 800, 900, 0.999},
      {"line, foot halfway", RULER_LINE, -1, 900, 100, 0.5},
      {"line, foot at linePoint2", RULER_LINE, -1, 1000, 650, 0},
      // ellipse with the anchor on it: E = A (1000, 600), 2a' = 400
      {"ellipse, foot at the centre", RULER_ELLIPSE, -1, 800, 700, 0.5},
      {"ellipse, foot at A", RULER_ELLIPSE, -1, 1000, 500, 0},
      // V1 (300, 800) to vanish1Handle1 (900, 300): length 781.02
      {"family 0", RULER_PERSP2, 0, 300, 800 - 390.51, 0.5},
      {"family 1 at V2", RULER_PERSP2, 1, 1300, 800, 0},
      // kind 2, family 2: from verticalHandle (800, 200) over |P verticalHandle| = 600
      {"family 2 of kind 2", RULER_PERSP2, 2, 800, 500, 0.5},
      // kind 3, family 2: V3 (800, 200) to vanish3Handle1 (700, 500): 316.23
      {"family 2 of kind 3", RULER_PERSP3, 2, 800, 200 + 316.228 / 4, 0.25},
      {"no family yet", RULER_PERSP3, -1, 10, 10, 0.999},
  };
  r.strokeAnchor[0] = 1000, r.strokeAnchor[1] = 600;
  for (const Case& c : cases) {
    r.rulerKind = c.kind;
    r.lineFamily = c.family;
    EXPECT_NEAR(r.guidesPerspectiveValue(c.x, c.y), c.want, 1e-3) << c.why;
  }
  // coincident reference points give 1, read as 0.999
  r.rulerKind = RULER_LINE;
  r.linePoint2[0] = r.linePoint1[0], r.linePoint2[1] = r.linePoint1[1];
  EXPECT_NEAR(r.guidesPerspectiveValue(5, 5), 0.999, 1e-9);
  irf->snapPaused = true;
  EXPECT_EQ(r.calculateGuidesPerspective(0, 5, 5), 0);
}

TEST_F(RulerTest, FrameLinesTakeTheFamilyColoursGhostOpacityAndHandles) {
  _ruler& r = R();
  r.rulerKind = RULER_PERSP3;
  irf->aidsOpacity.max = 0.5f;
  std::vector<_rulerline> lines;
  std::vector<_rulerhandle> handles;
  auto colourOf = [&](size_t i) {
    const _rgbaf c = lines[i].colour;
    return std::vector<float>{c.r, c.g, c.b};
  };
  const std::vector<float> grey{178.0f / 255, 178.0f / 255, 178.0f / 255}, orange{1, 90.0f / 255, 0};
  // order: horizon twice, family 0 twice, family 1 twice, family 2 twice, then the ghost lines
  irf->rulerColorMode = 1;
  r.shiftDirection = 1;
  r.frameLines(400, 400, true, lines, handles);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(colourOf(0), grey);
  EXPECT_EQ(colourOf(2), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(colourOf(4), orange);  // the family chosen by key
  EXPECT_EQ(colourOf(6), (std::vector<float>{1, 0, 0}));
  EXPECT_FLOAT_EQ(lines[0].alpha, 0.5f);
  EXPECT_FLOAT_EQ(lines[8].alpha, 0.15f);  // ghost lines at 0.3 times the opacity
  EXPECT_EQ(handles.size(), 12u);
  // grey mode, no ghost outside the canvas, locked aids: no handles
  irf->rulerColorMode = 0;
  r.shiftDirection = -1;
  irf->aidsFlag = true;
  r.frameLines(400, 400, false, lines, handles);
  EXPECT_EQ(lines.size(), 8u);
  for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(colourOf(i), grey) << i;
  EXPECT_TRUE(handles.empty());
  // ghost only: the ruler's own lines go, the ghost stays
  irf->ghostRulerMode = 1;
  r.frameLines(400, 400, true, lines, handles);
  EXPECT_EQ(lines.size(), 3u);
  // the user's colour for a line ruler
  irf->rulerColorMode = 2;
  irf->ghostRulerMode = 2;
  irf->rulerColor = {0.2f, 0.4f, 0.6f, 1};
  r.rulerKind = RULER_LINE;
  r.frameLines(400, 400, true, lines, handles);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(colourOf(0), (std::vector<float>{0.2f, 0.4f, 0.6f}));
  EXPECT_FLOAT_EQ(lines[1].alpha, 0.15f);
}

TEST_F(RulerTest, AToolHeldByItsKeyKeepsThePointerOverAHandle) {
  tool = TOOL_HAND;  // Space held with the brush chosen
  pointer(1000, 600);
  R().getMessage(MSG_MOUSE_MOVE);
  EXPECT_EQ(tool, TOOL_HAND);
}

// Pointer messages as the platform delivers them, with a panel over the right of the document: the
// panel keeps Shift-clicks, and the fast ruler's line stops where the pointer leaves the canvas.
TEST_F(RulerTest, APanelUnderThePointerKeepsItsMessagesFromTheFastRuler) {
  std::unique_ptr<_wnd[]> panels(new _wnd[80]);
  struct Restore {
    _wnd* old = wnd;
    ~Restore() { wnd = old; }
  } restore;
  wnd = panels.get();
  for (int i = 0; i < 80; i++) wnd[i].id = i, wnd[i].order = i;
  _wnd& P = wnd[9];
  P.x = 1200, P.y = 100, P.width = 200, P.height = 300, P.visible = 1;
  _ruler& r = R();
  auto line = [&] { return std::vector<float>{r.linePoint1[0], r.linePoint1[1], r.linePoint2[0], r.linePoint2[1]}; };
  auto shift = [&](bool down) {
    keyb->pressed[KEY_SHIFT] = down;
    r.shiftFastRulerKeyb(down);
  };
  auto click = [](float x, float y) { onMouseLeftDown(x, y), onMouseLeftUp(x, y); };

  const std::vector<float> placed = line();
  onMouseMove(1250, 200);
  ASSERT_EQ(irf->activeWnd, 9);
  shift(true);
  click(1250, 200);
  EXPECT_EQ(line(), placed) << "a Shift-click in the panel";
  shift(false);

  onMouseMove(100, 100);
  ASSERT_EQ(irf->activeWnd, -1);
  shift(true);
  click(100, 100);
  onMouseMove(150, 400);
  ASSERT_EQ(line(), (std::vector<float>{100, 100, 150, 400})) << "the line follows over the canvas";
  onMouseMove(1250, 200);
  EXPECT_EQ(line(), (std::vector<float>{100, 100, 150, 400})) << "the line's end went into the panel";
  shift(false);
}
