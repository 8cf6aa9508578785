// libFuzzer target over the crash marker ("Data/cr.dat"): every input is read by readCrashMarker
// and then left in the profile for the start-up check, whose question is answered No. The question
// may only come for a pending marker naming an existing ".tsd" inside the autosave folder; a marker
// that reads is written back by saveCrash and must read back the same. Build and run: see
// fuzz/build.sh.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/_autosave.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;

static const char* const kCrashFuzzFolder = "/tmp/cr-fuzz-autosaves/";
static const char* const kCrashFuzzOutside = "/tmp/cr-fuzz-outside.tsd";
static bool g_asked = false;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The marker lives in a profile of this process; the autosave folder is one fixed folder, so that
  // the seeds (fuzz/seeds/make_seeds.cpp) can name its files. Something to offer, and things that
  // must never be: another kind of file, a folder, a link leading out of the folder, and a document
  // next to it.
  setenv("XDG_DATA_HOME", ("/tmp/cr-fuzz-profile-" + std::to_string(getpid())).c_str(), 1);
  autosave.autosaveDefaultFolder = false;
  autosave.autosaveFolder = stringToWstring(kCrashFuzzFolder);
  const fs::path folder = kCrashFuzzFolder;
  std::error_code ec;
  fs::create_directories(folder / "sub.tsd", ec);
  fs::create_directories(fs::path(wstringToString(crashMarkerPath())).parent_path(), ec);
  for (const fs::path& p : {folder / "a.tsd", folder / "b.jpg", fs::path(kCrashFuzzOutside)})
    if (FILE* f = std::fopen(p.c_str(), "ab")) std::fclose(f);
  fs::create_symlink(kCrashFuzzOutside, folder / "link.tsd", ec);
  setDialogProvider([](const DialogRequest& r) {
    if (r.text.find("load the autosave") != std::string::npos) g_asked = true;
    return DialogAnswer{0, {}};
  });
  return 0;
}

static bool readMarker(bool& pending, std::wstring& path) {
  FILE* f = std::fopen(wstringToString(crashMarkerPath()).c_str(), "rb");
  if (!f) std::abort();
  const bool ok = readCrashMarker(f, pending, path);
  std::fclose(f);
  return ok;
}

// Where a path leads once links and dots are resolved; "" when it leads nowhere.
static std::string resolved(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string marker = wstringToString(crashMarkerPath());
  FILE* f = std::fopen(marker.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  bool pending = false;
  std::wstring path;
  const bool read = readMarker(pending, path);

  g_asked = false;
  autosave.lastAutosavePath.clear();
  autosave.loadCrash();
  if (g_asked) {
    // Offered: a pending marker naming a regular ".tsd" file that lies in the autosave folder.
    const std::string target = resolved(wstringToString(path));
    const std::string folder = resolved(wstringToString(autosave.getPath(false)));
    if (!read || !pending || target.empty() || folder.empty() || !fs::is_regular_file(target) ||
        fs::path(target).parent_path() != fs::path(folder) || path.size() < 4 ||
        path.compare(path.size() - 4, 4, L".tsd") != 0)
      std::abort();
  }

  if (read) {
    autosave.lastAutosavePath = path;
    autosave.saveCrash(pending);
    bool pending2 = !pending;
    std::wstring path2;
    if (!readMarker(pending2, path2) || pending2 != pending || path2 != path) std::abort();
  }
  return 0;
}
