// libFuzzer target over brush library files: a selector byte (even: a library or category file
// read in add mode with filter byte / 2 % 7; odd: a single-brush file read into the current
// category) followed by the file. Whatever the file holds, the readers write only below the
// profile's "Brush" folder, and every file they write lies in its type's folder.
// Build and run: see fuzz/build.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "brush/_brush.h"
#include "library/_brgroups.h"
#include "library/_brushcontainer.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;

static fs::path home;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  home = "/tmp/brush-container-fuzz-" + std::to_string(getpid());
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
  createTessaroFolders(0);
  return 0;
}

static FILE* openBytes(const uint8_t* data, size_t size) {
  static const char nothing = 0;
  return size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(const_cast<char*>(&nothing), 1, "rb");
}

// Nothing but the profile beside it, and nothing in the profile but its own folders.
static void checkNothingOutside() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(home, ec))
    if (e.path().filename() != "Tessaro Studio") std::abort();
  const fs::path profile = home / "Tessaro Studio";
  for (const auto& e : fs::directory_iterator(profile, ec)) {
    const std::string n = e.path().filename().string();
    if (n != "Brush" && n != "Autosaves" && n != "Drawing steps" && n != "Gradients" && n != "Data" && n != "Logs" &&
        n != "Colors")
      std::abort();
  }
  for (const auto& e : fs::directory_iterator(profile / "Brush", ec)) {
    const std::string n = e.path().filename().string();
    if (n != "Settings" && n != "Brforms" && n != "Packs" && n != "Textures" && n != "Brprevs" && n != "Groupicons")
      std::abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  FILE* f = openBytes(data + 1, size - 1);
  if (!f) return 0;
  if (size == 1) std::fgetc(f);
  brushf.clear();
  numberOfBrushes = currentBrush = 0;
  brgroups.clear();
  brgroups.categories.emplace_back().dirName = L"1";
  brgroups.count = 1;
  std::fseek(f, 8, SEEK_SET);  // past the 142 and the kind
  if (selector % 2 == 0) {
    for (int guard = 0; guard < 100000 && loadElementFromMainFile(kImportAdd, selector / 2 % 7, f); guard++) {
    }
  } else {
    for (int guard = 0; guard < 100000 && loadElementFromMainFileSingleBrush(f); guard++) {
    }
  }
  std::fclose(f);
  checkNothingOutside();
  std::error_code ec;
  fs::remove_all(home / "Tessaro Studio/Brush", ec);
  createTessaroFolders(0);
  return 0;
}
