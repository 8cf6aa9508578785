// Applying a free transform: which resampling runs, the pixels and the soft edges it puts down,
// the selection that follows them, the one undo step and the pool.
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "cutfixture.h"
#include "platform/_planar.h"
#include "document/_seamless.h"
#include "files/_options.h"
#include "history/_ctrlz.h"
#include "platform/_thread.h"
#include "windows/_tools.h"

namespace {

// Pi to double precision, used by rotateFrame and the turned-frame lambda to turn degrees into
// radians.
constexpr double kPi = 3.14159265358979323846;

// Fixture for applying a lifted transform. It records the pool's thread count and the
// multithreading option when it is built, so a test that changes either leaves the next test as it
// found it.
class ApplyTest : public CutTest {
 protected:
  // Live threads are stopped before the saved count is put back, so a pool started with a test's
  // own count does not outlive that test; the base teardown runs last.
  void TearDown() override {
    mthr.stopLiveThreads();
    mthr.threadsCount = savedThreads;
    opt.multiThreading = savedMt;
    CutTest::TearDown();
  }
  // Captured when the fixture object is built, before any test body changes it.
  int savedThreads = mthr.threadsCount;
  bool savedMt = opt.multiThreading;
  // The frame moved by whole pixels.
  void moveFrame(double dx, double dy) { K().shiftFrame(_vec2d(dx, dy)), K().calculateMinMax(); }
  // The frame turned about its centre.
  void rotateFrame(double deg) {
    // A plane rotation about the frame centre: for 90 degrees c = 0 and s = 1, so a corner offset
    // (10, 0) becomes (0, 10).
    const double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    std::array<_vec2d, 4> q;
    for (int k = 0; k < 4; k++) {
      // Each corner's offset from the centre is turned and added back, so the centre does not
      // move.
      const _vec2d v = K().corners[k] - K().center;
      q[k] = K().center + _vec2d(v.x * c - v.y * s, v.x * s + v.y * c);
    }
    setFrame(q);
  }
  // The pixel pointer from the layer in the given slot; the tests read a null pointer as a pixel
  // with alpha 0.
  const uint8_t* at(int x, int y, int slot = 0) { return L(slot).pixelAt(x, y); }
  // One undo brings back the history, the layer and the selection of before; a redo those of now.
  void expectOneUndoStep(int numBefore, const std::vector<uint8_t>& layerBefore, const std::vector<uint8_t>& maskBefore) {
    const std::vector<uint8_t> layerAfter = bytes(), maskAfter = mask();
    undo();
    // The count must fall back to its value from before Cut, so the start, the apply and any
    // selection record all go in this one undo.
    EXPECT_EQ(H().num, numBefore) << "one undo";
    EXPECT_EQ(bytes(), layerBefore);
    EXPECT_EQ(mask(), maskBefore);
    redo();
    EXPECT_EQ(bytes(), layerAfter);
    EXPECT_EQ(mask(), maskAfter);
  }
  // Every byte of the rectangle selected at v.
  void selectRect(int x1, int y1, int x2, int y2, int v = 255) {
    // Half-open bounds: selectRect(10, 10, 20, 11) selects one row of ten pixels, x 10..19 at y
    // 10.
    std::vector<std::array<int, 3>> sel;
    for (int y = y1; y < y2; y++)
      for (int x = x1; x < x2; x++) sel.push_back({x, y, v});
    select(sel);
  }
};

// A 100x100 source goes to squares of side 100 * scale at (10, 10). Per the case texts, only a
// shrink that brings diagonal source neighbours under 1.3 pixels apart takes the area path.
TEST(CutUsesAreaPath, OnlyAFrameThatShrinksEnoughIsAreaAveraged) {
  struct {
    double scale;
    bool area;
    const char* why;
  } cases[] = {
      {1.0, false, "scale 1: diagonal neighbours 1.414 apart"},
      {0.9, true, "90 %: 1.27"},
      {0.95, false, "95 %: 1.34, above 1.3"},
      {1.5, false, "an enlargement"},
  };
  const _vec2d src[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (auto c : cases) {
    // For scale 0.9, s = 90, so the frame runs from 10 to 100 and the box is {10, 10, 100, 100}.
    const double s = 100 * c.scale;
    const _vec2d q[4] = {{10, 10}, {10 + s, 10}, {10 + s, 10 + s}, {10, 10 + s}};
    // The truncation is exact for every scale listed here: 110, 100, 105 and 160.
    const int32_t box[4] = {10, 10, int32_t(10 + s), int32_t(10 + s)};
    EXPECT_EQ(cutUsesAreaPath(q, src, 100, 100, box), c.area) << c.why;
  }
}

// Pool from 200 rows. Progress shows when rows times layers exceeds 2000, so 1001 rows on 2 layers
// (2002) shows it and 2000 rows on 1 layer does not.
TEST(CutApplyThresholds, PoolFrom200RowsProgressAbove2000RowsTimesLayers) {
  opt.multiThreading = true;
  EXPECT_FALSE(cutApplyOnPool(199));
  EXPECT_TRUE(cutApplyOnPool(200));
  EXPECT_FALSE(cutApplyShowsProgress(2000, 1));
  EXPECT_TRUE(cutApplyShowsProgress(2001, 1));
  EXPECT_TRUE(cutApplyShowsProgress(1001, 2));
  // With seamless on, even 5000 rows stay on the calling thread. The flag is cleared before the
  // next check, so the multithreading-off case is tested on its own.
  seaml.on = 1;
  EXPECT_FALSE(cutApplyOnPool(5000)) << "seamless: on this thread";
  seaml.on = 0;
  opt.multiThreading = false;
  EXPECT_FALSE(cutApplyOnPool(5000));
  // This is a plain TEST with no fixture teardown, so it ends with the option set to the value it
  // chose at its start.
  opt.multiThreading = true;
}

// Five pixels in a row are moved by (7, 3). They must keep their colour, and per the cases alphas
// 253 and 254 become 255 while 252 stays.
TEST_F(ApplyTest, WholePixelMoveReproducesTheLiftedPixels) {
  struct {
    int alpha, expect;
    const char* why;
  } cases[] = {
      {255, 255, "opaque"},  {180, 180, "partly transparent"},
      {254, 255, "above 0.99 is taken as opaque"}, {253, 255, "above 0.99 is taken as opaque"},
      {252, 252, "0.988 stays"},
  };
  // Red 10 * k tags each pixel so its landing place can be told apart: k = 2 has red 20 and lands
  // at (29, 33).
  for (int k = 0; k < 5; k++) put(L(), 20 + k, 30, uint8_t(10 * k), 50, 77, uint8_t(cases[k].alpha));
  // A sixth pixel next to the row. At (32, 33) after the move it keeps alpha 5, but its green must
  // no longer be 0.
  put(L(), 25, 30, 0, 0, 0, 5);  // nearly transparent: takes on its neighbours' colour
  // Brush is set so the test can check that the apply goes back to the tool that was active before
  // Cut.
  maintool = tool = TOOL_BRUSH;
  ASSERT_TRUE(D().Cut());
  moveFrame(7, 3);
  // After the apply, K().active and L().cutd are expected to be cleared.
  D().cutAddcutdFinal();
  EXPECT_EQ(K().active, 0);
  EXPECT_EQ(maintool, TOOL_BRUSH);
  EXPECT_EQ(L().cutd, nullptr);
  for (int k = 0; k < 5; k++) {
    const uint8_t* p = at(27 + k, 33);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3], cases[k].expect) << cases[k].why;
    EXPECT_EQ(p[0], 10 * k) << cases[k].why;
    EXPECT_EQ(p[1], 50);
    // Each source position at (20 + k, 30) must be left empty.
    EXPECT_EQ(at(20 + k, 30)[3], 0) << "the old place is empty";
  }
  EXPECT_EQ(at(32, 33)[3], 5);
  EXPECT_GT(at(32, 33)[1], 0) << "the colour is pulled toward the visible neighbours";
}

