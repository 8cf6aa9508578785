#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "platform/_planar.h"

namespace {

struct Px {
  int r, g, b;
};

Px runBlend(int mode, Px s, Px d, float a, float b, int lab = 0) {
  uint8_t sp[4] = {(uint8_t)s.r, (uint8_t)s.g, (uint8_t)s.b, 255}, dp[4] = {(uint8_t)d.r, (uint8_t)d.g, (uint8_t)d.b, 77};
  blend(sp, dp, a, b, mode, lab);
  EXPECT_EQ(dp[3], 77);  // alpha is the caller's
  return {dp[0], dp[1], dp[2]};
}

Px runBlendf8(int mode, Px s, Px d, float a, float b, float cover, int lab = 0) {
  uint8_t sp[4] = {(uint8_t)s.r, (uint8_t)s.g, (uint8_t)s.b, 255}, dp[4] = {(uint8_t)d.r, (uint8_t)d.g, (uint8_t)d.b, 77};
  blendf(sp, dp, a, b, cover, mode, lab);
  EXPECT_EQ(dp[3], 77);
  return {dp[0], dp[1], dp[2]};
}

Px runBlendf16(int mode, Px s, Px d, float a, float b, float cover, int lab = 0) {
  uint16_t sp[4] = {(uint16_t)s.r, (uint16_t)s.g, (uint16_t)s.b, 65535};
  uint8_t dp[4] = {(uint8_t)d.r, (uint8_t)d.g, (uint8_t)d.b, 77};
  blendf(sp, dp, a, b, cover, mode, lab);
  EXPECT_EQ(dp[3], 77);
  return {dp[0], dp[1], dp[2]};
}

bool operator==(Px x, Px y) { return x.r == y.r && x.g == y.g && x.b == y.b; }
std::ostream& operator<<(std::ostream& o, Px p) { return o << "(" << p.r << "," << p.g << "," << p.b << ")"; }

}  // namespace

