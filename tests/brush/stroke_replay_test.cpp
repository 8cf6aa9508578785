/*
 * Replays pointer samples through the headless stroke rig and checks the dabs it produces. One
 * test compares them with a stored CSV file within 2e-3. Another checks that the same generator
 * seed gives identical dabs. A third checks that exact replay reuses the samples' stored seeds.
 * The fuzz tests check random sample streams for finite, bounded results. Each test builds a brush
 * from replayBrush, calls strokeSrand before constructing a Rig, then drives it with press, step
 * and release (or replay, which wraps them) and reads rig.dabs. The seed must be set before the
 * rig's stroke starts drawing, or a repeated run draws different random values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

#include "stroke_rig.h"

using strokerig::Rig;

namespace {

// Stroke fixtures sit under the build-supplied TESSARO_TEST_DATA directory; the trailing slash
// lets file names be appended directly.
const std::string kData = std::string(TESSARO_TEST_DATA) + "/strokes/";

// The brush of the recorded stroke: size and opacity follow the pressure, the angle the direction.
_brush replayBrush() {
  _brush b;
  b.init();
  b.size = {40, 40, 4, 1000};
  b.controls[0].usePressure = true;
  b.opacity = {1, 1, 0.2f, 1};
  b.controls[1].usePressure = true;
  b.angle = {360, 0, 0, 360};
  b.controls[9].useDirection = true;
  // With spacingAbsolute set, spacing.cur takes the spacing value itself instead of following size
  // (the rules test keeps 3 even at size 500).
  b.spacing = {6, 6, 6, 5000};
  b.spacingAbsolute = true;
  return b;
}

// Every line after the first (header) line becomes one row of doubles. atof turns an unparsable
// cell into 0, and a row holds as many cells as its line has, so callers must not index past a
// short row.
std::vector<std::vector<double>> parseCsv(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<double> r;
    std::istringstream ls(line);
    std::string cell;
    while (std::getline(ls, cell, ',')) r.push_back(std::atof(cell.c_str()));
    rows.push_back(r);
  }
  return rows;
}

// The generator is seeded before the rig exists so that two calls with one seed start from the
// same state; the dabs are copied out because the rig is destroyed on return.
std::vector<_dab> run(const _brush& b, const std::vector<strokerig::Sample>& s, uint32_t seed) {
  strokeSrand(seed);
  Rig rig(b);
  rig.replay(s);
  return rig.dabs;
}

}  // namespace

// 60 recorded samples, replayBrush and seed 7 must reproduce the reviewed dab file; the sample
// count guards against a damaged fixture.
TEST(StrokeReplay, RecordedSamplesGiveTheReviewedDabs) {
  const auto samples = strokerig::readSamples(kData + "wave.csv");
  ASSERT_EQ(samples.size(), 60u);
  const auto dabs = run(replayBrush(), samples, 7);
  const std::string got = strokerig::dabsCsv(dabs);
  // Setting TESSARO_WRITE_STROKES rewrites the reviewed file from the current output before it is
  // read back, so the comparison then passes by construction; use it only to accept a reviewed
  // change.
  if (std::getenv("TESSARO_WRITE_STROKES")) std::ofstream(kData + "wave-dabs.csv") << got;
  std::ifstream f(kData + "wave-dabs.csv");
  ASSERT_TRUE(f.good());
  std::stringstream want;
  want << f.rdbuf();
  // Both texts go through the same parser, so the check is numeric rather than textual; dabsCsv
  // prints four decimals, and the 2e-3 tolerance absorbs small floating differences.
  const auto a = parseCsv(got), e = parseCsv(want.str());
  ASSERT_EQ(a.size(), e.size());
  // All five columns are compared: x, y, size, opacity and angle. A row count mismatch has already
  // stopped the test above.
  for (size_t i = 0; i < a.size(); i++)
    for (size_t k = 0; k < 5; k++) EXPECT_NEAR(a[i][k], e[i][k], 2e-3) << "dab " << i << " column " << k;
}

// Scatter (jitter 60), three dabs per step and a random-driven hue make the stroke use the
// generator heavily. Two runs with seed 99 must still agree exactly in position and red channel,
// so every random draw must come from the seeded generator.
TEST(StrokeReplay, SameSamplesTwiceGiveIdenticalDabsEvenWithScatter) {
  const auto samples = strokerig::readSamples(kData + "wave.csv");
  _brush b = replayBrush();
  b.jitter = {60, 1, 0, 1000};
  b.dabCount = {3, 1, 1, 50};
  b.controls[13].off = false;
  b.hue = {1, 0.5f, 0, 1};
  b.controls[14].useRandom = true;
  const auto first = run(b, samples, 99), second = run(b, samples, 99);
  // More than 20 dabs makes sure the comparison covers a real stroke, not a nearly empty one.
  ASSERT_GT(first.size(), 20u);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); i++) {
    EXPECT_EQ(first[i].x, second[i].x) << i;
    EXPECT_EQ(first[i].y, second[i].y) << i;
    EXPECT_EQ(first[i].r, second[i].r) << i;
  }
  // Scatter really moved dabs off the line, and the random hue changed the colour.
  bool scattered = false, tinted = false;
  for (const _dab& d : first) {
    // A dab whose x lies more than 1e-3 from a whole number sets scattered. A dab whose red or
    // green differs from the first dab's sets tinted.
    scattered |= std::fabs(d.x - std::round(d.x)) > 1e-3;
    tinted |= d.r != first[0].r || d.g != first[0].g;
  }
  EXPECT_TRUE(scattered);
  EXPECT_TRUE(tinted);
}

// A live stroke with seed 5 leaves samples that carry their seeds. Replaying those samples under
// generator states 1 and 987654 must give equal dabs with exactReplay on and different ones with
// it off. Jitter and the random pressure sources make the difference show in x and size.
TEST(StrokeReplay, ExactReplayReusesTheSeedsStoredWithTheSamples) {
  const auto samples = strokerig::readSamples(kData + "wave.csv");
  _brush b = replayBrush();
  b.jitter = {60, 1, 0, 1000};
  b.controls[0].useRandom = true;
  b.controls[0].useStrokeRandom = true;
  strokeSrand(5);
  Rig live(b);
  live.replay(samples);
  // drawLimit is the last published index, hence the +1 to copy points 0..drawLimit inclusive.
  const std::vector<_point> stored(live.m->points.begin(), live.m->points.begin() + live.m->drawLimit + 1);
  // Replays of the stored samples under different generator states.
  auto replayStored = [&](uint32_t state, bool exact) {
    strokeSrand(state);
    Rig r(b);
    r.m->env.playback = true;
    r.m->env.exactReplay = exact;
    // Samples go straight into the stroke with drawLimit set to the last index, bypassing press
    // and step, so the stabiliser never resamples them and release alone walks them.
    for (size_t i = 0; i < stored.size(); i++) r.m->points[i] = stored[i];
    r.m->drawLimit = int64_t(stored.size()) - 1;
    r.release();
    return r.dabs;
  };
  // Two very different generator states; with exact replay the state must have no effect.
  const auto a = replayStored(1, true), c = replayStored(987654, true);
  ASSERT_GT(a.size(), 20u);
  ASSERT_EQ(a.size(), c.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_EQ(a[i].x, c[i].x) << i;
    EXPECT_EQ(a[i].y, c[i].y) << i;
    EXPECT_EQ(a[i].size, c[i].size) << i;
  }
  // Without exact replay the scatter is drawn afresh.
  const auto d = replayStored(1, false), e = replayStored(987654, false);
  // A different dab count already counts as a difference; otherwise the loop stops at the first
  // dab whose x or size differs.
  bool differs = d.size() != e.size();
  for (size_t i = 0; !differs && i < d.size(); i++) differs = d[i].x != e[i].x || d[i].size != e[i].size;
  EXPECT_TRUE(differs);
}

// Random streams with held pens, repeats, jumps and wild values never yield a non-finite dab.
TEST(StrokeFuzz, RandomSampleStreamsGiveFiniteBoundedDabs) {
  // The fixed seed 2024 makes the fuzz reproducible; each of the 12 rounds draws its own smoothing
  // strength, exponent, spacing and jitter.
  std::mt19937 gen(2024);
  std::uniform_real_distribution<double> u(0, 1);
  for (int round = 0; round < 12; round++) {
    _brush b = replayBrush();
    b.stabilizer.strength.max = float(u(gen));
    b.stabilizer.smoothExponent.max = float(u(gen) * 3);
    b.stabilizer.pressureAttack = round % 2;
    b.stabilizer.boostAfterSecond = round % 3 == 0;
    // Rope rounds are 1, 5 and 9 (round % 4 == 1), and spring rounds are 1 and 9 (round % 8 == 1),
    // so the spring is only tried with the rope on.
    b.ropeOn = round % 4 == 1;
    b.ropeSpring = round % 8 == 1;
    b.spacingAbsolute = round % 2;
    b.spacing = {float(u(gen) * 20), 1, 0, 5000};
    b.jitter = {float(u(gen) * 100), 1, 0, 1000};
    b.controls[0].useSpeed = true;
    b.controls[3].useFade = true;
    b.controls[6].useRandom = true;
    // Seeding with the round number before building the rig lets a failing round be rerun on its
    // own.
    strokeSrand(uint32_t(round));
    Rig rig(b);
    double x = u(gen) * 800, y = u(gen) * 600;
    rig.press(Rig::point(x, y, 0.5f));
    for (int k = 0; k < 160; k++) {
      const double r = u(gen);
      // Below 0.3 the pen holds still. Below 0.9 it moves up to 20 px each way. Below 0.97 it
      // jumps anywhere within 7000 px of the origin. Otherwise x grows by 1e-9.
      if (r < 0.3) {
        // held still: the same sample again
      } else if (r < 0.9) {
        x += (u(gen) - 0.5) * 40;
        y += (u(gen) - 0.5) * 40;
      } else if (r < 0.97) {
        x = (u(gen) - 0.5) * 14000;  // far off the document
        y = (u(gen) - 0.5) * 14000;
      } else {
        x += 1e-9;  // a move below any measure
      }
      // About one step in ten has zero step time; the rest take between 0.0025 and 0.0125 s.
      rig.step(Rig::point(x, y, float(u(gen))), u(gen) < 0.1 ? 0 : 0.0025 + u(gen) * 0.01);
    }
    rig.release();
    for (const _dab& d : rig.dabs) {
      ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.size) && std::isfinite(d.opacity) &&
                  std::isfinite(d.angle) && std::isfinite(d.pressure))
          << "round " << round;
      // Samples stay within 5000 pixels of the document; scatter adds at most jitter / 2.
      ASSERT_LE(std::fabs(d.x), 800 + 5000 + 1100) << "round " << round;
      // The 1100 term: jitter up to 100, scaled by size / 50 with size at most 1000, gives a span
      // up to 2000 and so an offset up to 1000; the extra 100 is margin.
      ASSERT_LE(std::fabs(d.y), 600 + 5000 + 1100) << "round " << round;
      ASSERT_GE(d.size, 0);
      ASSERT_LE(d.size, 1000);
      ASSERT_GE(d.opacity, 0);
      ASSERT_LE(d.opacity, 255);
      ASSERT_GE(d.pressure, 0);
      ASSERT_LE(d.pressure, 1);
    }
    // Besides the dabs, every sample up to drawLimit must stay finite, since the walk reads them
    // in later calls.
    for (int64_t i = 0; i <= rig.m->drawLimit; i++)
      ASSERT_TRUE(std::isfinite(rig.m->points[size_t(i)].posX) && std::isfinite(rig.m->points[size_t(i)].pressure));
  }
}

// A pen held still repeats its sample; the stroke goes on drawing once the pen moves again, with
// every smoothing setting.
TEST(StrokeFuzz, HeldPenDoesNotStopTheStroke) {
  // Three strengths, from no smoothing to strong, each with and without the rope: six runs in all.
  for (float strength : {0.0f, 0.31f, 0.8f}) {
    for (bool rope : {false, true}) {
      _brush b = replayBrush();
      b.stabilizer.strength.max = strength;
      b.ropeOn = rope;
      strokeSrand(3);
      Rig rig(b);
      double x = 100, y = 100;
      rig.press(Rig::point(x, y, 0.5f));
      for (int k = 0; k < 60; k++) rig.step(Rig::point(x += 3, y, 0.5f), 0.0025);
      // The pen stands: the same sample, also with zero step time.
      for (int k = 0; k < 200; k++) rig.step(Rig::point(x, y, 0.5f), k % 3 ? 0.0025 : 0);
      // Dab count at the end of the hold. The final 80 moves of 3 px (240 px) must add more than 5
      // dabs, which shows the stroke did not stall on the repeated samples.
      const size_t atHold = rig.dabs.size();
      for (int k = 0; k < 80; k++) rig.step(Rig::point(x, y += 3, 0.5f), 0.0025);
      rig.release();
      EXPECT_GT(rig.dabs.size(), atHold + 5) << "strength " << strength << " rope " << rope;
      // prevHandle and prevTangent carry the curve from one segment into the next; a long hold
      // must not leave them non-finite.
      EXPECT_TRUE(std::isfinite(rig.m->prevHandle) && std::isfinite(rig.m->prevTangent));
    }
  }
}