// Half-alpha red is lifted and moved 40 rows down onto opaque blue. Source-over gives alpha 1, red
// 200 * 128/255 ≈ 100 and blue 200 * (1 - 128/255) ≈ 100.
TEST_F(ApplyTest, HalfAlphaOverOpaqueGivesOpaqueAndTheMeanColour) {
  for (int x = 10; x < 20; x++) put(L(), x, 10, 200, 0, 0, 128);
  for (int x = 10; x < 20; x++) put(L(), x, 50, 0, 0, 200, 255);
  // Only the red row is selected, so the blue row stays on the layer as the background.
  selectRect(10, 10, 20, 11);
  ASSERT_TRUE(D().Cut());
  moveFrame(0, 40);
  D().cutAddcutdFinal();
  const uint8_t* p = at(15, 50);
  EXPECT_EQ(p[3], 255);
  EXPECT_NEAR(p[0], 100, 1);
  EXPECT_NEAR(p[2], 100, 1);
}

// Two passes over an opaque 100x100 square at (100, 100): a whole-pixel move of (5, 5) and a 30
// degree turn. Only the turn may leave partly transparent pixels.
TEST_F(ApplyTest, OnlySlantedEdgesSoften) {
  for (double deg : {0.0, 30.0}) {
    SCOPED_TRACE(deg);
    // Each pass starts from an empty layer and no selection and ends by clearing the history, so
    // neither pass sees the other's result.
    L().freeAllTiles();
    D().dropSelection();
    paint(0, 100, 100, 200, 200);
    ASSERT_TRUE(D().Cut());
    if (deg) rotateFrame(deg);
    else moveFrame(5, 5);
    D().cutAddcutdFinal();
    int partial = 0, opaque = 0;
    for (int y = 0; y < 300; y++)
      for (int x = 0; x < 300; x++)
        if (const uint8_t* p = at(x, y)) {
          if (p[3] == 255) opaque++;
          else if (p[3] > 0) partial++;
        }
    // A turn keeps the area near 100 * 100; the tolerance is 1000 pixels.
    EXPECT_NEAR(opaque, 10000, 1000);
    // Each of the four 100-pixel edges gives at least 100 soft pixels, hence more than 400.
    if (deg) EXPECT_GT(partial, 4 * 100) << "every slanted edge has a soft run";
    else EXPECT_EQ(partial, 0) << "an axis-aligned frame keeps hard edges";
    // outward from the centre through the middle of the turned right edge: opaque, then a soft
    // run about 1.44 pixels wide, then nothing
    if (deg) {
      // The turned right edge's midpoint lies 50 pixels out from the centre (150, 150) along the
      // turn angle. Steps up to 46 must be opaque and steps from 53 must be empty, leaving 1 to 3
      // soft samples between.
      const double a = deg * kPi / 180;
      int soft = 0;
      for (int t = 40; t <= 60; t++) {
        const uint8_t* p = at(int(150 + t * std::cos(a)), int(150 + t * std::sin(a)));
        // A missing pixel counts as alpha 0.
        const int alpha = p ? p[3] : 0;
        if (t <= 46) EXPECT_EQ(alpha, 255) << t;
        if (t >= 53) EXPECT_EQ(alpha, 0) << t;
        soft += alpha > 0 && alpha < 255;
      }
      EXPECT_GE(soft, 1);
      EXPECT_LE(soft, 3);
    }
    H().clearAllCtrlzMemory();
  }
}