// One channel value per case (all three channels equal), worked out by hand from the mode arithmetic:
// single precision, k = 0.0039215686 in double, truncation.
TEST(Blend, EveryModeExactBytes) {
  struct Case { int mode; int s, d; float a; int want; const char* why; } cases[] = {
      {BM_NORMAL, 255, 0, 0.5f, 128, "127.5 + 0.5 truncated"},
      {BM_NORMAL, 10, 20, 0.25f, 18, "2.5 + 15 + 0.5"},
      {BM_DARKEN, 100, 200, 0.5f, 150, "darken mixes when lower"},
      {BM_DARKEN, 200, 100, 0.5f, 100, "darken keeps a darker destination"},
      {BM_MULTIPLY, 255, 200, 1, 199, "k below 1/255 lowers by one"},
      {BM_MULTIPLY, 128, 128, 1, 64, "16384k = 64.25"},
      {BM_MULTIPLY, 100, 200, 0.5f, 139, "100 + 20000k x 0.5"},
      {BM_COLORBURN, 0, 100, 1, 0, "t = 0 burns to black"},
      {BM_COLORBURN, 0, 255, 1, 255, "t = 0 keeps white"},
      {BM_COLORBURN, 128, 200, 1, 146, "255 - 14025/128"},
      {BM_COLORBURN, 128, 100, 0.5f, 49, "t = 191; 255 - 39525/191"},
      {BM_LINEARBURN, 100, 100, 1, 0, "linear burn clamps"},
      {BM_LINEARBURN, 200, 100, 1, 45, "200 + 100 - 255"},
      {BM_LIGHTEN, 200, 100, 0.5f, 150, "lighten mixes when higher"},
      {BM_LIGHTEN, 100, 200, 0.5f, 200, "lighten keeps a lighter destination"},
      {BM_SCREEN, 0, 200, 1, 200, "255 - 14025k"},
      {BM_SCREEN, 128, 128, 1, 191, "255 - 16129k"},
      {BM_SCREEN, 255, 100, 1, 255, "screen with white"},
      {BM_COLORDODGE, 255, 0, 1, 255, "f = 255 gives white even on black"},
      {BM_COLORDODGE, 128, 100, 1, 200, "25500 / 127"},
      {BM_COLORDODGE, 200, 100, 1, 255, "clamped"},
      {BM_COLORDODGE, 100, 100, 0.5f, 124, "w = 205"},
      {BM_LINEARDODGE, 100, 200, 1, 255, "add clamps"},
      {BM_LINEARDODGE, 100, 50, 0.5f, 100, "50 + 50"},
      {BM_OVERLAY, 200, 100, 1, 156, "dark base: 40000k"},
      {BM_OVERLAY, 100, 200, 1, 188, "light base: 255 - 17050k"},
      {BM_SOFTLIGHT, 0, 128, 1, 64, "Cb squared"},
      {BM_SOFTLIGHT, 255, 64, 1, 127, "sqrt branch"},
      {BM_SOFTLIGHT, 255, 32, 1, 87, "polynomial branch"},
      {BM_HARDLIGHT, 200, 100, 1, 188, "light source"},
      {BM_HARDLIGHT, 100, 200, 1, 156, "dark source"},
      {BM_VIVIDLIGHT, 200, 100, 1, 229, "25500 / 111"},
      {BM_VIVIDLIGHT, 100, 200, 1, 184, "255 - 14025/200"},
      {BM_VIVIDLIGHT, 0, 100, 1, 0, "w = 0"},
      {BM_LINEARLIGHT, 200, 100, 1, 244, "100 + 144"},
      {BM_LINEARLIGHT, 100, 200, 1, 145, "200 + 200 - 255"},
      {BM_LINEARLIGHT, 50, 100, 1, 0, "burn half clamps"},
      {BM_PINLIGHT, 200, 100, 1, 144, "2s - 256, not 2s - 255"},
      {BM_PINLIGHT, 100, 200, 1, 200, "o = d keeps d"},
      {BM_PINLIGHT, 50, 200, 1, 100, "o below d"},
      {BM_PINLIGHT, 130, 10, 1, 10, "o = 4 not above 10"},
      {BM_HARDMIX, 128, 128, 1, 255, "256 >= 256"},
      {BM_HARDMIX, 127, 128, 1, 0, "255 < 256"},
      {BM_HARDMIX, 128, 128, 0.5f, 191, "64 + 127.5"},
      {BM_DIFFERENCE, 100, 200, 0.5f, 150, "ignores b"},
      {BM_DIFFERENCE, 200, 100, 1, 100, ""},
      {BM_EXCLUSION, 255, 100, 1, 155, "355 - 51000k"},
      {BM_EXCLUSION, 128, 128, 1, 127, "256 - 32768k"},
      {BM_SUBTRACT, 255, 10, 1, 0, "subtract clamps"},
      {BM_SUBTRACT, 100, 200, 0.5f, 150, "ignores b"},
      {BM_DIVIDE, 100, 50, 1, 127, "127.5"},
      {BM_DIVIDE, 0, 50, 1, 50, "s = 0 keeps d"},
      {BM_DIVIDE, 25, 50, 1, 255, "clamped"},
  };
  std::set<int> covered;
  for (const Case& c : cases) {
    Px got = runBlend(c.mode, {c.s, c.s, c.s}, {c.d, c.d, c.d}, c.a, 1 - c.a);
    EXPECT_EQ(got, (Px{c.want, c.want, c.want})) << "mode " << c.mode << " s " << c.s << " d " << c.d << " a " << c.a
                                                  << ": " << c.why;
    covered.insert(c.mode);
  }
  // every separable mode has a case
  for (int m : {BM_NORMAL, BM_DARKEN, BM_MULTIPLY, BM_COLORBURN, BM_LINEARBURN, BM_LIGHTEN, BM_SCREEN, BM_COLORDODGE, BM_LINEARDODGE, BM_OVERLAY, BM_SOFTLIGHT, BM_HARDLIGHT, BM_VIVIDLIGHT, BM_LINEARLIGHT, BM_PINLIGHT, BM_HARDMIX, BM_DIFFERENCE, BM_EXCLUSION, BM_SUBTRACT, BM_DIVIDE})
    EXPECT_TRUE(covered.count(m)) << m;
}

