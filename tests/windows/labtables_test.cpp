// Lab colour tables: both sets against lcms2, the cache files and their damage, memory held,
// clamped lookups, the picker mapping and the working colours on a colour-mode change.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/maincode.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"
#include "windows/_collib.h"

namespace fs = std::filesystem;

namespace {

// The sets built in a profile of their own; the tests that damage caches use other profiles. Each
// test runs in a process of its own: the first builds both sets, the others read their caches,
// kept beside the test binary.
class LabSets : public ::testing::Test {
 protected:
  // The temporary profile is made before GETProfilePath and the tables, and TearDownTestSuite
  // calls GETProfilePath again once it is deleted; the live threads run for the whole suite.
  static void SetUpTestSuite() {
    mthr.startLiveThreads();
    profile_ = new tstest::TempProfile;
    GETProfilePath();
    tables_ = new _mlab;
    // The callback prepares both sets on the shared object and hands seedLabTables their four
    // tables, index 0 for set 1 and index 1 for set 2.
    tstest::seedLabTables(profile_->profile(), [](const uint8_t* lab2rgb[2], const uint8_t* rgb2lab[2]) {
      tables_->prepareForMode(1);
      tables_->prepareForMode(2);
      lab2rgb[0] = tables_->lab2rgb, rgb2lab[0] = tables_->rgb2lab;
      lab2rgb[1] = tables_->lab2rgbSecond, rgb2lab[1] = tables_->rgb2labSecond;
    });
  }
  static void TearDownTestSuite() {
    delete tables_;
    delete profile_;
    GETProfilePath();
    mthr.stopLiveThreads();
  }
  // Prepares the set on the shared tables and fails the test if that fails; the tests then read
  // that set through curLab2rgb and curRgb2lab.
  static _mlab& sets(int set) {
    EXPECT_TRUE(tables_->prepareForMode(set));
    return *tables_;
  }
  static tstest::TempProfile* profile_;
  static _mlab* tables_;
};
tstest::TempProfile* LabSets::profile_ = nullptr;
_mlab* LabSets::tables_ = nullptr;

// lcms2 as the outside reference. Its Lab profiles always mean D50 Lab, so set 2's D65 Lab goes
// through lcms2's own Lab/XYZ maths and Bradford adaptation to the D50 connection space, then the
// XYZ profile and the built-in sRGB, relative colorimetric.
class LcmsRef {
 public:
  // Only set 2 is treated as D65: its transforms take XYZ through the XYZ profile, while set 1's
  // take Lab through a Lab v4 profile on the D50 white.
  explicit LcmsRef(int set) : d65_(set == 2) {
    cmsCIExyY d50 = *cmsD50_xyY();
    cmsHPROFILE lab = cmsCreateLab4Profile(&d50), xyz = cmsCreateXYZProfile(), srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE in = d65_ ? xyz : lab;
    toRgb_ = cmsCreateTransform(in, d65_ ? TYPE_XYZ_DBL : TYPE_Lab_DBL, srgb, TYPE_RGB_DBL,
                                INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    toLab_ = cmsCreateTransform(srgb, TYPE_RGB_DBL, in, d65_ ? TYPE_XYZ_DBL : TYPE_Lab_DBL,
                                INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(lab), cmsCloseProfile(xyz), cmsCloseProfile(srgb);
    // D65 white from its xy chromaticity with Y = 1, used as the Lab white of set 2.
    cmsCIExyY w65{0.3127, 0.3290, 1.0};
    cmsxyY2XYZ(&white65_, &w65);
  }
  ~LcmsRef() { cmsDeleteTransform(toRgb_), cmsDeleteTransform(toLab_); }
  void labToRgb(cmsCIELab lab, double rgb[3]) const {
    // With double formats lcms2 does not clip, so colours outside sRGB come back below 0 or above
    // 1, which the comparison test uses to skip them.
    if (!d65_) return cmsDoTransform(toRgb_, &lab, rgb, 1);
    cmsCIEXYZ x65, x50;
    cmsLab2XYZ(&white65_, &x65, &lab);
    cmsAdaptToIlluminant(&x50, &white65_, cmsD50_XYZ(), &x65);
    cmsDoTransform(toRgb_, &x50, rgb, 1);
  }
  cmsCIELab rgbToLab(const double rgb[3]) const {
    cmsCIELab lab;
    if (!d65_) {
      cmsDoTransform(toLab_, rgb, &lab, 1);
      return lab;
    }
    cmsCIEXYZ x50, x65;
    cmsDoTransform(toLab_, rgb, &x50, 1);
    // The reverse of labToRgb: adapt from D50 back to D65, then XYZ to Lab against the D65 white.
    cmsAdaptToIlluminant(&x65, cmsD50_XYZ(), &white65_, &x50);
    cmsXYZ2Lab(&white65_, &lab, &x65);
    return lab;
  }

 private:
  bool d65_;
  cmsHTRANSFORM toRgb_ = nullptr, toLab_ = nullptr;
  cmsCIEXYZ white65_{};
};

// Each table holds 256^3 entries of 3 bytes indexed by the three byte channels: Lab bytes (255,
// 128, 128) sit at 0xFF8080 * 3 = 50233728, and one table is 50331648 bytes.
const uint8_t* entry(const uint8_t* table, int c0, int c1, int c2) {
  return table + ((size_t(c0) << 16 | size_t(c1) << 8 | size_t(c2)) * 3);
}

TEST_F(LabSets, BothSetsAgreeWithLcmsWithinOneInsideSrgb) {
  for (int set : {1, 2}) {
    const _mlab& m = sets(set);
    const LcmsRef ref(set);
    int worst = 0, compared = 0;
    // Every fifth byte from 0 to 255 gives 52 values per axis and 140608 samples; byte L maps to L
    // * 100 / 255 and bytes a and b to a - 128, so (255, 128, 128) is Lab 100, 0, 0.
    for (int L = 0; L < 256; L += 5)
      for (int a = 0; a < 256; a += 5)
        for (int b = 0; b < 256; b += 5) {
          const cmsCIELab lab{L * 100.0 / 255, a - 128.0, b - 128.0};
          double rgb[3];
          ref.labToRgb(lab, rgb);
          // Colours lcms2 puts outside 0..1 lie outside sRGB and are not compared; the count check
          // below makes sure enough remain.
          if (rgb[0] < 0 || rgb[0] > 1 || rgb[1] < 0 || rgb[1] > 1 || rgb[2] < 0 || rgb[2] > 1) continue;
          const uint8_t* e = entry(m.curLab2rgb, L, a, b);
          for (int k = 0; k < 3; k++) worst = std::max(worst, std::abs(e[k] - int(std::lround(rgb[k] * 255))));
          compared++;
        }
    EXPECT_LE(worst, 1) << "Lab to RGB, set " << set;
    EXPECT_GT(compared, 10000) << "set " << set;
    worst = 0;
    for (int r = 0; r < 256; r += 5)
      for (int g = 0; g < 256; g += 5)
        for (int b = 0; b < 256; b += 5) {
          const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
          const cmsCIELab lab = ref.rgbToLab(rgb);
          // The inverse of the byte mapping above: L 100 gives 255 and a -128 gives 0; values a
          // byte cannot hold are clamped before comparing.
          const int want[3] = {int(std::lround(lab.L * 2.55)), int(std::lround(lab.a + 128)), int(std::lround(lab.b + 128))};
          const uint8_t* e = entry(m.curRgb2lab, r, g, b);
          for (int k = 0; k < 3; k++) worst = std::max(worst, std::abs(e[k] - std::clamp(want[k], 0, 255)));
        }
    EXPECT_LE(worst, 1) << "RGB to Lab, set " << set;
  }
}

std::vector<char> fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<char> b(fs::file_size(p));
  in.read(b.data(), std::streamsize(b.size()));
  return b;
}

void writeBytes(const fs::path& p, const char* data, size_t n) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(data, std::streamsize(n));
}

bool sameTables(const _mlab& a, const _mlab& b) {
  return std::memcmp(a.curLab2rgb, b.curLab2rgb, LAB_TABLE_BYTES) == 0 &&
         std::memcmp(a.curRgb2lab, b.curRgb2lab, LAB_TABLE_BYTES) == 0;
}

TEST_F(LabSets, CacheHoldsVersionAndBothTablesAndIsReadBackOnce) {
  for (int set : {1, 2}) {
    const fs::path cache = profile_->profile() / (set == 1 ? "Data/ctables.dat" : "Data/tsdctables.dat");
    // a set not held yet is built here and writes its cache, not read from a kept one
    if (!(set == 1 ? tables_->lab2rgb : tables_->lab2rgbSecond)) fs::remove(cache);
    sets(set);
    // A 4-byte version followed by the two tables: 4 + 2 * 50331648 = 100663300.
    ASSERT_EQ(fs::file_size(cache), 100663300u) << set;
    const std::vector<char> bytes = fileBytes(cache);
    int32_t version = 0;
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 231);
    const _mlab& built = sets(set);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, built.curLab2rgb, LAB_TABLE_BYTES), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 4 + LAB_TABLE_BYTES, built.curRgb2lab, LAB_TABLE_BYTES), 0);

    _mlab fresh;
    // A second object prepares the same set with the cache in place and must end with tables equal
    // to the suite's.
    ASSERT_TRUE(set == 1 ? fresh.createTables_LAB() : fresh.createTables_TsdLAB());
    EXPECT_TRUE(sameTables(fresh, sets(set)));
    // Prepared again, the tables are kept: a cache spoilt meanwhile is neither read nor rewritten.
    std::vector<char> spoilt(bytes);
    // 0x55 fills everything after the version, so the version check alone cannot notice, while a
    // read of the tables would show.
    std::fill(spoilt.begin() + 4, spoilt.end(), char(0x55));
    writeBytes(cache, spoilt.data(), spoilt.size());
    ASSERT_TRUE(set == 1 ? fresh.createTables_LAB() : fresh.createTables_TsdLAB());
    EXPECT_TRUE(sameTables(fresh, sets(set)));
    EXPECT_EQ(fileBytes(cache), spoilt);
    writeBytes(cache, bytes.data(), bytes.size());
  }
}