// Three cases: a selection over pixels, no selection at all, and a selection that covers only
// empty pixels.
TEST_F(ApplyTest, SelectionBecomesTheCoverage) {
  struct {
    bool selection, pixels;
    const char* why;
  } cases[] = {
      {true, true, "the selection follows the pixels"},
      {false, true, "a whole-layer transform leaves the selection alone"},
      {true, false, "nothing visible applied: no selection afterwards"},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.why);
    L().freeAllTiles();
    D().dropSelection();
    H().clearAllCtrlzMemory();
    // In the pixel case the selected 10x11 rectangle holds an opaque 10x10 block plus a half-alpha
    // pixel at (10, 20). Otherwise the paint lies at (100, 100), outside the selection, so nothing
    // visible is lifted.
    if (c.pixels) paint(0, 10, 10, 20, 20, 255), put(L(), 10, 20, 1, 1, 1, 128);
    else paint(0, 100, 100, 110, 110);
    if (c.selection) selectRect(10, 10, 20, 21);
    ASSERT_TRUE(D().Cut());
    // After a 30-pixel move the block covers x 40..49 and the half-alpha pixel sits at (40, 20).
    moveFrame(30, 0);
    D().cutAddcutdFinal();
    if (!c.selection) {
      // Without a selection beforehand, the apply must not create one.
      EXPECT_EQ(D().mdat, nullptr);
      continue;
    }
    if (!c.pixels) {
      EXPECT_EQ(D().selectEnable, 0);
      EXPECT_EQ(D().mdat, nullptr);
      continue;
    }
    EXPECT_EQ(D().selectEnable, 1);
    EXPECT_EQ(maskAt(45, 15), 255);
    // The mask byte equals the applied alpha: 128/255 * 255 truncates to 128.
    EXPECT_EQ(maskAt(40, 20), 128) << "int(a * 255 + 0)";
    EXPECT_EQ(maskAt(15, 15), 0) << "the old place is no longer selected";
  }
}

