// libFuzzer entry point for the PSD reader: the whole-file reader and the merged-image reader on
// the input, and, when the reader takes it, the import into a document (tile placement, folders,
// masks) from a file holding the input. Build and run (seeds: the small files of tests/data/psd):
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//       -DTESSARO_FUZZ=ON -DTESSARO_TESTS=OFF && cmake --build build/fuzz --target psd_fuzz
//   build/fuzz/psd_fuzz -max_total_time=600 -rss_limit_mb=2048 -max_len=131072 corpus seeds
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_psd.h"
#include "files/psdlib/psd.h"
#include "platform/_globalFUNC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/psd_fuzz_" + std::to_string(getpid()) + ".psd";
  static const bool ready = [] {
    setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
    psdlib::setMaxSide(1024);  // bounds the memory one input can ask for
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    return doc[1].init(8, 8, 1);
  }();
  if (!ready) return 0;
  psdlib::Psd p;
  const int code = p.loadPsdFromMemory(data, size);
  psdlib::Psd m;
  m.loadOnlyImagedataFromMemory(data, size);
  if (code != 0 || int64_t(p.width) * p.height > 512 * 512) return 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  doc[cd].modifiedState = 1;
  loadPsdFormat(std::wstring(path.begin(), path.end()).c_str());
  return 0;
}
