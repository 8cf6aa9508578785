// Deterministic mutations of small images through the raster readers, run under the sanitizers of
// the test build: no input may crash, leak or hand back a buffer that disagrees with its size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/_rastor.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

struct XorShift {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    return s;
  }
  size_t below(size_t n) { return n ? next() % n : 0; }
};

std::vector<unsigned char> mutate(std::vector<unsigned char> v, XorShift& r) {
  const int edits = 1 + static_cast<int>(r.below(4));
  for (int e = 0; e < edits && !v.empty(); ++e) {
    const size_t at = r.below(v.size());
    switch (r.below(6)) {
      case 0: v[at] ^= static_cast<unsigned char>(1u << r.below(8)); break;
      case 1: v[at] = static_cast<unsigned char>(r.next()); break;
      case 2: v[at] = r.below(2) ? 0xFF : 0x00; break;
      case 3: v.resize(at); break;  // truncated
      case 4: {                     // a run of bytes repeated
        const size_t len = std::min<size_t>(1 + r.below(32), v.size() - at);
        std::vector<unsigned char> run(v.begin() + at, v.begin() + at + len);
        v.insert(v.begin() + at, run.begin(), run.end());
        break;
      }
      default:  // a size-like field set to an extreme
        for (size_t k = 0; k < 2 && at + k < v.size(); ++k) v[at + k] = 0x7F;
        break;
    }
  }
  return v;
}

TEST(RastorMutation, DamagedImagesNeverCrashTheReaders) {
  tstest::TempDir dir;
  std::string cv = fs::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
  const std::vector<std::string> makes = {
      "-size 9x7 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel "
      "-define png:color-type=6 rgba.png",
      "-size 9x7 gradient:white-black -define png:color-type=0 grey.png",
      "-size 9x7 gradient:white-black -alpha set -define png:color-type=4 greya.png",
      "-size 9x7 gradient:red-blue -define png:color-type=3 pal.png",
      "-size 9x7 gradient:red-blue -type TrueColor BMP3:b24.bmp",
      "-size 9x7 gradient:red-blue -alpha set -define bmp:format=bmp4 -type TrueColorAlpha b32.bmp",
      "-size 9x7 gradient:red-blue -interlace none base.jpg",
      "-size 9x7 gradient:red-blue -interlace JPEG prog.jpg",
      "-size 9x7 gradient:white-black -colorspace Gray grey.jpg",
  };
  std::vector<std::vector<unsigned char>> seeds;
  for (const std::string& m : makes) {
    const std::string cmd = "cd '" + dir.path().string() + "' && " + cv + " " + m;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string name = m.substr(m.rfind(' ') + 1);
    seeds.push_back(tstest::readFileBytes(dir.path() / name.substr(name.find(':') + 1)));
    ASSERT_FALSE(seeds.back().empty()) << name;
  }
  seeds.push_back(tstest::readFileBytes(fs::path(TESSARO_TEST_DATA) / "rastor/dht-overflow.jpg"));

  // A mutated header may claim any size; keep what one input can ask for small.
  rastorSetMaxSide(2048);
  const fs::path file = dir.path() / "m.img";
  const std::wstring wfile = file.wstring();
  XorShift r{0x9E3779B9u};
  int decoded = 0;
  const int kRounds = 40;
  for (int round = 0; round < kRounds; ++round)
    for (const auto& seed : seeds) {
      tstest::writeFileBytes(file, mutate(seed, r));
      int w = 0, h = 0, n = 0;
      if (unsigned char* px = loadRastorToBuffer(wfile.c_str(), w, h, n)) {
        ++decoded;
        ASSERT_TRUE(rastorSizeAllowed(w, h));
        ASSERT_TRUE(n >= 1 && n <= 4);
        unsigned char* bgra = rastorToBgra(px, w, h, n, true);
        ASSERT_NE(bgra, nullptr);
        // Touch the last pixel of both buffers: the sanitizer checks they are as long as claimed.
        volatile unsigned char last = px[static_cast<size_t>(w) * h * n - 1] ^ bgra[static_cast<size_t>(w) * h * 4 - 1];
        (void)last;
        std::free(bgra);
        std::free(px);
      } else {
        EXPECT_STRNE(rastorFailure(), "");
      }
      int own = 0;
      if (unsigned char* px = jpgDecodeFile(wfile.c_str(), w, h, own, 0)) std::free(px);
    }
  rastorSetMaxSide(RASTOR_MAX_SIDE);
  // Some mutations leave a readable picture; the walk must have reached the decoders' inner paths.
  EXPECT_GT(decoded, 10);
  EXPECT_LT(decoded, kRounds * static_cast<int>(seeds.size()));
}

}  // namespace