// Runs once with a selection at 200 and once on the whole layer.
TEST_F(ApplyTest, OneUndoTakesBackTheWholeTransformByteExact) {
  for (bool withSelection : {true, false}) {
    SCOPED_TRACE(withSelection ? "selection" : "whole layer");
    L().freeAllTiles();
    D().dropSelection();
    H().clearAllCtrlzMemory();
    paint(0, 40, 40, 90, 70);
    // A selection of 200 lifts only part of each pixel, so the layer keeps the rest, and undo must
    // restore both parts.
    if (withSelection) selectRect(45, 45, 81, 67, 200);
    const int numBefore = H().num;
    const std::vector<uint8_t> layerBefore = bytes(), maskBefore = mask();
    ASSERT_TRUE(D().Cut());
    rotateFrame(15);
    D().cutAddcutdFinal();
    // This confirms that the 15 degree turn really changed the layer, so the undo comparison has
    // something to undo.
    ASSERT_NE(bytes(), layerBefore);
    expectOneUndoStep(numBefore, layerBefore, maskBefore);
  }
}

// The 10x10 black block moves by (300, 300) into area with no tiles yet. A pixel the block does
// not cover, at (290, 290), must exist and hold 255 rather than be missing.
TEST_F(ApplyTest, MaskLayerTilesTheFrameReachesFirstHoldTheEmptyValue) {
  L().mask = 1;
  L().maskDefault = 0;  // empty is white
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++) put(L(), x, y, 0, 0, 0, 255);
  selectRect(0, 0, 10, 10);
  ASSERT_TRUE(D().Cut());
  moveFrame(300, 300);  // into tiles that do not exist yet
  D().cutAddcutdFinal();
  const uint8_t* near = at(305, 305);
  ASSERT_NE(near, nullptr);
  // The check accepts red below 60 rather than exactly 0.
  EXPECT_LT(near[0], 60) << "the black moved there";
  const uint8_t* beside = at(290, 290);
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(beside[0], 255) << "the rest of the new tile is the mask's empty value";
}

// With 3 live workers, a 199-row frame runs on the calling thread and 200 or 300 rows go to the
// pool. In every case the progress counter must end equal to the row count.
TEST_F(ApplyTest, FramesFrom200RowsGoToThePoolWhichCountsEveryRowOnce) {
  struct {
    int rows;
    bool pool;
  } cases[] = {{199, false}, {200, true}, {300, true}};
  mthr.stopLiveThreads();
  opt.multiThreading = true;
  mthr.threadsCount = 3;
  // startLiveThreads returns how many workers started; the test needs exactly 3.
  ASSERT_EQ(mthr.startLiveThreads(), 3);
  for (auto c : cases) {
    SCOPED_TRACE(c.rows);
    L().freeAllTiles();
    H().clearAllCtrlzMemory();
    // 100 columns by c.rows rows from (20, 20). After the (3, 2) move, the frame box height must
    // equal c.rows, checked next.
    paint(0, 20, 20, 120, 20 + c.rows);
    ASSERT_TRUE(D().Cut());
    moveFrame(3, 2);
    ASSERT_EQ(K().frameBox[3] - K().frameBox[1], c.rows);
    // Cleared so that afterwards it equals JOB_CUTADDCUTDFINAL only if the apply ran as a pool
    // job.
    mthr.jobId.store(0);
    D().cutAddcutdFinal();
    EXPECT_EQ(mthr.jobId.load() == JOB_CUTADDCUTDFINAL, c.pool);
    EXPECT_EQ(mthr.progress.load(), c.rows) << "the progress bar's count";
    // The last painted row, y = 20 + rows - 1, moved 2 down; column 20 + 50 + 3 = 73.
    EXPECT_EQ(at(23 + 50, 22 + c.rows - 1)[3], 255) << "the last row is written";
  }
}

