// libFuzzer target over the brush categories' files: a selector byte (even: a category's "ico.dtt",
// odd: the tab separators "Data/gsep.dat") followed by the file. A category file that reads is
// written back and must read back the same; separators that read lie in 0 .. count, each once.
// Build and run: see fuzz/build.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/_brgroups.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string home = "/tmp/brgroups-fuzz-" + std::to_string(getpid());
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  std::error_code ec;
  fs::create_directories(fs::path(home) / "Tessaro Studio/Brush/Settings/1", ec);
  fs::create_directories(fs::path(home) / "Tessaro Studio/Data", ec);
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
  return 0;
}

static FILE* openBytes(const uint8_t* data, size_t size) {
  // fmemopen refuses an empty buffer; an empty file is a closed-off empty stream
  static const char nothing = 0;
  return size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(const_cast<char*>(&nothing), 1, "rb");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0];
  FILE* f = openBytes(data + 1, size - 1);
  if (!f) return 0;
  if (size == 1) std::fgetc(f);  // past the one stand-in byte
  brgroups.clear();
  for (int k = 0; k < 3; k++) brgroups.categories.emplace_back().dirName = L"1";
  brgroups.count = 3;
  if (kind % 2 == 0) {
    if (brgroups.readIconFile(0, f) && brgroups.saveIconForBrushgroup(0)) {
      const _brushgroup first = brgroups.categories[0];
      brgroups.categories[0] = _brushgroup();
      brgroups.categories[0].dirName = L"1";
      if (!brgroups.loadIconsForBrushgroups(0, appPath(L"Brush/Settings/1/"))) std::abort();
      const _brushgroup& again = brgroups.categories[0];
      // a stored empty name reads back as the default name, as every empty file string does
      const bool sameName = again.name == first.name || (first.name.empty() && again.name == _brushgroup().name);
      if (again.arrange != first.arrange || again.iconId != first.iconId || !sameName) std::abort();
    }
  } else {
    brgroups.readSeparatorsFile(f);
    for (size_t i = 0; i < brgroups.separators.size(); i++) {
      const int p = brgroups.separators[i].place;
      if (p < 0 || p > brgroups.count) std::abort();
      for (size_t j = 0; j < i; j++)
        if (brgroups.separators[j].place == p) std::abort();
    }
  }
  std::fclose(f);
  return 0;
}
