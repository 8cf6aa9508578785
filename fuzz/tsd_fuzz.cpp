// libFuzzer target over the own-format reader: every input is loaded into a small document table
// (full load and image-only read). Build with -DTESSARO_FUZZ=ON (clang) and run, for example:
//   build/fuzz/tsd_fuzz -max_total_time=600 -rss_limit_mb=4096 -max_len=200000 corpus/
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"

static std::wstring g_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Embedded textures are written into the profile: keep them in a scratch one.
  setenv("XDG_DATA_HOME", ("/tmp/tsd-fuzz-profile-" + std::to_string(getpid())).c_str(), 1);
  std::string p = "/tmp/tsd-fuzz-" + std::to_string(getpid()) + ".tsd";
  g_path.assign(p.begin(), p.end());
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{0, {}}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string p(g_path.begin(), g_path.end());
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // A stated canvas is allocated whole; keep inputs to sizes the fuzzer's memory limit allows.
  if (size >= 16) {
    int32_t w = 0, h = 0;
    std::memcpy(&w, data + 8, 4);
    std::memcpy(&h, data + 12, 4);
    if (int64_t(w) * int64_t(h) > 4096 * 4096) return 0;
  }
  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  doc[1].init(16, 16, 1);
  {
    _tsd t;
    t.loadFile(g_path, 1);
  }
  {
    _tsd t;
    t.imageOnly = 1;
    t.loadFile(g_path, 1);
  }
  delete[] doc;
  doc = nullptr;
  return 0;
}
