// libFuzzer target over the folder memory "Data/folders.dat" of the form and texture lists: a file
// that reads is written back and must read back the same; one that does not changes nothing.
// Build and run: see fuzz/build.sh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/_savefoldernames.h"

// A real file, as load reads: the size checks need one.
static FILE* openBytes(const uint8_t* data, size_t size) {
  FILE* f = std::tmpfile();
  if (!f) return nullptr;
  if (size && std::fwrite(data, 1, size, f) != size) {
    std::fclose(f);
    return nullptr;
  }
  std::rewind(f);
  return f;
}

static bool same(const std::vector<_saveFolderNamesfolder>& a, const std::vector<_saveFolderNamesfolder>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].name != b[i].name || a[i].open != b[i].open) return false;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = openBytes(data, size);
  if (!f) return 0;
  _saveFolderNames m;
  m.textures = {{L"untouched", false}};
  const bool ok = m.read(f);
  std::fclose(f);
  if (!ok) {
    if (!m.brforms.empty() || m.textures.size() != 1 || m.textures[0].name != L"untouched") std::abort();
    return 0;
  }
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  if (!out) return 0;
  if (!m.write(out)) std::abort();
  std::fclose(out);
  _saveFolderNames again;
  FILE* back = openBytes(reinterpret_cast<uint8_t*>(buf), len);
  if (!back || !again.read(back) || !same(again.brforms, m.brforms) || !same(again.textures, m.textures)) std::abort();
  std::fclose(back);
  std::free(buf);
  return 0;
}