TEST(Blend, WholePixelModes) {
  // Darker and lighter colour compare the weighted sums 0.3, 0.59, 0.11 of both pixels.
  EXPECT_EQ(runBlend(6, {200, 0, 0}, {0, 100, 0}, 1, 0), (Px{0, 100, 0}));    // 60 vs 59: kept
  EXPECT_EQ(runBlend(6, {0, 0, 200}, {0, 100, 0}, 1, 0), (Px{0, 0, 200}));    // 22 vs 59: taken
  EXPECT_EQ(runBlend(6, {0, 0, 200}, {0, 100, 0}, 0.5f, 0.5f), (Px{0, 50, 100}));
  EXPECT_EQ(runBlend(11, {200, 0, 0}, {0, 100, 0}, 1, 0), (Px{200, 0, 0}));
  EXPECT_EQ(runBlend(11, {0, 0, 200}, {0, 100, 0}, 1, 0), (Px{0, 100, 0}));

  // Non-separable modes: grey onto grey stays grey; colour keeps the destination's luminosity.
  for (int m = 23; m <= 26; m++) {
    Px got = runBlend(m, {90, 90, 90}, {128, 128, 128}, 1, 0);
    EXPECT_TRUE(got.r == got.g && got.g == got.b) << m << got;
  }
  EXPECT_NEAR(runBlend(23, {255, 0, 0}, {128, 128, 128}, 1, 0).r, 128, 1);  // grey has no hue to take
  Px col = runBlend(25, {255, 0, 0}, {128, 128, 128}, 1, 0);
  EXPECT_NEAR(col.r, 255, 1);
  EXPECT_EQ(col.g, 73);
  EXPECT_EQ(col.b, 73);
  Px lum = runBlend(26, {255, 255, 255}, {200, 0, 0}, 1, 0);  // white luminosity lifts to white
  EXPECT_NEAR(lum.r, 255, 1);
  EXPECT_NEAR(lum.g, 255, 1);

  float p[3] = {0.4f, 0.4f, 0.4f};
  SetSat(p, 0.7f);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
  float q[3] = {0.2f, 0.8f, 0.8f};  // ties: the lower index is the maximum
  SetSat(q, 0.5f);
  EXPECT_FLOAT_EQ(q[0], 0);
  EXPECT_FLOAT_EQ(q[1], 0.5f);
  EXPECT_FLOAT_EQ(q[2], 0.5f);
  float c[3] = {1.2f, 0.2f, 0.2f};
  ClipColor(c);
  EXPECT_LE(c[0], 1.0001f);
  EXPECT_NEAR(Lum(c), 0.5f, 1e-6);
}

TEST(Blend, Dissolve) {
  blendDissolveSeed(42);
  for (int i = 0; i < 200; i++) {
    EXPECT_EQ(runBlend(1, {1, 2, 3}, {9, 9, 9}, 1, 0), (Px{1, 2, 3}));  // 255 beats every draw 0..254
    EXPECT_EQ(runBlend(1, {1, 2, 3}, {9, 9, 9}, 0, 1), (Px{9, 9, 9}));
  }
  EXPECT_EQ(runBlendf16(1, {65535, 65535, 65535}, {9, 9, 9}, 1, 0, 1), (Px{254, 254, 254}));

  // Half weight takes the source about half the time, and a seed repeats the sequence.
  auto draw = [] {
    std::string seq;
    for (int i = 0; i < 2000; i++) seq += runBlend(1, {1, 1, 1}, {9, 9, 9}, 0.5f, 0.5f).r == 1 ? '1' : '0';
    return seq;
  };
  blendDissolveSeed(7);
  std::string one = draw();
  blendDissolveSeed(7);
  EXPECT_EQ(draw(), one);
  long ones = std::count(one.begin(), one.end(), '1');
  EXPECT_GT(ones, 850);
  EXPECT_LT(ones, 1150);

  // Workers draw from their own generators: concurrent dissolve is race-free (checked under TSan)
  // and each thread still gets a mix.
  std::vector<long> hits(4);
  std::vector<std::thread> th;
  for (int t = 0; t < 4; t++)
    th.emplace_back([&hits, t] {
      for (int i = 0; i < 5000; i++) hits[t] += runBlend(1, {1, 1, 1}, {9, 9, 9}, 0.5f, 0.5f).r == 1;
    });
  for (auto& x : th) x.join();
  for (long h : hits) {
    EXPECT_GT(h, 2000);
    EXPECT_LT(h, 3000);
  }
}

