// libFuzzer target over the raster readers: every input goes through loadRastorToBuffer (stb_image,
// then the JPEG codec), through the JPEG codec alone, and through the memory decode the own-format
// reader uses for its embedded pictures, asking for 2 and 4 channels. Build and run: see
// fuzz/build.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/_rastor.h"

static std::wstring g_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bounds the memory one input may ask for; the full canvas limit would let a four-byte header
  // claim gigabytes, which is allowed in the program but useless here.
  rastorSetMaxSide(2048);
  std::string p = "/tmp/rastor-fuzz-" + std::to_string(getpid()) + ".img";
  g_path.assign(p.begin(), p.end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string p(g_path.begin(), g_path.end());
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  int w = 0, h = 0, n = 0;
  if (unsigned char* px = loadRastorToBuffer(g_path.c_str(), w, h, n)) {
    if (w < 1 || h < 1 || n < 1 || n > 4 || !rastorSizeAllowed(w, h)) std::abort();
    unsigned char* bgra = rastorToBgra(px, w, h, n, true);
    volatile unsigned char sink = bgra ? bgra[static_cast<size_t>(w) * h * 4 - 1] : px[0];
    (void)sink;
    std::free(bgra);
    std::free(px);
  }
  int own = 0;
  if (unsigned char* px = jpgDecodeFile(g_path.c_str(), w, h, own, 0)) std::free(px);
  for (int channels : {2, 4}) {
    if (unsigned char* px = rastorDecodeMemory(data, size, RASTOR_MAX_SIDE, channels, w, h, n)) {
      if (n != channels || !rastorSizeAllowed(w, h)) std::abort();
      volatile unsigned char sink = px[static_cast<size_t>(w) * h * channels - 1];
      (void)sink;
      std::free(px);
    }
  }
  return 0;
}