TEST_F(LabSets, DamagedCachesAreRebuiltAndReplacedWhole) {
  sets(1);
  const std::vector<char> good = fileBytes(profile_->profile() / "Data/ctables.dat");
  std::vector<char> wrongVersion(good);
  const int32_t v230 = 230;
  std::memcpy(wrongVersion.data(), &v230, 4);
  std::vector<char> longer(good);
  longer.push_back(0);
  // 60000000 bytes ends past the first table's end at 50331652, inside the second table; the other
  // cases break only the length by one byte or only the version.
  struct Case {
    const char* what;
    std::vector<char> bytes;
  } cases[] = {
      {"one byte short", std::vector<char>(good.begin(), good.end() - 1)},
      {"one byte long", longer},
      {"version 230", wrongVersion},
      {"cut inside the second table", std::vector<char>(good.begin(), good.begin() + 60000000)},
  };
  for (Case& c : cases) {
    // Each case gets a profile of its own so the suite's kept cache is not touched.
    tstest::TempProfile own;
    const fs::path cache = own.profile() / "Data/ctables.dat";
    // Filling after the version with 0x55 makes any table read from the damaged file differ from
    // the built tables.
    std::fill(c.bytes.begin() + 4, c.bytes.end(), char(0x55));
    writeBytes(cache, c.bytes.data(), c.bytes.size());
    _mlab m;
    ASSERT_TRUE(m.createTables_LAB()) << c.what;
    EXPECT_TRUE(sameTables(m, sets(1))) << c.what;
    EXPECT_EQ(fileBytes(cache), good) << c.what;
    for (const auto& e : fs::directory_iterator(cache.parent_path()))
      EXPECT_EQ(e.path().filename(), "ctables.dat") << c.what << ": no temporary file is left";
  }
}

