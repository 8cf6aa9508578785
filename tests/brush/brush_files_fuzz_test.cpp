// Deterministic mutations of valid brush and preset files: every reader must either refuse the
// file or read it into values inside their ranges, without touching memory it does not own
// (this binary runs under AddressSanitizer and UndefinedBehaviorSanitizer in CI).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "brush/_brush.h"
#include "aids/_stabpresets.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// A xorshift generator: a fixed seed yields the same mutations on every run, so a failing input
// can be reproduced; next returns 32 bits starting at bit 11 of the state.
struct Rng {
  uint64_t s;
  uint32_t next() {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    return (uint32_t)(s >> 11);
  }
  // For n = 0 it returns 0 instead of dividing by zero.
  size_t below(size_t n) { return n ? next() % n : 0; }
};

Bytes mutate(const Bytes& base, Rng& r) {
  Bytes b = base;
  // One to four edits; the loop stops early once a cut or a dropped chunk empties the buffer.
  const int edits = 1 + (int)r.below(4);
  for (int e = 0; e < edits && !b.empty(); e++) {
    switch (r.below(5)) {
      case 0:  // flip a byte
        b[r.below(b.size())] ^= (unsigned char)(1 + r.below(255));
        break;
      case 1: {  // an int32 field becomes an extreme count or length
        const int32_t v[] = {-1, 0, 1, 21, 31, 0x7fffffff, (int32_t)0x80000000, 1 << 20, 65535};
        // at lies in 0 .. size - 4, so the 4-byte write fits; buffers under 4 bytes are left
        // unchanged.
        const size_t at = r.below(b.size() >= 4 ? b.size() - 3 : 1);
        if (b.size() >= 4) std::memcpy(&b[at], &v[r.below(9)], 4);
        break;
      }
      case 2:  // cut the file short
        // The new length is strictly shorter and may be 0.
        b.resize(r.below(b.size()));
        break;
      case 3: {  // drop a chunk
        // n is at least 1 and never runs past the end of the buffer.
        const size_t at = r.below(b.size()), n = std::min(b.size() - at, 1 + r.below(64));
        b.erase(b.begin() + at, b.begin() + at + n);
        break;
      }
      default: {  // a float becomes non-finite or huge
        const float v[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 5.0f};
        const size_t at = r.below(b.size() >= 4 ? b.size() - 3 : 1);
        if (b.size() >= 4) std::memcpy(&b[at], &v[r.below(6)], 4);
      }
    }
  }
  return b;
}

void expectInRange(const _property& p, const char* what) {
  // A fatal assertion, since the comparisons below mean nothing on NaN; it returns only from this
  // helper, so callers check HasFatalFailure.
  ASSERT_TRUE(std::isfinite(p.max) && std::isfinite(p.min)) << what;
  EXPECT_LE(p.min, p.max) << what;
  EXPECT_GE(p.min, 0) << what;
  EXPECT_LE(p.max, p.limit) << what;
}

struct QuietDialogs {
  // Every dialog is answered with no paths, so a reader that shows a message box does not wait for
  // input.
  DialogProvider old = setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
  ~QuietDialogs() { setDialogProvider(old); }
};

// Non-default category, gradient count, texture names, pressure curves, presets and partner
// presets put those sections into the files; the .cdat bytes go out through cdat.
Bytes sampleBrushFile(const fs::path& dir, Bytes* cdat) {
  _brush b;
  b.init();
  b.category = 1;
  b.displayName = L"Sample";
  b.gradient.count = 4;
  b.ownTextures.names = {L"a", L"b"};
  for (int i = 0; i < brushControlCount; i++) {
    b.controls[i].usePressure = i % 2;
    b.controls[i].pressureCurve.edited = 1;
  }
  b.presets.resize(2);
  b.partnerOf = 0;
  b.partnerPresets.resize(2);
  const std::wstring dat = stringToWstring((dir / "f.dat").string());
  const std::wstring ctl = stringToWstring((dir / "f.cdat").string());
  EXPECT_TRUE(b.saveBrush(dat));
  EXPECT_TRUE(b.saveBrushCtrl(ctl));
  *cdat = tstest::readFileBytes(dir / "f.cdat");
  return tstest::readFileBytes(dir / "f.dat");
}

}  // namespace