TEST(Blend, BlendfCoverMixesModeAndNormal) {
  for (int m = 0; m < BM_COUNT; m++) {
    if (m == BM_DISSOLVE) continue;
    Px s{200, 60, 130}, d{90, 220, 128};
    Px normal = runBlend(0, s, d, 0.7f, 0.3f);
    EXPECT_EQ(runBlendf8(m, s, d, 0.7f, 0.3f, 0), normal) << "cover 0 is normal, mode " << m;
    EXPECT_EQ(runBlendf8(m, s, d, 0.7f, 0.3f, 1), runBlend(m, s, d, 0.7f, 0.3f)) << "cover 1 is the mode, mode " << m;
  }
  // Between: T(M cover + N (1 - cover) + 0.5) with M = 199 and N = 255.
  EXPECT_EQ(runBlendf8(3, {255, 255, 255}, {200, 200, 200}, 1, 0, 0.5f).r, 227);
  EXPECT_EQ(runBlendf8(3, {255, 255, 255}, {200, 200, 200}, 1, 0, 0.25f).r, 241);  // 49.75 + 191.25 + 0.5
}

TEST(Blend, SixteenBitSource) {
  // 32896 = 128 x 257 reads as 127.99998 and takes the lower branches; 32897 reads as 128.0037.
  EXPECT_EQ(runBlendf16(14, {32896, 32896, 32896}, {0, 0, 0}, 1, 0, 1).r, 0);
  EXPECT_EQ(runBlendf16(14, {32897, 32897, 32897}, {0, 0, 0}, 1, 0, 1).r, 1);
  EXPECT_EQ(runBlend(14, {128, 128, 128}, {0, 0, 0}, 1, 0).r, 1);
  // The fraction stays: 100 x 257 reads as 99.999985 and truncates to 99.
  EXPECT_EQ(runBlendf16(0, {25700, 25700, 25700}, {0, 0, 0}, 1, 0, 1).r, 100);  // normal rounds
  EXPECT_EQ(runBlendf16(10, {25700, 25700, 25700}, {0, 0, 0}, 1, 0, 1).r, 99);  // add truncates
  // Hard mix tests s + d > 255 for words, s + d >= 256 for bytes.
  EXPECT_EQ(runBlendf16(18, {32896, 32896, 32896}, {128, 128, 128}, 1, 0, 1).r, 255);
  EXPECT_EQ(runBlendf16(18, {32639, 32639, 32639}, {128, 128, 128}, 1, 0, 1).r, 0);  // 126.99998 + 128
  // Both variants agree on whole-valued sources where the arithmetic does.
  EXPECT_EQ(runBlendf16(3, {65535, 65535, 65535}, {200, 200, 200}, 1, 0, 1).r, 199);
}

TEST(Blend, LabRules) {
  // Multiply: L by the table, a centred on 128, b screen-like.
  EXPECT_EQ(runBlend(3, {128, 128, 128}, {128, 128, 128}, 1, 0, 1), (Px{64, 128, 129}));
  EXPECT_EQ(runBlend(3, {128, 128, 128}, {128, 128, 128}, 1, 0, 0), (Px{64, 64, 64}));
  EXPECT_EQ(runBlend(3, {255, 255, 255}, {255, 255, 255}, 1, 0, 1).g, 255);  // J >= 32768
  EXPECT_EQ(runBlendf16(3, {32896, 32896, 32896}, {128, 128, 128}, 1, 0, 1, 1).g, 127);  // 127.99998
  // Screen: the a channel as multiply, the b channel cut at 32768.
  EXPECT_EQ(runBlend(8, {128, 128, 0}, {128, 128, 0}, 1, 0, 2), (Px{191, 128, 0}));
  EXPECT_EQ(runBlend(8, {100, 100, 100}, {100, 100, 100}, 1, 0, 1).b, 68);  // 255 - 24025/128
  // Linear burn: L by min, a and b around 128. The 8-bit blendf keeps the table's linear burn.
  Px s{100, 150, 90}, d{200, 140, 100};
  EXPECT_EQ(runBlend(5, s, d, 1, 0, 1), (Px{100, 162, 62}));
  EXPECT_EQ(runBlendf8(5, s, d, 1, 0, 1, 1), (Px{45, 35, 0}));
  EXPECT_EQ(runBlendf16(5, {25700, 38550, 23130}, d, 1, 0, 1, 1), (Px{99, 161, 61}));
  // Linear dodge: L mixes (it cannot pass 255 with b = 1 - a), a and b add around 128.
  EXPECT_EQ(runBlend(10, {100, 150, 250}, {200, 140, 250}, 1, 0, 1), (Px{100, 162, 255}));
  EXPECT_EQ(runBlend(10, {100, 150, 250}, {200, 140, 250}, 1, 0, 0), (Px{255, 255, 255}));
  // Darker and lighter colour compare L alone.
  EXPECT_EQ(runBlend(6, {150, 0, 0}, {100, 255, 255}, 1, 0, 1), (Px{100, 255, 255}));
  EXPECT_EQ(runBlend(6, {150, 0, 0}, {100, 255, 255}, 1, 0, 0), (Px{150, 0, 0}));
  EXPECT_EQ(runBlend(11, {150, 0, 0}, {100, 255, 255}, 1, 0, 1), (Px{150, 0, 0}));
  // Every other mode treats L, a, b as R, G, B.
  EXPECT_EQ(runBlend(12, {200, 100, 7}, {100, 200, 9}, 1, 0, 1), runBlend(12, {200, 100, 7}, {100, 200, 9}, 1, 0, 0));
}