// Four tables of 50331648 bytes, two per set, give heldBytes 201326592; switching sets moves only
// the current pointers, which land on the same buffers each round.
TEST_F(LabSets, BothSetsTogetherHoldTwoHundredMegabytesAndSwitchWithoutReallocating) {
  _mlab m;
  ASSERT_TRUE(m.createTables_LAB());
  const uint8_t* first = m.curLab2rgb;
  ASSERT_TRUE(m.createTables_TsdLAB());
  const uint8_t* second = m.curLab2rgb;
  EXPECT_NE(first, second);
  EXPECT_EQ(m.secondActive, 1);
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(m.createTables_LAB());
    EXPECT_EQ(m.curLab2rgb, first);
    EXPECT_EQ(m.secondActive, 0);
    ASSERT_TRUE(m.createTables_TsdLAB());
    EXPECT_EQ(m.curLab2rgb, second);
  }
  EXPECT_EQ(m.heldBytes(), 201326592u);
  m.selectForMode(0);  // an RGB document leaves the current set
  EXPECT_EQ(m.curLab2rgb, second);
  m.selectForMode(1);
  EXPECT_EQ(m.curLab2rgb, first);
}

TEST_F(LabSets, FloatLookupsClampEveryChannelAndTreatNanAsZero) {
  const _mlab& m = sets(1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each float channel is clamped to 0..255 and cut toward zero, NaN reading as 0: 300 gives 255,
  // -5 and NaN give 0, 255.9 gives 255, 127.9 gives 127 and 0.5 gives 0.
  struct Case {
    _rgbaf in;
    uint8_t same[3];  // the byte triple it must read as
  } cases[] = {
      {{300, -5, nan, 1}, {255, 0, 0}},
      {{nan, 1e30f, -1e30f, 1}, {0, 255, 0}},
      {{255.9f, 127.9f, 0.5f, 1}, {255, 127, 0}},
      {{-0.0f, 256, 128, 1}, {0, 255, 128}},
  };
  for (const Case& c : cases) {
    // The byte lookup converts want in place, so both float-input lookups are checked against the
    // table entry for the clamped bytes.
    uint8_t want[3] = {c.same[0], c.same[1], c.same[2]};
    m.LAB2RGB_table(want);
    _rgbaf f;
    m.LAB2RGB_table_bezdiv(c.in, &f);
    EXPECT_EQ(f.r, want[0]);
    EXPECT_EQ(f.g, want[1]);
    EXPECT_EQ(f.b, want[2]);
    _rgba b;
    m.LAB2RGB_table(c.in, &b);
    EXPECT_EQ(b.r, want[0]);
    EXPECT_EQ(b.b, want[2]);
  }
  // A gradient colour beyond 0..1 indexes the RGB-to-Lab table at the clamped colour.
  _rgbaf g{1.7f, nan, -3, 0.25f}, white{1, 0, 0, 0.25f};
  m.convertGrad(&g);
  m.convertGrad(&white);
  EXPECT_EQ(g.r, white.r);
  EXPECT_EQ(g.b, white.b);
  EXPECT_EQ(g.a, 0.25f);
}

TEST_F(LabSets, LabWhiteAndBlackAreSrgbWhiteAndBlackInBothSets) {
  for (int set : {1, 2}) {
    const _mlab& m = sets(set);
    // Lab bytes (255, 128, 128) are L 100 with no chroma and (0, 128, 128) are L 0; each must give
    // pure sRGB white or black, and sRGB white must give back (255, 128, 128).
    uint8_t white[3] = {255, 128, 128}, black[3] = {0, 128, 128};
    m.LAB2RGB_table(white);
    m.LAB2RGB_table(black);
    EXPECT_EQ(white[0] + white[1] + white[2], 3 * 255) << set;
    EXPECT_EQ(black[0] + black[1] + black[2], 0) << set;
    uint8_t w[3] = {255, 255, 255};
    m.RGB2LAB_table(w);
    EXPECT_EQ(w[0], 255);
    EXPECT_EQ(w[1], 128);
    EXPECT_EQ(w[2], 128);
  }
}

// ---- Picker mapping ----

TEST(LabPicker, CoordinatesToLabBytes) {
  // The L, a, b bytes come back in r, g and b with alpha 255; t runs L from 255 at 0 to 0 at 1,
  // and s = 0 leaves a and b at 128 whatever the hue.
  struct Case {
    float hue, s, t;
    uint8_t L, a, b;
  } cases[] = {
      {0, 1, 0, 255, 255, 255},    // the a/b square's corner at hue 0
      {0, 0, 0, 255, 128, 128},    // white
      {200, 0, 1, 0, 128, 128},    // black
      {90, 1, 0, 255, 0, 255},
      {180, 1, 0, 255, 0, 0},
      {270, 1, 1, 0, 255, 0},
      {45, 0.5f, 0.5f, 128, 128, 192},  // half way everywhere
  };
  for (const Case& c : cases) {
    _rgba o;
    _mlab::HSBcoords2LAB255(c.hue, c.s, c.t, &o);
    EXPECT_EQ(o.r, c.L) << c.hue << " " << c.s << " " << c.t;
    EXPECT_EQ(o.g, c.a) << c.hue << " " << c.s << " " << c.t;
    EXPECT_EQ(o.b, c.b) << c.hue << " " << c.s << " " << c.t;
    EXPECT_EQ(o.a, 255);
  }
}

TEST(LabPicker, LabBytesToCoordinatesAndBack) {
  _hsb h{123, 0.5f, 0.5f};
  // With a and b at 128 there is no chroma, so the hue passed in is kept, saturation is 0 and L
  // 255 gives brightness 1.
  _mlab::LAB255toHSBcoords(255, 128, 128, &h);
  EXPECT_EQ(h.h, 123) << "no chroma keeps the hue";
  EXPECT_EQ(h.s, 0);
  EXPECT_EQ(h.b, 1);
  // Bytes (0, 0, 0) are the a/b corner that hue 180 makes at full saturation, with L 0 giving
  // brightness 0.
  _mlab::LAB255toHSBcoords(0, 0, 0, &h);
  EXPECT_FLOAT_EQ(h.h, 180);
  EXPECT_FLOAT_EQ(h.s, 1);
  EXPECT_FLOAT_EQ(h.b, 0);
  // Each side of the square maps back to the hue that made it.
  for (float hue : {10.0f, 100.0f, 200.0f, 300.0f}) {
    _rgba lab;
    _mlab::HSBcoords2LAB255(hue, 1, 0, &lab);
    _hsb back{};
    _mlab::LAB255toHSBcoords(lab.r, lab.g, lab.b, &back);
    EXPECT_NEAR(back.h, hue, 1.0) << hue;
    EXPECT_NEAR(back.s, 1, 0.01) << hue;
  }
}

TEST_F(LabSets, PickerFieldsRunWhiteToHueToBlackAndEmptyLimitsDrawNothing) {
  const _mlab& m = sets(1);
  const int n = 16;
  // Each pixel is 4 bytes and every byte starts at 7, so untouched pixels can be told apart.
  std::vector<uint8_t> px(n * n * 4, 7);
  ASSERT_TRUE(m.fillColorpickerQuad(180, n, px.data()));
  auto at = [&](int x, int y) { return &px[(size_t(y) * n + x) * 4]; };
  EXPECT_EQ(at(0, 0)[0] + at(0, 0)[1] + at(0, 0)[2], 3 * 255) << "top left is white";
  EXPECT_EQ(at(0, n - 1)[0] + at(0, n - 1)[1] + at(0, n - 1)[2], 0) << "bottom left is black";
  _rgba lab, want;
  _mlab::HSBcoords2LAB255(180, 1, 0, &lab);
  m.LAB2RGB_table(lab, &want);
  // The top right pixel is the hue at full saturation and t = 0, read through the same byte
  // lookup.
  EXPECT_EQ(at(n - 1, 0)[0], want.r);
  EXPECT_EQ(at(n - 1, 0)[2], want.b);

  std::vector<uint8_t> untouched(n * n * 4, 7);
  const float empty[2] = {0.5f, 0.5f}, full[2] = {0, 1};
  // A limits pair with equal ends, given in either place, makes the fill return false without
  // writing any byte.
  EXPECT_FALSE(m.fillColorpickerQuad(180, n, untouched.data(), empty, full));
  EXPECT_FALSE(m.fillColorpickerQuad(180, n, untouched.data(), full, empty));
  const float p1[2] = {0, 0}, p2[2] = {15, 0}, p3[2] = {7.5f, 15};
  EXPECT_FALSE(m.fillColorpickerTri(180, p1, p2, p3, n, n, untouched.data(), empty, full));
  EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](uint8_t v) { return v == 7; }));

  std::vector<uint8_t> tri(n * n * 4, 7);
  // p1 is top left, p2 top right and p3 bottom middle: near p1 is white, near p3 black, near p2
  // the hue, and pixel (0, 15) lies outside the triangle.
  ASSERT_TRUE(m.fillColorpickerTri(180, p1, p2, p3, n, n, tri.data()));
  const uint8_t* top = &tri[(size_t(1) * n + 1) * 4];
  EXPECT_GE(top[0] + top[1] + top[2], 3 * 240) << "near p1 is white";
  const uint8_t* bottom = &tri[(size_t(15) * n + 7) * 4];
  EXPECT_LE(bottom[0] + bottom[1] + bottom[2], 30) << "p3 is black";
  EXPECT_EQ(tri[(size_t(15) * n + 0) * 4], 7) << "outside the triangle stays";
  const uint8_t* right = &tri[(size_t(1) * n + 14) * 4];
  EXPECT_LE(std::abs(right[0] - want.r) + std::abs(right[2] - want.b), 40) << "near p2 is the pure hue";
}