TEST(BrushFilesFuzz, MutatedBrushFilesAreRefusedOrReadIntoRange) {
  tstest::TempDir dir;
  QuietDialogs quiet;
  Bytes cdat;
  const Bytes dat = sampleBrushFile(dir.path(), &cdat);
  ASSERT_GT(dat.size(), 1000u);
  Rng r{0x9E3779B97F4A7C15ull};
  int accepted = 0;
  for (int i = 0; i < 1500; i++) {
    const Bytes m = mutate(dat, r);
    _brush b;
    b.init();
    // A refused file is acceptable; only accepted files have their ranges checked.
    if (!b.loadBrushData(m.data(), m.size())) continue;
    accepted++;
    expectInRange(b.size, "size");
    expectInRange(b.spacing, "spacing");
    expectInRange(b.feature, "feature");
    EXPECT_GE(b.squeezeX.min, 0.01f);
    EXPECT_LE(b.squeezeY.max, 1.0f);
    EXPECT_GE(b.gradient.count, 0);
    EXPECT_LE(b.gradient.count, 20);
    for (const _brushsettings& p : b.presets) expectInRange(p.transparency, "preset transparency");
    // Stops after the first fatal failure instead of repeating it across the remaining mutations.
    if (HasFatalFailure()) return;
  }
  // If every mutation were refused, the range checks would never have run.
  EXPECT_GT(accepted, 0);
  // every truncation of the file
  for (size_t n = 0; n < dat.size(); n += 7) {
    _brush b;
    b.init();
    b.loadBrushData(dat.data(), n);
  }
}

TEST(BrushFilesFuzz, MutatedControlFilesAreRefusedOrReadIntoRange) {
  tstest::TempDir dir;
  QuietDialogs quiet;
  Bytes cdat;
  sampleBrushFile(dir.path(), &cdat);
  Rng r{12345};
  for (int i = 0; i < 1500; i++) {
    const Bytes m = mutate(cdat, r);
    _brush b;
    b.init();
    if (!b.loadBrushCtrlData(m.data(), m.size())) continue;
    for (const _control& c : b.controls) {
      expectInRange(c.randomBounds, "randomBounds");
      expectInRange(c.fadeLength, "fadeLength");
    }
    if (HasFatalFailure()) return;
  }
  for (size_t n = 0; n < cdat.size(); n += 3) {
    _brush b;
    b.loadBrushCtrlData(cdat.data(), n);
  }
}

TEST(BrushFilesFuzz, MutatedStabiliserPresetFilesAreRefusedOrReadIntoRange) {
  tstest::TempDir dir;
  // Three default presets, one renamed, give the file several name lengths to damage.
  std::vector<_stabprs> list(3);
  list[1].name = L"Long rope";
  const std::wstring path = stringToWstring((dir.path() / "p.tsrstab").string());
  ASSERT_TRUE(_stabpresets::writeFile(path, list));
  const Bytes base = tstest::readFileBytes(dir.path() / "p.tsrstab");
  Rng r{777};
  for (int i = 0; i < 3000; i++) {
    const Bytes m = mutate(base, r);
    std::vector<_stabprs> out;
    if (!_stabpresets::parse(m.data(), m.size(), out)) continue;
    for (const _stabprs& p : out) {
      expectInRange(p.stab.releaseDelay, "releaseDelay");
      expectInRange(p.stab.pressureHold, "pressureHold");
    }
    if (HasFatalFailure()) return;
  }
}

// Inputs the fuzzer once broke a reader with, in its format: a selector byte (0 ".dat", 1 ".cdat",
// 2 ".tsrstab") and the file.
TEST(BrushFilesFuzz, KnownBadInputsAreHandled) {
  QuietDialogs quiet;
  int seen = 0;
  // Only .fuzz files count; the first byte, taken mod 3, picks the reader and the rest is handed
  // to it.
  for (const auto& e : fs::directory_iterator(fs::path(TESSARO_TEST_DATA) / "brush")) {
    if (e.path().extension() != ".fuzz") continue;
    const Bytes b = tstest::readFileBytes(e.path());
    ASSERT_FALSE(b.empty());
    _brush br;
    br.init();
    std::vector<_stabprs> out;
    if (b[0] % 3 == 0) br.loadBrushData(b.data() + 1, b.size() - 1);
    if (b[0] % 3 == 1) br.loadBrushCtrlData(b.data() + 1, b.size() - 1);
    if (b[0] % 3 == 2) _stabpresets::parse(b.data() + 1, b.size() - 1, out);
    seen++;
  }
  // Requires at least one input so that an empty or missing data folder does not pass unnoticed.
  EXPECT_GT(seen, 0);
}