TEST(Blend, ShortFormsReadTheGlobalMode) {
  uint8_t s[4] = {255, 255, 255, 255}, d[4] = {200, 200, 200, 255};
  int old = blendmode.exchange(3);
  blend(s, d, 1, 0);
  EXPECT_EQ(d[0], 199);
  uint16_t w[4] = {65535, 65535, 65535, 65535};
  blendf(w, d, 1, 0, 1);
  EXPECT_EQ(d[0], 198);
  blendmode.exchange(0);
  blendf(s, d, 0.5f, 0.5f, 1);
  EXPECT_EQ(d[0], 227);  // 127.5 + 99 + 0.5
  blendmode.exchange(old);
  // Unknown modes (from damaged files) blend as normal rather than reading past the table.
  EXPECT_EQ(runBlend(99, {10, 10, 10}, {20, 20, 20}, 1, 0), (Px{10, 10, 10}));
  EXPECT_EQ(runBlend(-1, {10, 10, 10}, {20, 20, 20}, 1, 0), (Px{10, 10, 10}));
}

TEST(Blend, ShortFormsFollowTheCurrentDocumentsColourMode) {
  uint8_t s[4] = {128, 128, 128, 255}, d[4] = {128, 128, 128, 255};
  int old = blendmode.exchange(3);
  blend(s, d, 1, 0);  // no document table yet: RGB
  EXPECT_EQ(d[2], 64);
  doc = new _DOCUMENT[11];
  cd = 4;
  doc[4].colorMode = 1;
  d[0] = d[1] = d[2] = 128;
  blend(s, d, 1, 0);
  EXPECT_EQ((Px{d[0], d[1], d[2]}), (Px{64, 128, 129}));
  cd = 2;  // another document, in RGB
  d[0] = d[1] = d[2] = 128;
  blend(s, d, 1, 0);
  EXPECT_EQ(d[1], 64);
  delete[] doc;
  doc = nullptr;
  cd = 1;
  blendmode.exchange(old);
}

namespace {

// blendRow over src and dst against the pixel function, with every vector form of the processor.
void expectRowMatchesPixels(const std::vector<uint8_t>& src, const std::vector<uint8_t>& dst, float h, int m, int lab) {
  const int n = int(src.size() / 4);
  std::vector<uint8_t> want = dst;
  for (int i = 0; i < n; i++) {
    if (src[i * 4 + 3] == 0) continue;
    float a = src[i * 4 + 3] * h;
    blend(&src[i * 4], &want[i * 4], a, 1 - a, m, lab);
  }
  planar::forEachVectorLevel([&](int level) {
    std::vector<uint8_t> got = dst;
    blendRow(src.data(), got.data(), n, h, m, lab);
    ASSERT_EQ(got, want) << "mode " << m << " lab " << lab << " h " << h << " level " << level;
  });
}

}  // namespace

TEST(Blend, RowMatchesPixelFunction) {
  // Every source byte against every destination byte, with the alpha cycling through all values,
  // so the vector forms of the row are held to the scalar arithmetic byte for byte.
  const int n = 65536 + 3;  // a tail that is not a whole vector
  std::vector<uint8_t> src(n * 4), dst(n * 4);
  for (int i = 0; i < n; i++) {
    int sv = i & 255, dv = (i >> 8) & 255;
    uint8_t* s = &src[i * 4];
    uint8_t* d = &dst[i * 4];
    s[0] = sv, s[1] = 255 - sv, s[2] = (sv * 3) & 255, s[3] = (i * 7 + (i >> 8)) & 255;
    d[0] = dv, d[1] = (dv * 5) & 255, d[2] = 255 - dv, d[3] = i & 255;
  }
  for (int lab = 0; lab <= 1; lab++)
    for (int m = 0; m < BM_COUNT; m++) {
      if (m == BM_DISSOLVE) continue;
      for (float h : {1 / 255.f, 0.37f / 255}) expectRowMatchesPixels(src, dst, h, m, lab);
    }
}