// ---- Working colours on a mode change ----

TEST_F(LabSets, ModeChangesSetConvertOrKeepTheWorkingColours) {
  tstest::UiWorld world;
  // The mode change writes picker coordinates to wnd[4].pickers[0], so one picker must exist; the
  // three working colours are saved here and restored at the end.
  wnd[4].pickers.resize(1);
  const _rgbaf oldMain = maincolor, oldSecond = secondcolor, oldPrev = prevcolor;
  _mlab& m = sets(1);

  maincolor = {200, 30, 60, 255}, secondcolor = {1, 2, 3, 128}, prevcolor = {9, 9, 9, 10};
  wnd[4].pickers[0].hue = 33;
  // Going from mode 0 to mode 1, every working colour becomes zero bytes with its alpha kept, and
  // the picker takes hue 180, sat 1 and val 0, which LAB255toHSBcoords gives for (0, 0, 0).
  m.changeMaincolor(0, 1);
  for (const _rgbaf* c : {&maincolor, &secondcolor, &prevcolor}) EXPECT_EQ(c->r + c->g + c->b, 0);
  EXPECT_EQ(secondcolor.a, 128) << "alpha kept";
  EXPECT_FLOAT_EQ(wnd[4].pickers[0].hue, 180);
  EXPECT_FLOAT_EQ(wnd[4].pickers[0].sat, 1);
  EXPECT_FLOAT_EQ(wnd[4].pickers[0].val, 0);

  maincolor = {255, 128, 128, 255}, secondcolor = {0, 128, 128, 255};
  m.changeMaincolor(1, 2);  // between the Lab modes nothing changes
  EXPECT_EQ(maincolor.r, 255);
  EXPECT_EQ(maincolor.g, 128);
  // Going back to mode 0, the colours are converted through the tables: Lab white becomes 255 on
  // each channel, Lab black 0, and the picker's val becomes 1.
  m.changeMaincolor(1, 0);
  EXPECT_EQ(maincolor.r + maincolor.g + maincolor.b, 3 * 255);
  EXPECT_EQ(secondcolor.r + secondcolor.g + secondcolor.b, 0);
  EXPECT_FLOAT_EQ(wnd[4].pickers[0].val, 1);

  maincolor = oldMain, secondcolor = oldSecond, prevcolor = oldPrev;
}

}  // namespace
