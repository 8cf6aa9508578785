// libFuzzer target over the PSD reader: the whole-file reader in both modes (layer pixels decoded
// at once, and planes kept packed and decoded row by row afterwards), the merged-image reader,
// and the import the Open command runs (planes decoded in bands straight into tiles on the worker
// pool, folders, masks) over the untouched start-up document of a fresh document table. A failed
// import must leave that document as it was. Build and run: see fuzz/build.sh.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_psd.h"
#include "files/psdlib/psd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = "/tmp/psd_fuzz_" + std::to_string(getpid()) + ".psd";
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
  // Two workers, as on a small machine: the import's bands then really run on the pool.
  mthr.threadsCount = 2;
  mthr.startLiveThreads();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bounds the memory one input can ask for (this thread's reads), well inside -rss_limit_mb.
  psdlib::setMaxSide(1024);
  psdlib::setMemoryLimit(uint64_t(256) << 20);
  {
    psdlib::Psd p;
    p.loadPsdFromMemory(data, size);
  }
  {
    psdlib::Psd q;
    q.deferPixels = true;
    if (q.loadPsdFromMemory(data, size) == psdlib::PSD_OK) {
      std::vector<unsigned char> row;
      for (const psdlib::Layer& l : q.layers) {
        if (!l.hasPlanes) continue;
        row.resize(size_t(l.width()) * 2);
        for (int k = 0; k < 4; k++)
          for (int64_t y = -1; y <= l.height(); y += 7) l.planes[k].rows(y, y + 2, row.data(), size_t(l.width()));
      }
    }
  }
  {
    psdlib::Psd m;
    m.loadOnlyImagedataFromMemory(data, size);
  }

  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  if (!doc[1].init(8, 8, 1)) std::abort();
  doc[1].modifiedState = 1;
  if (!loadPsdFormat(std::wstring(g_path.begin(), g_path.end()).c_str())) {
    if (cd != 1 || !doc[1].layers || doc[1].canvas.docWidth != 8 || doc[1].canvas.docHeight != 8 ||
        doc[1].numOflayers != 1)
      std::abort();
  } else {
    _DOCUMENT& d = doc[cd];
    if (!d.layers || d.numOflayers < 1 || d.numOflayers >= LAYER_SLOTS || d.CL < 0 || d.CL >= d.numOflayers)
      std::abort();
  }
  delete[] doc;
  doc = nullptr;
  return 0;
}
