// libFuzzer target over the own-format reader, through the entry points the Open command and the
// place-image command call: every input is loaded over the untouched start-up document of a fresh
// document table, then read image-only into its current layer. A failed load must leave the
// start-up document as it was; a load that succeeds must leave a usable current document.
// Build and run: see fuzz/build.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_rastor.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"

static std::wstring g_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Embedded textures are written into the profile: keep them in a scratch one.
  setenv("XDG_DATA_HOME", ("/tmp/tsd-fuzz-profile-" + std::to_string(getpid())).c_str(), 1);
  std::string p = "/tmp/tsd-fuzz-" + std::to_string(getpid()) + ".tsd";
  g_path.assign(p.begin(), p.end());
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{0, {}}; });
  // Embedded PNG and JPEG pictures may claim any side up to the tile grid's; keep their decodes
  // inside the fuzzer's memory limit.
  rastorSetMaxSide(2048);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The stated canvas is allocated whole (18 bytes a pixel); keep to what the fuzzer's memory limit
  // allows. Larger claims are refused by the memory check, which tests cover.
  if (size >= 16) {
    int32_t w = 0, h = 0;
    std::memcpy(&w, data + 8, 4);
    std::memcpy(&h, data + 12, 4);
    if (int64_t(w) * int64_t(h) > 2048 * 2048) return 0;
  }
  std::string p(g_path.begin(), g_path.end());
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  if (!doc[1].init(16, 16, 1)) std::abort();
  doc[1].modifiedState = 1;  // the untouched start-up document: a load replaces it
  const int r = loadTsdFormat(g_path.c_str());
  if (r == 0) {
    // nothing loaded before may change
    if (cd != 1 || !doc[1].layers || doc[1].canvas.docWidth != 16 || doc[1].canvas.docHeight != 16 ||
        doc[1].numOflayers != 1 || doc[1].modifiedState != 1)
      std::abort();
  } else {
    _DOCUMENT& d = doc[cd];
    if (!d.layers || d.numOflayers < 1 || d.numOflayers >= LAYER_SLOTS || d.CL < 0 || d.CL >= d.numOflayers)
      std::abort();
  }
  if (doc[cd].layers) loadTsdFormatOnlyImageResource(g_path.c_str());
  delete[] doc;
  doc = nullptr;
  return 0;
}
