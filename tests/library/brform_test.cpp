/*
 * Covers three things: how form images are loaded into their square buffers, how resource ids come
 * from paths, and the colour fill that gives a form's transparent pixels colours from its visible
 * ones. Test images are encoded in memory with stb_image_write and loaded through
 * _brform::loadDataFromMemory, and then the square, its side and its scaled copies are checked.
 * The id tests compare both path functions against fixed numbers and check that findIdbyWri looks
 * only at the loaded forms. The fill tests compare _colorzapoln::zapolnAlpha, byte for byte, with
 * plainFill, a slow version kept in this file, on random and sparse forms.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <random>
#include <string>
#include <vector>

#include "library/_brform.h"
#include "library/_groupicon.h"
#include "library/_brprev.h"
#include "library/_texture.h"
#include "support/testsupport.h"

namespace {

std::vector<uint8_t> png(int w, int h, int ch, const std::vector<uint8_t>& px) {
  std::vector<uint8_t> out;
  // stb calls this with each piece of the encoded file; every piece is added to the end of out.
  auto put = [](void* ctx, void* data, int size) {
    auto* o = static_cast<std::vector<uint8_t>*>(ctx);
    o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  stbi_write_png_to_func(put, &out, w, h, ch, px.data(), w * ch);
  return out;
}

_brform loadForm(int w, int h, int ch, const std::vector<uint8_t>& px) {
  _brform f;
  const auto bytes = png(w, h, ch, px);
  f.loadDataFromMemory(bytes.data(), bytes.size());
  return f;
}

}  // namespace

// Slash and backslash give the same form id but different image ids, as the "A/b.png" and
// "A\\b.png" rows show.
TEST(ResourceIds, FromStemOrWeightedPath) {
  struct Case {
    std::wstring path;
    int32_t form, image;
  } cases[] = {
      {L"F/12345678.png", 12345678, 12345678},
      {L"F/1000000.png", 1000000, 1000000},
      // A number below 1001, or a stem shorter than six characters, falls back to the sum.
      {L"F/1000.png", 15617, 31194},
      {L"F/12345.png", 16964, 35235},
      {L"A/b.png", 13026, 23421},
      {L"A\\b.png", 13026, 24906},
      // Forms weigh a character's low byte as a signed number.
      {L"\u00e9/b.png", 12146, 28461},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formWriFromPath(c.path), c.form) << c.path.size();
    EXPECT_EQ(imageWriFromPath(c.path), c.image) << c.path.size();
  }
  // Every kind of resource takes its id the same way.
  _groupicon g;
  g.path = L"A/b.png";
  g.getWri();
  _brprevbuf p;
  p.path = L"A/b.png";
  p.wri = imageWriFromPath(p.path);  // as the scan gives it
  _texture t;
  t.relativePath = L"A/b.png";
  t.getWri();
  _brform f;
  f.relativePath = L"A/b.png";
  f.getWri();
  EXPECT_EQ(g.wri, 23421);
  EXPECT_EQ(p.wri, 23421);
  EXPECT_EQ(t.wri, 23421);
  EXPECT_EQ(f.wri, 13026);
}

// Only the first numberOfBrforms entries are searched, and the first match wins. When there is no
// match the answer is 0, the same as a match at index 0.
TEST(ResourceIds, FindFormOnlyAmongTheLoadedForms) {
  brformf.assign(4, _brform());
  const int32_t ids[4] = {5000, 6000, 5000, 7000};
  for (int i = 0; i < 4; i++) brformf[size_t(i)].wri = ids[i];
  numberOfBrforms = 3;
  EXPECT_EQ(findIdbyWri(6000), 1);
  EXPECT_EQ(findIdbyWri(5000), 0);  // the first match
  EXPECT_EQ(findIdbyWri(7000), 0);  // beyond the loaded forms
  EXPECT_EQ(findIdbyWri(1234), 0);
  numberOfBrforms = 0;
  brformf.clear();
  EXPECT_EQ(findIdbyWri(6000), 0);
}

// Each pixel's value is i * 7, wrapped to a byte. The image is centred in a 142-wide square: 21 =
// (142 - 100) / 2 columns and 46 = (142 - 50) / 2 rows of margin, with each value stored as 255
// minus the pixel.
TEST(BrushForm, GreyImageCentredInvertedInItsSquare) {
  std::vector<uint8_t> px(100 * 50);
  for (size_t i = 0; i < px.size(); i++) px[i] = uint8_t(i * 7);
  const _brform f = loadForm(100, 50, 1, px);
  EXPECT_EQ(f.loaded, 1);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.largestSide, 100);
  ASSERT_EQ(f.side, 142);
  ASSERT_EQ(f.square.size(), size_t(142 * 142));
  for (int y : {0, 17, 49})
    for (int x : {0, 50, 99}) EXPECT_EQ(f.square[size_t(y + 46) * 142 + x + 21], 255 - px[size_t(y) * 100 + x]);
  // Outside the image the square stays empty.
  EXPECT_EQ(f.square[size_t(45) * 142 + 60], 0);
  EXPECT_EQ(f.square[size_t(60) * 142 + 20], 0);
}

// Every side in these cases equals the largest side times the square root of 2, rounded up: 16
// gives 23 and 91 gives 129. A scaled copy of size N appears only when the side is at least N.
// With 2 or 3 channels the square is left all zero.
TEST(BrushForm, CopiesBySideAndOddChannelCountsBlank) {
  struct Case {
    int w, ch, side;
    bool c32, c64, c128;
  } cases[] = {
      {16, 1, 23, false, false, false},  {22, 1, 32, true, false, false}, {46, 4, 66, true, true, false},
      {91, 1, 129, true, true, true},    {20, 2, 29, false, false, false}, {20, 3, 29, false, false, false},
  };
  for (const Case& c : cases) {
    const _brform f = loadForm(c.w, c.w, c.ch, std::vector<uint8_t>(size_t(c.w) * c.w * c.ch, 40));
    EXPECT_EQ(f.side, c.side) << c.w;
    EXPECT_EQ(f.channels, c.ch);
    EXPECT_EQ(f.copy32.size(), c.c32 ? size_t(32 * 32 * c.ch) : 0u) << c.w;
    EXPECT_EQ(f.copy64.size(), c.c64 ? size_t(64 * 64 * c.ch) : 0u) << c.w;
    EXPECT_EQ(f.copy128.size(), c.c128 ? size_t(128 * 128 * c.ch) : 0u) << c.w;
    if (c.ch == 2 || c.ch == 3)
      EXPECT_EQ(std::count(f.square.begin(), f.square.end(), 0), long(f.square.size())) << c.ch;
  }
}

// An image 1025 wide, broken data and no data each show one message and give a blank 16 by 16
// form, which still counts as loaded. A path that does not exist shows the same message, and 1024
// is the widest image that loads, with side 1449.
TEST(BrushForm, UnreadableOrOversizedFileGivesTheBlankForm) {
  const std::vector<uint8_t> wide = png(1025, 1, 1, std::vector<uint8_t>(1025, 9));
  const std::vector<uint8_t> garbage = {0x89, 'P', 'N', 'G', 1, 2, 3};
  for (const auto& bytes : {wide, garbage, std::vector<uint8_t>()}) {
    tstest::CaptionedMessages m;
    _brform f;
    f.loadDataFromMemory(bytes.data(), bytes.size());
    EXPECT_EQ(m.shown, std::vector<std::string>{"Application: cannot load form"});
    EXPECT_EQ(f.loaded, 1);
    EXPECT_EQ(f.side, 16);
    EXPECT_EQ(f.largestSide, 16);
    EXPECT_EQ(f.square, std::vector<uint8_t>(256, 0));
  }
  tstest::CaptionedMessages m;
  _brform f;
  f.loadData(L"/nonexistent/form.png");
  EXPECT_EQ(m.shown, std::vector<std::string>{"Application: cannot load form"});
  // The widest form that loads.
  tstest::CaptionedMessages none;
  const _brform ok = loadForm(1024, 1, 1, std::vector<uint8_t>(1024, 9));
  EXPECT_TRUE(none.shown.empty());
  EXPECT_EQ(ok.side, 1449);
}

// The left half is opaque red and the right half is fully transparent blue. The copy pixel at (16,
// 16) covers both halves, so its colour comes only from the red pixels, while its alpha falls
// between 0 and 255.
TEST(BrushForm, ScaledCopyAveragesColourOverVisiblePixelsOnly) {
  _brform f;
  f.channels = 4;
  f.side = 64;
  f.square.assign(64 * 64 * 4, 0);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      uint8_t* p = &f.square[(size_t(y) * 64 + x) * 4];
      if (x < 32) p[0] = 255, p[3] = 255;  // opaque red
      else p[2] = 255;                      // transparent blue
    }
  f.scaleForm(32);
  ASSERT_EQ(f.copy32.size(), size_t(32 * 32 * 4));
  const uint8_t* edge = &f.copy32[(size_t(16) * 32 + 16) * 4];  // straddles the boundary
  EXPECT_EQ(edge[0], 255);
  EXPECT_EQ(edge[2], 0);
  EXPECT_GT(edge[3], 0);
  EXPECT_LT(edge[3], 255);
  // The corners outside the inscribed circle take nothing.
  EXPECT_EQ(f.copy32[3], 0);
  EXPECT_EQ(f.copy32[0], 0);
  EXPECT_EQ(f.copy32[(size_t(16) * 32 + 4) * 4 + 3], 255);
}

// ---- colour fill ----

namespace {

// The same fill done the slow, plain way, to check the program's faster one against.
void plainFill(std::vector<uint8_t>& px, int s) {
  // Marks: 0 is transparent and not yet reached, 1 is visible or settled in an earlier pass, 2 was
  // filled in this pass, and 3 was tried in this pass without success and is put off.
  std::vector<int> mark(size_t(s) * s);
  for (int i = 0; i < s * s; i++) mark[size_t(i)] = px[size_t(i) * 4 + 3] ? 1 : 0;
  const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dy[8] = {0, 0, 1, -1, -1, 1, 1, -1};
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < s && y < s; };
  auto M = [&](int x, int y) -> int& { return mark[size_t(y) * s + x]; };
  // Copies the colour of the first neighbour, in dx/dy order, that is marked 1. This order decides
  // which colour a pixel gets, so it has to match the program's.
  auto have = [&](int x, int y) {
    for (int d = 0; d < 8; d++)
      if (in(x + dx[d], y + dy[d]) && M(x + dx[d], y + dy[d]) == 1) {
        for (int c = 0; c < 3; c++) px[(size_t(y) * s + x) * 4 + c] = px[(size_t(y + dy[d]) * s + x + dx[d]) * 4 + c];
        M(x, y) = 2;
        return true;
      }
    return false;
  };
  // The seed search restarts at the row of the last seed; it goes back to 0 only when a pass finds
  // no seed. k marks the band near each border where fills spread: a side of 30 gives k = 3.
  int resume = 0;
  const int k = int(s * 0.12);
  for (int pass = 0; pass < s; pass++) {
    std::vector<std::pair<int, int>> filled, deferred;
    bool any = false;
    // A seed is the first pixel marked 0, scanning rows from resume, that has a settled pixel
    // among its four direct neighbours. There are at most s seeds per pass.
    for (int seed = 0; seed < s; seed++) {
      int sx = -1, sy = -1;
      for (int y = resume; y < s && sx < 0; y++)
        for (int x = 0; x < s && sx < 0; x++) {
          if (M(x, y) != 0) continue;
          for (int d = 0; d < 4; d++)
            if (in(x + dx[d], y + dy[d]) && M(x + dx[d], y + dy[d]) == 1) sx = x, sy = y;
        }
      if (sx < 0) {
        resume = 0;
        break;
      }
      resume = sy;
      any = true;
      have(sx, sy);
      filled.push_back({sx, sy});
      std::vector<std::pair<int, int>> stack{{sx, sy}};
      // Walks deeper from the top of the stack to the first 8-neighbour that can take a colour. A
      // neighbour that cannot is marked 3 so it is not tried again in this pass. The loop stops
      // when only the seed is left on the stack.
      do {
        auto [tx, ty] = stack.back();
        bool moved = false;
        for (int d = 0; d < 8 && !moved; d++) {
          const int nx = tx + dx[d], ny = ty + dy[d];
          if (!in(nx, ny) || M(nx, ny) != 0) continue;
          if (have(nx, ny)) {
            filled.push_back({nx, ny});
            stack.push_back({nx, ny});
            moved = true;
          } else {
            M(nx, ny) = 3;
            deferred.push_back({nx, ny});
          }
        }
        if (!moved) stack.pop_back();
      } while (stack.size() > 1);
    }
    // A pass that finds no seed ends the fill; at most s passes run.
    if (!any) break;
    // Put-off pixels become reachable again in the next pass, once their neighbours are settled.
    for (auto [x, y] : deferred) M(x, y) = 0;
    // Settles each filled pixel and spreads its colour towards the nearest border until it reaches
    // a settled pixel. With s = 30 and k = 3, only column 28 spreads right, painting column 29,
    // and only column 2 spreads left, painting column 1. Column 0 is never painted this way.
    for (auto [x, y] : filled) {
      M(x, y) = 1;
      const uint8_t c[3] = {px[(size_t(y) * s + x) * 4], px[(size_t(y) * s + x) * 4 + 1], px[(size_t(y) * s + x) * 4 + 2]};
      auto paint = [&](int X, int Y) {
        if (M(X, Y) == 1) return false;
        for (int i = 0; i < 3; i++) px[(size_t(Y) * s + X) * 4 + i] = c[i];
        M(X, Y) = 1;
        return true;
      };
      if (x > s - k && x <= s - 2 && M(x + 1, y) != 1)
        for (int i = x + 1; i < s && paint(i, y); i++) {}
      if (x < k && x >= 2)
        for (int i = x - 1; i >= 1 && paint(i, y); i--) {}
      if (y > s - k && y <= s - 2)
        for (int j = y + 1; j < s && paint(x, j); j++) {}
      if (y < k && y >= 2)
        for (int j = y - 1; j >= 1 && paint(x, j); j--) {}
    }
  }
}

}  // namespace

// A fully opaque form has nothing to fill, and a fully transparent one has no visible pixel to
// seed from, so both must come back unchanged.
TEST(ColourFill, OpaqueAndTransparentFormsUnchanged) {
  std::mt19937 rng(7);
  for (uint8_t alpha : {uint8_t(255), uint8_t(0)}) {
    std::vector<uint8_t> px(20 * 20 * 4);
    for (size_t i = 0; i < px.size(); i++) px[i] = i % 4 == 3 ? alpha : uint8_t(rng());
    const std::vector<uint8_t> before = px;
    _colorzapoln z;
    z.zapolnAlpha(px.data(), 20, 4);
    EXPECT_EQ(px, before) << int(alpha);
  }
}

// Each of the 40 rounds draws a side from 3 to 42 and a share of visible pixels from 1 to 30
// percent, with random colours everywhere, so transparent pixels start with colours that the fill
// must overwrite.
TEST(ColourFill, MatchesThePlainStepsOnRandomForms) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; round++) {
    const int s = 3 + int(rng() % 40);
    const int density = 1 + int(rng() % 30);  // percent of visible pixels
    std::vector<uint8_t> px(size_t(s) * s * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = uint8_t(rng()), px[i + 1] = uint8_t(rng()), px[i + 2] = uint8_t(rng());
      px[i + 3] = int(rng() % 100) < density ? uint8_t(1 + rng() % 255) : 0;
    }
    std::vector<uint8_t> want = px;
    plainFill(want, s);
    _colorzapoln z;
    z.zapolnAlpha(px.data(), s, 4);
    ASSERT_EQ(px, want) << "side " << s << " density " << density;
    for (size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], want[i]);
  }
  // Large squares with a few dots: many passes, seeds found across the whole square, smears that
  // reach the border from far inside.
  for (int s : {129, 260}) {
    std::vector<uint8_t> px(size_t(s) * s * 4, 0);
    for (int dot = 0; dot < 5; dot++) {
      uint8_t* p = &px[(size_t(rng() % unsigned(s)) * s + rng() % unsigned(s)) * 4];
      p[0] = uint8_t(rng()), p[1] = uint8_t(rng()), p[2] = uint8_t(rng()), p[3] = 255;
    }
    std::vector<uint8_t> want = px;
    plainFill(want, s);
    _colorzapoln z;
    z.zapolnAlpha(px.data(), s, 4);
    ASSERT_EQ(px, want) << "side " << s;
  }
}

// The dot is at column 17, row 12. Every pixel ends up with red 255, and alpha stays as it was,
// since only the colour channels are written.
TEST(ColourFill, EveryTransparentPixelTakesAColourOfTheForm) {
  // One red dot: after the fill no transparent pixel keeps its black.
  std::vector<uint8_t> px(30 * 30 * 4, 0);
  uint8_t* dot = &px[(size_t(12) * 30 + 17) * 4];
  dot[0] = 255, dot[3] = 255;
  _colorzapoln z;
  z.zapolnAlpha(px.data(), 30, 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    ASSERT_EQ(px[i], 255) << i / 4;
    ASSERT_EQ(px[i + 3], i / 4 == 12 * 30 + 17 ? 255 : 0);
  }
}
