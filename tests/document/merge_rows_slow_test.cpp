// The merge rows against the pixel rule for every source alpha, source byte and destination byte.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "document/_DOCUMENT.h"
#include "platform/_planar.h"

namespace {

const float kOpacities[] = {1.0f, 0.5f, 0.2f, 0.995f, 0.7f, 1.0f / 3, 0.0f};
const char* const kOpacityNames[] = {"1", "0_5", "0_2", "0_995", "0_7", "a_third", "0"};

// The source alphas in blocks of 64, so that the slowest pair (opacity 0, whose ties send every
// pixel through the doubles) also runs side by side.
constexpr int kAlphaBlock = 64;

// (index into kOpacities, merge down rather than drop, block of source alphas)
class MergeRows : public testing::TestWithParam<std::tuple<int, bool, int>> {};

}  // namespace

// The rows over an opaque destination take an integer form on AVX-512 (and look up the channels
// where the doubles sit too near a whole number to settle in fixed point), and where the processor
// has byte permutes and word dot products a word-product form first (B by one step for every alpha,
// or looked up by alpha; groups with an alpha it does not take go back to the integer form):
// every source alpha, source byte and destination byte, at opacities whose weights make many exact
// ties (1, 0.5, 0.2), at odd ones and at 0 (too many ties: the doubles), for both rules, with and
// without the word-product form, against the pixel-by-pixel rule at the widest vector level (the
// narrower ones run the doubles, held to the rule above). One case per opacity, rule and block of
// source alphas, so that they run side by side.
// Each alpha's row goes in place, or into a fresh row on a cache line (streamed) or off one, in
// turn, and a fresh row's summed-up alpha must say what its bytes say. Two destination pixels
// are not opaque, so one group of each row leaves the integer form halfway; the row ends with
// eleven more pixels (a last group of fewer than sixteen, as where a row is cut at a tile border).
TEST_P(MergeRows, OpaqueRowsEqualThePixelRuleForEveryByte) {
  const size_t o = size_t(std::get<0>(GetParam()));
  const bool mergeDown = std::get<1>(GetParam());
  const int firstAlpha = std::get<2>(GetParam()) * kAlphaBlock;
  const float opacity = kOpacities[o];
  const TestRowPath paths[] = {TestRowPath::InPlace, TestRowPath::FreshAligned, TestRowPath::FreshUnaligned};
  constexpr int kTail = 11, kRow = 256 * 256 + kTail;
  const int level = planar::vectorLevel;
  // One row per source alpha: the source byte runs along the row, the destination byte down it;
  // the channels differ so that each pixel mixes three (s, d) pairs. Only the source alpha
  // changes from row to row, so the rest is laid once.
  std::vector<uint8_t> src(kRow * 4), ref(kRow * 4), below(kRow * 4), fast(kRow * 4), opaque(kRow * 4);
  for (int d = 0; d < 256; d++)
    for (int s = 0; s < 256; s++) {
      uint8_t* sp = &src[size_t(d * 256 + s) * 4];
      uint8_t* dp = &opaque[size_t(d * 256 + s) * 4];
      sp[0] = uint8_t(s), sp[1] = uint8_t(255 - s), sp[2] = uint8_t(s ^ 0x5A);
      dp[0] = uint8_t(d), dp[1] = uint8_t(d ^ 0xA5), dp[2] = uint8_t(255 - d), dp[3] = 255;
    }
  int wrong[2] = {}, wrongSummary = 0;  // by form: with the word products, without
  for (int A = firstAlpha; A < firstAlpha + kAlphaBlock; A++) {
    uint8_t* const sa = src.data();
    for (size_t i = 3; i < size_t(256 * 256 * 4); i += 4) sa[i] = uint8_t(A);
    std::memcpy(ref.data(), opaque.data(), size_t(256 * 256 * 4));
    // the tail: pixels of the row's middle again
    std::memcpy(&src[256 * 256 * 4], &src[size_t(A * 256 + 7) * 4], kTail * 4);
    std::memcpy(&ref[256 * 256 * 4], &ref[size_t(A * 256 + 7) * 4], kTail * 4);
    ref[size_t(16 * (A * 7 + 3) + A % 16) * 4 + 3] = 128;
    ref[size_t(16 * ((A * 11 + 2000) % 4096) + 5) * 4 + 3] = 0;
    std::memcpy(below.data(), ref.data(), below.size());
    const TestRowPath path = paths[(size_t(A) + o) % std::size(paths)];
    mergeRowForTest(opacity, mergeDown, src.data(), ref.data(), kRow, TestRowPath::Reference);
    for (bool words : {true, false}) {
      std::memcpy(fast.data(), below.data(), fast.size());
      const int summary = mergeRowForTest(opacity, mergeDown, src.data(), fast.data(), kRow, path, words);
      if (std::memcmp(fast.data(), ref.data(), ref.size()) != 0)
        for (size_t i = 0; i < ref.size(); i += 4) wrong[words ? 0 : 1] += std::memcmp(&fast[i], &ref[i], 4) != 0;
      if (path != TestRowPath::InPlace) {
        // the alphas all 255 or all 0: their bitwise and, or their bitwise or
        uint8_t all = 255, any = 0;
        const uint8_t* const f = fast.data();
        for (size_t i = 3; i < fast.size(); i += 4) all &= f[i], any |= f[i];
        wrongSummary += summary != ((all == 255 ? 1 : 0) | (any == 0 ? 2 : 0));
      }
    }
  }
  for (int f = 0; f < 2; f++)
    EXPECT_EQ(wrong[f], 0) << "opacity " << opacity << (mergeDown ? ", merge down" : ", drop") << ", vector level "
                           << level << (f ? ", without" : ", with") << " the word products, alphas from "
                           << firstAlpha;
  EXPECT_EQ(wrongSummary, 0) << "opacity " << opacity << (mergeDown ? ", merge down" : ", drop") << ", alphas from "
                             << firstAlpha;
}

INSTANTIATE_TEST_SUITE_P(EveryByte, MergeRows,
                         testing::Combine(testing::Range(0, int(std::size(kOpacities))), testing::Bool(),
                                          testing::Range(0, 256 / kAlphaBlock)),
                         [](const testing::TestParamInfo<std::tuple<int, bool, int>>& p) {
                           return std::string("opacity_") + kOpacityNames[std::get<0>(p.param)] +
                                  (std::get<1>(p.param) ? "_merge_down" : "_drop") + "_alphas_from_" +
                                  std::to_string(std::get<2>(p.param) * kAlphaBlock);
                         });