// The same painted layer and 20 degree turn are applied with 0, 2 and 8 workers. The
// single-threaded bytes become the reference, and each pool run must match them byte for byte.
TEST_F(ApplyTest, PoolGivesTheSameBytesAsOneThread) {
  paint(0, 50, 50, 450, 400);
  std::vector<uint8_t> ref;
  for (int workers : {0, 2, 8}) {
    SCOPED_TRACE(workers);
    L().freeAllTiles();
    H().clearAllCtrlzMemory();
    paint(0, 50, 50, 450, 400);
    mthr.stopLiveThreads();
    opt.multiThreading = workers > 0;
    if (workers) {
      mthr.threadsCount = workers;
      ASSERT_EQ(mthr.startLiveThreads(), workers);
    }
    ASSERT_TRUE(D().Cut());
    rotateFrame(20);
    mthr.jobId.store(0);
    D().cutAddcutdFinal();
    EXPECT_EQ(mthr.jobId.load() == JOB_CUTADDCUTDFINAL, workers > 0);
    // ref is empty only on the first pass, which has 0 workers.
    if (ref.empty()) ref = bytes();
    else EXPECT_TRUE(bytes() == ref);
  }
}

// The fast forms (the vector sampler, whole-row runs inside the frame, the area path's band of
// rows) put down the bytes and the selection of the general forms: a lifted rectangle of random
// pixels (opaque, partly transparent, faint and transparent ones) over a painted layer, through
// frames of both paths, partly off the canvas too.
TEST_F(ApplyTest, FastFormsGiveTheBytesOfTheGeneralOnes) {
  // A square of half-side `half` centred at (cx, cy), turned by deg. The unit offsets list the
  // corners in order (-1,-1), (1,-1), (1,1), (-1,1).
  auto turned = [](double cx, double cy, double half, double deg) {
    const double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    std::array<_vec2d, 4> q;
    const double u[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++)
      q[k] = _vec2d(cx + half * (u[k][0] * c - u[k][1] * s), cy + half * (u[k][0] * s + u[k][1] * c));
    return q;
  };
  struct Case {
    const char* what;
    std::array<_vec2d, 4> frame;
    // The path each frame must take. It is checked before the apply, so every case really
    // exercises the path it names.
    bool area;
  } cases[] = {
      {"bicubic, turned 20 degrees", turned(160, 160, 100, 20), false},
      {"bicubic, perspective", {_vec2d(50, 70), _vec2d(300, 40), _vec2d(330, 290), _vec2d(70, 250)}, false},
      {"bicubic, partly off the canvas", turned(20, 480, 110, 33), false},
      {"area, 80 %", {_vec2d(60, 60), _vec2d(220, 60), _vec2d(220, 220), _vec2d(60, 220)}, true},
      {"area, 75 % turned 12 degrees", turned(200, 200, 75, 12), true},
      {"area, perspective shrink", {_vec2d(70, 60), _vec2d(230, 72), _vec2d(222, 228), _vec2d(64, 216)}, true},
      {"area, partly off the canvas", turned(30, 30, 80, -7), true},
  };
  auto run = [&](const Case& c, bool fast) {
    L().freeAllTiles();
    H().clearAllCtrlzMemory();
    // The fixed seed gives both runs of a case the same 400x400 pixels.
    std::mt19937 rng(3);
    for (int y = 0; y < 400; y++)
      for (int x = 0; x < 400; x++) {
        const uint32_t r = rng();
        // The top four bits pick the alpha kind: 0..7 opaque, 8..10 any alpha from bits 20..27,
        // 11..12 faint (0..9), and 13..15 transparent.
        const int kind = int(r >> 28);
        const uint8_t a = kind < 8 ? 255 : kind < 11 ? uint8_t(r >> 20) : kind < 13 ? uint8_t((r >> 20) % 10) : 0;
        put(L(), x, y, uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), a);
      }
    // Only the 200x200 square at (60, 60) is lifted; the rest of the random layer is the
    // background the frame lands on.
    selectRect(60, 60, 260, 260);
    EXPECT_TRUE(D().Cut());
    setFrame(c.frame);
    // Source corners span the lifted buffer in buffer pixels, the same form the first test passes
    // to cutUsesAreaPath.
    _vec2d src[4] = {{0, 0}, {double(K().bufWidth), 0}, {double(K().bufWidth), double(K().bufHeight)}, {0, double(K().bufHeight)}};
    EXPECT_EQ(cutUsesAreaPath(K().corners, src, K().bufWidth, K().bufHeight, K().frameBox), c.area);
    // The general run sets vectorLevel to 0 and cutAreaBanded to false. vectorLevel is restored
    // from the saved value; cutAreaBanded is set back to true.
    const int level = planar::vectorLevel;
    if (!fast) planar::vectorLevel = 0;
    cutAreaBanded = fast;
    D().cutAddcutdFinal();
    planar::vectorLevel = level;
    cutAreaBanded = true;
    return std::make_pair(bytes(), mask());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The general run goes first, then the fast one, each from a freshly filled layer.
    const auto general = run(c, false), fast = run(c, true);
    EXPECT_TRUE(fast.first == general.first) << "the layer's bytes";
    EXPECT_TRUE(fast.second == general.second) << "the selection";
  }
}

