// libFuzzer target over the colour library's two readers: a selector byte (0 a ".tsrcollib"
// file, added to the library; 1 the same, replacing it; 2 an ASE file added as a folder; 3 an
// ASE file replacing the library) followed by the file. Whatever is read, the library must stay
// sound: stack positions a permutation, parents in range without loops, the current entry real.
// Build and run: see fuzz/build.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/_globalFUNC.h"
#include "windows/_collib.h"

static std::wstring g_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string p = "/tmp/collib-fuzz-" + std::to_string(getpid());
  g_path.assign(p.begin(), p.end());
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{0, {}}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FILE* f = std::fopen(wstringToString(g_path).c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  _collib lib;
  switch (data[0] & 3) {
    case 0: lib.loadFrom(g_path, true); break;
    case 1: lib.loadFrom(g_path, false); break;
    case 2: lib.importAseFrom(g_path, 0); break;
    default: lib.importAseFrom(g_path, 1); break;
  }
  const int n = lib.getSize();
  if (n < 1 || lib.current < 0 || lib.current >= n) std::abort();
  std::vector<char> seen(size_t(n), 0);
  for (int i = 0; i < n; i++) {
    const _colorlib_color& e = lib.colors[size_t(i)];
    if (e.arrange < 0 || e.arrange >= n || seen[size_t(e.arrange)]++) std::abort();
    int p = e.parent, steps = 0;
    if (p < -1 || p >= n) std::abort();
    for (; p >= 0; p = lib.colors[size_t(p)].parent)
      if (++steps > n) std::abort();
  }
  return 0;
}
