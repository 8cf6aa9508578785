// Profile folder tree, first-run defaults and the resource scans (declared in _library.h).
#include "library/_library.h"

#include <cstdio>
#include <filesystem>

#include "platform/_globalFUNC.h"
#include "platform/maincode.h"

void createTessaroDefaults() {
  // pending: installs the missing factory files and resource folders; until then only the profile
  // folder with Data/ and Logs/ and the default interface language exist
  namespace fs = std::filesystem;
  fs::path profile = spineProfilePath();
  std::error_code ec;
  fs::create_directories(profile / "Data", ec);
  fs::create_directories(profile / "Logs", ec);
  // the factory curve presets, copied whole or not at all
  fs::path graphs = profile / "Data" / "graph.dat";
  if (!fs::exists(graphs, ec)) {
    fs::path tmp = graphs;
    tmp += ".tmp";
    if (fs::copy_file(wstringToString(getExePath(L"/Defaults/graph.dat")), tmp,
                      fs::copy_options::overwrite_existing, ec))
      fs::rename(tmp, graphs, ec);
    if (ec) fs::remove(tmp, ec);
  }
  fs::path lang = profile / "language.txt";
  if (fs::exists(lang, ec)) return;
  fs::path tmp = profile / "language.txt.tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
    bool ok = std::fputs("English", f) >= 0;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) fs::rename(tmp, lang, ec);
    else fs::remove(tmp, ec);
  }
}

void prepareGroupicons() {
  // pending: scans the category icons
}

void prepareBrforms() {
  // pending: scans the brush forms
}

void prepareBfpacks() {
  // pending: scans the form packs
}

void prepareTextures() {
  // pending: scans the paper textures
}

void prepareGradients() {
  // pending: scans the gradients
}

void prepareBrprev() {
  // pending: scans the brush icons
}