// Over an empty pixel the apply writes the floating value without the blend: the same bytes.
TEST(CutCompositeOver, OverAnEmptyPixelTheShortcutIsTheBlend) {
  // A tiny alpha, a third, a half, 0.99, 1 and every k/255. The colours include fractions either
  // side of .5, to exercise rounding.
  std::vector<double> alphas = {1e-6, 0.3333333, 0.5, 0.99, 1};
  for (int k = 1; k < 256; k++) alphas.push_back(k / 255.0);
  const double colours[] = {0, 1, 0.49, 127, 127.5, 200.25, 254, 254.6, 255};
  for (bool roundColour : {false, true})
    for (double a : alphas)
      for (double v : colours) {
        const double rgb[3] = {v, 255 - v, v / 2};
        // Both buffers start as the same empty pixel (alpha 0) with nonzero colour bytes. Only the
        // general call gets the fifth argument false, and all four result bytes must match.
        uint8_t general[4] = {9, 200, 33, 0}, shortcut[4] = {9, 200, 33, 0};
        cutCompositeOver(general, rgb, a, roundColour, false);
        cutCompositeOver(shortcut, rgb, a, roundColour);
        ASSERT_EQ(std::memcmp(general, shortcut, 4), 0) << a << " " << v << " " << roundColour;
      }
}

// Opaque red and transparent black columns alternate, and the block is shrunk from 100 to 90
// pixels. Every visible result must keep red at 255 while its alpha falls below 255.
TEST_F(ApplyTest, AreaPathNeverDarkensWithTransparentPixels) {
  // opaque red columns between transparent black ones
  for (int y = 100; y < 200; y++)
    for (int x = 100; x < 200; x++) put(L(), x, y, x % 2 ? 0 : 255, 0, 0, x % 2 ? 0 : 255);
  ASSERT_TRUE(D().Cut());
  // A 90x90 frame from a 100x100 buffer is scale 0.9, which the first test puts on the area path;
  // this is asserted next.
  setFrame({_vec2d(100, 100), _vec2d(190, 100), _vec2d(190, 190), _vec2d(100, 190)});
  _vec2d src[4] = {{0, 0}, {double(K().bufWidth), 0}, {double(K().bufWidth), double(K().bufHeight)}, {0, double(K().bufHeight)}};
  ASSERT_TRUE(cutUsesAreaPath(K().corners, src, K().bufWidth, K().bufHeight, K().frameBox));
  D().cutAddcutdFinal();
  int seen = 0;
  for (int y = 100; y < 190; y++)
    for (int x = 100; x < 190; x++)
      if (const uint8_t* p = at(x, y); p && p[3]) {
        seen++;
        EXPECT_EQ(p[0], 255) << x << "," << y;
        EXPECT_LT(p[3], 255) << "thinned by the transparent columns";
      }
  // More than 8000 of the 8100 pixels under the frame must be visible.
  EXPECT_GT(seen, 8000);
}