// Painted layers are mostly runs of transparent and of opaque pixels, which the rows pass over or
// copy a vector at a time: runs of every kind and length, at opacities where alpha 255 weighs
// exactly 1 and where it does not, against the pixel function.
TEST(Blend, RowRunsMatchPixelFunction) {
  const int n = 4096 + 7;
  std::mt19937 rng(7);
  std::vector<uint8_t> src(n * 4), dst(n * 4);
  std::vector<float> w(n);
  for (int i = 0; i < n;) {
    const int kind = rng() % 3, len = 1 + rng() % 40;  // clear, opaque, anything
    for (int k = 0; k < len && i < n; k++, i++) {
      uint32_t r = rng(), q = rng();
      std::memcpy(&src[i * 4], &r, 4);
      std::memcpy(&dst[i * 4], &q, 4);
      if (kind < 2) src[i * 4 + 3] = kind == 0 ? 0 : 255;
      w[i] = kind < 2 ? float(kind) : float(q >> 8) / float(1 << 24);
    }
  }
  for (int m : {int(BM_NORMAL), int(BM_LINEARDODGE), int(BM_MULTIPLY)})
    for (int lab = 0; lab <= 1; lab++) {
      for (float h : {1 / 255.f, 0.999f / 255, 0.5f / 255}) expectRowMatchesPixels(src, dst, h, m, lab);
      std::vector<uint8_t> want = dst;
      for (int i = 0; i < n; i++) blend(&src[i * 4], &want[i * 4], w[i], 1 - w[i], m, lab);
      planar::forEachVectorLevel([&](int level) {
        std::vector<uint8_t> got = dst;
        blendRowWeighted(src.data(), got.data(), n, w.data(), m, lab);
        ASSERT_EQ(got, want) << "weighted, mode " << m << " lab " << lab << " level " << level;
      });
    }
}

TEST(Blend, PsdKeys) {
  const char* keys[BM_COUNT] = {"norm", "diss", "dark", "mul ", "idiv", "lbrn", "dkCl", "lite", "scrn",
                                "div ", "lddg", "lgCl", "over", "sLit", "hLit", "vLit", "lLit", "pLit",
                                "hMix", "diff", "smud", "fsub", "fdiv", "hue ", "sat ", "colr", "lum "};
  for (int m = 0; m < BM_COUNT; m++) {
    EXPECT_EQ(std::string(blendModePsdKey(m)), keys[m]) << m;
    EXPECT_EQ(blendModeFromPsdKey(keys[m]), m);
  }
  EXPECT_STREQ(blendModePsdKey(27), "norm");
  EXPECT_EQ(blendModeFromPsdKey("mul"), -1);  // the trailing space is part of the key
  EXPECT_EQ(blendModeFromPsdKey("pass"), -1);
  EXPECT_EQ(blendModeFromPsdKey(nullptr), -1);
}

TEST(Blend, NoiseAndToneHelpers) {
  uint64_t sx = xorshf96x, sy = xorshf96y, sz = xorshf96z;
  xorshf96x = 123456789, xorshf96y = 362436069, xorshf96z = 521288629;
  EXPECT_EQ(xorshf96(), 10596601668567ull);
  EXPECT_EQ(xorshf96(), 60441451194812ull);
  EXPECT_EQ(xorshf96(), 34516354845907ull);
  xorshf96x = sx, xorshf96y = sy, xorshf96z = sz;

  float v = 0.5f;
  doBrightness(v, 0.7f);
  EXPECT_EQ(v, 1);
  doBrightness(v, -2);
  EXPECT_EQ(v, 0);
  v = 0.75f;
  doContrast(v, 0.5f, 0.005f);  // below 0.01: nothing
  EXPECT_EQ(v, 0.75f);
  doContrast(v, 0.5f, 0.25f);  // 0.75 + 0.5 x 0.25 / 0.5
  EXPECT_FLOAT_EQ(v, 1);
  v = 0.25f;
  doContrast(v, 0.5f, 0.1f);  // 0.25 - 0.2 x 0.25 / 0.5
  EXPECT_FLOAT_EQ(v, 0.15f);
}
