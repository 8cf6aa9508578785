// Where the profile and the read-only resources live on this platform.
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"

namespace fs = std::filesystem;

std::wstring macProfilePath() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {  // a relative value is invalid and ignored
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    if (h.empty()) {
      if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        h = pw->pw_dir;
    }
    if (h.empty()) return L"";
    base = h + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return stringToWstring(base) + L"/Tessaro Studio/";
}

static std::string findResourceFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path dir = exe.parent_path();
    for (const fs::path& cand : {dir / "resources", dir / ".." / "share" / "tessaro-studio" / "resources"})
      if (fs::is_directory(cand, ec)) return fs::weakly_canonical(cand, ec).string();
  }
#ifdef TESSARO_RESOURCE_DIR
  // A program run from elsewhere in the build tree uses the build's assembled resource folder.
  fs::path built = TESSARO_RESOURCE_DIR;
  if (fs::is_directory(built, ec)) return built.string();
#endif
  return exe.empty() ? std::string("resources") : (exe.parent_path() / "resources").string();
}

std::wstring macResourceFolder() {
  static const std::wstring folder = stringToWstring(findResourceFolder());
  return folder;
}

std::wstring macGetExePath(const std::wstring& name) { return macResourceFolder() + name; }