TEST_F(ApplyTest, DragMoveCopiesUnresampledClippedToTheCanvas) {
  put(L(), 20, 30, 10, 50, 77, 254);
  put(L(), 21, 30, 11, 50, 77, 128);
  put(L(), 22, 30, 12, 50, 77, 0);
  // Half-alpha red that the lifted 254-alpha pixel from (20, 30) lands on.
  put(L(), 60, 80, 200, 0, 0, 128);  // already under the place the pixels go
  // Moved by (40, 50), this pixel would land at (540, 81), which lies past the canvas edge, so
  // nothing of it may be written.
  put(L(), 500, 31, 9, 9, 9, 255);    // goes past the right edge
  select({{20, 30, 255}, {21, 30, 255}, {22, 30, 255}, {500, 31, 255}});
  ASSERT_TRUE(D().Cut());
  K().overSelection = 1;
  // overSelection = 1 together with cutAddcutdFastFinal is the drag-move apply, which copies
  // without resampling.
  moveFrame(40, 50);  // (20, 30) to (60, 80)
  D().cutAddcutdFastFinal();
  EXPECT_EQ(K().active, 0);
  EXPECT_EQ(maintool, TOOL_BRUSH);
  struct {
    int x, alpha, red, select;
    const char* why;
  } cases[] = {
      {60, 255, 10, 255, "254 over 128: opaque, the lifted colour"},
      {61, 128, 11, 128, "copied as it was"},
      {62, 0, 0, 0, "transparent: nothing written, nothing selected"},
  };
  for (auto c : cases) {
    const uint8_t* p = at(c.x, 80);
    EXPECT_EQ(p ? p[3] : 0, c.alpha) << c.why;
    if (p && c.alpha) EXPECT_EQ(p[0], c.red) << c.why;
    EXPECT_EQ(maskAt(c.x, 80), c.select) << c.why;
  }
  // Columns 505..511 on row 81 must stay empty.
  for (int x = 505; x < 512; x++) {
    const uint8_t* p = at(x, 81);
    EXPECT_EQ(p ? p[3] : 0, 0) << "the copy stops at the canvas edge";
  }
  // Reads the layer directly and accepts either no pixel or alpha 0.
  const uint8_t* past = L().pixelAt(540, 81);
  EXPECT_TRUE(!past || past[3] == 0) << "nothing lands outside the canvas";
}

TEST_F(ApplyTest, BothAppliesFinishAlikeAndUndoInOneStep) {
  struct {
    bool dragMove;
    const char* why;
  } cases[] = {{false, "Enter"}, {true, "drag-move"}};
  D().newLayer(0, 0);  // a mask chained to layer 0, taken into the bundle by the start
  // The slot of the layer newLayer just made, read from D().CL straight after the call.
  const int maskSlot = D().CL;
  L(maskSlot).mask = 1;
  L(maskSlot).chained = 1;
  for (auto c : cases) {
    SCOPED_TRACE(c.why);
    D().changeLayer(0);
    // The bundle is reset each pass, so the start takes in the chained mask again and masksAdded
    // must be 1.
    D().lbundle.reset();
    L().freeAllTiles();
    D().dropSelection();
    H().clearAllCtrlzMemory();
    paint(0, 40, 40, 90, 70);
    selectRect(45, 45, 81, 67, 200);
    const int numBefore = H().num;
    const std::vector<uint8_t> layerBefore = bytes(), maskBefore = mask();
    ASSERT_TRUE(D().Cut());
    ASSERT_EQ(K().masksAdded, 1);
    K().overSelection = c.dragMove;
    moveFrame(30, 20);
    if (c.dragMove) D().cutAddcutdFastFinal();
    else D().cutAddcutdFinal();
    EXPECT_EQ(D().lbundle.arr, std::vector<int>{D().CL}) << "the bundle is back to the current layer";
    // At least three new records: the start, the apply and the selection.
    ASSERT_GE(H().num, numBefore + 3) << "start, apply, selection";
    // The second-to-last record is the apply with par3 = 1. The last record carries par5 = 3, and
    // the apply itself must not.
    EXPECT_EQ(H().buf[H().num - 2].type, CTRLZ_TRANSFORM_APPLY);
    EXPECT_EQ(H().buf[H().num - 2].par3, 1) << "its undo resets the bundle too";
    EXPECT_EQ(H().buf[H().num - 1].par5, 3) << "the selection chained to the apply";
    EXPECT_NE(H().buf[H().num - 2].par5, 3);
    // The selection 45..80 x 45..66 moved by (30, 20) covers (80, 70), from (50, 70)? No: from
    // (50, 50). It no longer covers (50, 50), since 50 < 75.
    EXPECT_GT(maskAt(80, 70), 0) << "the selection moved with the pixels";
    EXPECT_EQ(maskAt(50, 50), 0);
    expectOneUndoStep(numBefore, layerBefore, maskBefore);
  }
}

// Fixture for tests that call reduceBufferAndPutOnLayer directly with a raw RGBA buffer, without
// going through Cut.
class ReduceTest : public ApplyTest {
 protected:
  // w x h source pixels from f(x, y) -> RGBA.
  template <class F>
  std::vector<uint8_t> source(int w, int h, F f) {
    // Row-major, 4 bytes per pixel, with the size computed in size_t.
    std::vector<uint8_t> v(size_t(w) * h * 4);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const std::array<uint8_t, 4> p = f(x, y);
        std::memcpy(&v[(size_t(y) * w + x) * 4], p.data(), 4);
      }
    return v;
  }
  // A missing pixel counts as alpha 0.
  int alphaAt(int x, int y) {
    const uint8_t* p = at(x, y);
    return p ? p[3] : 0;
  }
};

// A 100x100 source is halved to 50x50. x1 = 10 divided by the factor 2 places the result from
// column 5.
TEST_F(ReduceTest, HalfSizeWithTheLastRowAndColumnFromTheirNeighbours) {
  // Far from the result; after the call its alpha must be 0.
  put(L(), 400, 400, 1, 2, 3, 255);  // old content, far from the result
  // red, except green in the last two source columns and rows
  std::vector<uint8_t> src = source(100, 100, [](int x, int y) -> std::array<uint8_t, 4> {
    // Result column 54 and row 49 would cover only green source pixels 98..99, yet green must be 0
    // there, so they take their colour from the red neighbours instead.
    if (x >= 98 || y >= 98) return {0, 255, 0, 255};
    return {255, 0, 0, 255};
  });
  D().reduceBufferAndPutOnLayer(_rectd{10, 0, 110, 100}, 2, D().CL, src.data());
  EXPECT_EQ(alphaAt(400, 400), 0) << "old content is gone";
  EXPECT_EQ(alphaAt(4, 10), 0) << "x1 = 10 lands at column 5";
  for (int k : {5, 30, 54})
    for (int r : {0, 25, 49}) {
      ASSERT_EQ(alphaAt(k, r), 255) << k << "," << r;
      EXPECT_EQ(at(k, r)[1], 0) << "no share of the skipped last source pixels at " << k << "," << r;
    }
  // The result covers columns 5..54 and rows 0..49, so column 55 and row 50 stay empty.
  EXPECT_EQ(alphaAt(55, 10), 0) << "50 columns";
  EXPECT_EQ(alphaAt(10, 50), 0) << "50 rows";
}

// Alternate opaque red and transparent columns, halved: each 2x2 block keeps red at 255 with alpha
// between 0 and 255.
TEST_F(ReduceTest, TransparentPixelsThinTheAlphaWithoutDarkeningAndBelowOneStaysEmpty) {
  std::vector<uint8_t> src = source(40, 40, [](int x, int) -> std::array<uint8_t, 4> {
    return x % 2 ? std::array<uint8_t, 4>{0, 0, 0, 0} : std::array<uint8_t, 4>{255, 0, 0, 255};
  });
  D().reduceBufferAndPutOnLayer(_rectd{0, 0, 40, 40}, 2, D().CL, src.data());
  ASSERT_GT(alphaAt(5, 5), 0);
  EXPECT_LT(alphaAt(5, 5), 255);
  EXPECT_EQ(at(5, 5)[0], 255) << "red stays red";
  // Alphas of 1 and 0 average to 0.5, below 1, so nothing may be written.
  src = source(40, 40, [](int x, int) -> std::array<uint8_t, 4> {
    return {255, 0, 0, uint8_t(x % 2 ? 0 : 1)};
  });
  D().reduceBufferAndPutOnLayer(_rectd{0, 0, 40, 40}, 2, D().CL, src.data());
  EXPECT_EQ(alphaAt(5, 5), 0) << "an averaged alpha below 1 is not written";
}

// Factors of 0, -2, NaN and infinity must leave the pixel at (7, 7) and write nothing at (0, 0).
TEST_F(ReduceTest, FactorThatIsNoPositiveNumberLeavesTheLayer) {
  put(L(), 7, 7, 1, 2, 3, 255);
  std::vector<uint8_t> src(16 * 16 * 4, 255);
  for (float f : {0.0f, -2.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    D().reduceBufferAndPutOnLayer(_rectd{0, 0, 16, 16}, f, D().CL, src.data());
    EXPECT_EQ(alphaAt(7, 7), 255) << f;
    EXPECT_EQ(alphaAt(0, 0), 0) << f;
  }
}

}  // namespace
