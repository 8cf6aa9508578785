// Paths into the profile and resource folders, taking paths apart, file and folder operations,
// folder listings and random file names.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"

namespace fs = std::filesystem;

// ---- Path builders ------------------------------------------------------------------------------

void GETProfilePath() {
  // Sets the global profilePath. The folder is created when missing, and any failure is ignored
  // through the error_code.
  profilePath = macProfilePath();
  // A fresh account may not have the XDG data folder yet; the folders inside the profile are
  // made by the first-run set-up.
  if (!profilePath.empty()) {
    std::error_code ec;
    fs::create_directories(fs::path(wstringToString(profilePath)), ec);
  }
}

// Also stores the result in the global strPath. An empty profile path yields "" without rel
// appended.
std::wstring appPath(const std::wstring& rel) {
  // The environment is read on every call, so a changed XDG_DATA_HOME takes effect at once.
  std::wstring p = macProfilePath();
  if (!p.empty()) p += rel;
  strPath = p;
  return p;
}

// Stores the result in strPath as well. getExePath below leaves strPath alone.
std::wstring appPathExe(const std::wstring& name) {
  strPath = macGetExePath(name);
  return strPath;
}

std::wstring getExePath(const std::wstring& name) { return macGetExePath(name); }

// ---- Taking paths apart -------------------------------------------------------------------------

static bool isSep(wchar_t c) { return c == L'/' || c == L'\\'; }

// Index of the last '/' or '\\', or npos. Both kinds of separator are accepted everywhere in this
// file.
static size_t lastSep(const std::wstring& p) {
  for (size_t i = p.size(); i-- > 0;)
    if (isSep(p[i])) return i;
  return std::wstring::npos;
}

// Only the text before the first line feed counts as the path.
static std::wstring upToLineFeed(const std::wstring& p) {
  size_t lf = p.find(L'\n');
  return lf == std::wstring::npos ? p : p.substr(0, lf);
}

// Example: "a/b.txt\nx" gives "b.txt". Without a separator the whole first line is returned.
std::wstring getFilenameFromPath(const std::wstring& path) {
  std::wstring p = upToLineFeed(path);
  size_t s = lastSep(p);
  return s == std::wstring::npos ? p : p.substr(s + 1);
}

// Edits p in place and, unlike getFilenameFromPath, does not stop at a line feed.
void otrezatPath(std::wstring& p) {
  size_t s = lastSep(p);
  if (s != std::wstring::npos) p.erase(0, s + 1);
}

// Keeps the separator: "a/b/c.txt" gives "a/b/". A path with no separator gives "".
std::wstring deleteFilenameFromPath(const std::wstring& path) {
  std::wstring p = upToLineFeed(path);
  size_t s = lastSep(p);
  return s == std::wstring::npos ? std::wstring() : p.substr(0, s + 1);
}

// Drops the separator: "a/b/c.txt" gives "a/b".
std::wstring deleteFilenameFromPath_withSlash(const std::wstring& path) {
  std::wstring p = upToLineFeed(path);
  size_t s = lastSep(p);
  return s == std::wstring::npos ? std::wstring() : p.substr(0, s);
}

// Text before the first separator: "a/b/c" gives "a", and "/a" gives "".
std::wstring getFolderFromPathstring(const std::wstring& p) {
  for (size_t i = 0; i < p.size(); ++i)
    if (isSep(p[i])) return p.substr(0, i);
  return p;
}

// The last "." after the first character, anywhere in the path.
static size_t lastDot(const std::wstring& p) {
  // A dot at index 0, as in ".cfg", counts as no dot. A dot in a folder name counts too: "d.v2/f"
  // yields ".v2/f".
  size_t d = p.rfind(L'.');
  return (d == std::wstring::npos || d == 0) ? std::wstring::npos : d;
}

std::wstring deleteExtensionFromPath(const std::wstring& p) {
  size_t d = lastDot(p);
  return d == std::wstring::npos ? p : p.substr(0, d);
}

std::wstring getExtensionFromPath(const std::wstring& p) {
  size_t d = lastDot(p);
  // With no dot the whole path comes back, not "". The _nodot variant returns "" instead.
  return d == std::wstring::npos ? p : p.substr(d);
}

std::wstring getExtensionFromPath_nodot(const std::wstring& p) {
  size_t d = lastDot(p);
  return d == std::wstring::npos ? std::wstring() : p.substr(d + 1);
}

// ---- Random names -------------------------------------------------------------------------------

std::wstring createRandomName(const std::wstring& suffix, const std::wstring& folder) {
  // These statics persist across calls and are only touched under the lock.
  static std::mutex m;
  static std::mt19937 rng{std::random_device{}()};
  // Every name returned in this process, so no name is handed out twice even if its file was never
  // made.
  static std::set<std::wstring> given;
  std::lock_guard<std::mutex> lock(m);
  std::uniform_int_distribution<int> dist(0, 999999999);
  std::wstring name;
  // Redraws while the name was given before or something exists at it. lstat makes a dangling link
  // count as existing. If all tries fail, the last draw is returned anyway.
  for (int attempt = 0; attempt < 100000; ++attempt) {
    name = std::to_wstring(dist(rng)) + suffix;
    if (given.count(name)) continue;
    if (!folder.empty()) {
      std::wstring dir = folder;
      if (!isSep(dir.back())) dir += L'/';
      struct stat st{};
      if (::lstat(wstringToString(dir + name).c_str(), &st) == 0) continue;
    }
    break;
  }
  given.insert(name);
  return name;
}

// ---- File and folder operations -----------------------------------------------------------------

bool myDeleteFile(const std::wstring& path) {
  // std::remove removes a file or an empty folder on POSIX.
  return !path.empty() && std::remove(wstringToString(path).c_str()) == 0;
}

// Also rejects '*', which createFileList treats as a wildcard.
bool isValidFileName(const std::wstring& name) {
  return isSafeNameComponent(name) && name.find(L'*') == std::wstring::npos;
}

bool myRenameFile(const std::wstring& from, const std::wstring& to) {
  return !from.empty() && !to.empty() &&
         std::rename(wstringToString(from).c_str(), wstringToString(to).c_str()) == 0;
}

bool myCreateFolder(const std::wstring& path) {
  // Makes only the last component: it fails when the parent is missing or the folder already
  // exists. The mode is reduced by the umask.
  return !path.empty() && ::mkdir(wstringToString(path).c_str(), 0777) == 0;
}

bool isDirectoryExists(const std::wstring& path) {
  struct stat st{};
  // stat follows links, so a link to a folder counts as a folder.
  return !path.empty() && ::stat(wstringToString(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Canonical form of a path whose last component is not resolved (a link stays a link).
static fs::path canonicalParent(const fs::path& p) {
  fs::path q = p;
  while (q.has_filename() == false && q.has_parent_path() && q != q.parent_path()) q = q.parent_path();
  std::error_code ec;
  fs::path parent = fs::weakly_canonical(q.parent_path(), ec);
  if (ec) return {};
  return parent / q.filename();
}

// Compares whole components, so "/p/abc" is not inside "/p/ab". Equal paths give false, because at
// least one further non-empty component is required.
static bool isStrictlyInside(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the trailing "" of a folder path
    if (i == inner.end() || *i != *o) return false;
  }
  for (; i != inner.end(); ++i)
    if (!i->empty()) return true;
  return false;
}

std::wstring profileChildPath(const std::wstring& folder, const std::wstring& name) {
  // name must pass isSafeNameComponent, so it holds no separator and cannot be "." or "..".
  if (folder.empty() || !isSafeNameComponent(name)) return L"";
  std::wstring joined = folder;
  if (!isSep(joined.back())) joined += L'/';
  joined += name;
  std::error_code ec;
  const fs::path profile = fs::weakly_canonical(fs::path(wstringToString(macProfilePath())), ec);
  if (ec || profile.empty()) return L"";
  // weakly_canonical follows links in the existing part, so a joined path that a link sends
  // outside the profile is refused. The unresolved joined text is what gets returned.
  const fs::path resolved = fs::weakly_canonical(fs::path(wstringToString(joined)), ec);
  if (ec || !isStrictlyInside(resolved, profile)) return L"";
  return joined;
}

bool DeleteFolderFULL(const std::wstring& path) {
  std::string p8 = wstringToString(path);
  while (p8.size() > 1 && p8.back() == '/') p8.pop_back();
  bool removed = false;
  if (!p8.empty()) {
    fs::path target = canonicalParent(fs::path(p8));
    std::error_code ec;
    fs::path profile = fs::weakly_canonical(fs::path(wstringToString(macProfilePath())), ec);
    // The profile folder itself fails isStrictlyInside and is refused, as is anything whose parent
    // cannot be resolved.
    if (!target.empty() && !profile.empty() && isStrictlyInside(target, profile)) {
      // remove_all deletes links themselves and never descends through them
      fs::remove_all(target, ec);
      // Success means nothing is left at target, checked without following links.
      removed = !ec && !fs::exists(fs::symlink_status(target, ec));
    } else {
      std::fprintf(stderr, "DeleteFolderFULL: %s is outside the profile folder, refused\n", p8.c_str());
    }
  }
  // Every failure shows the box, including refusal and an empty path.
  if (!removed) MessageBoxW(0, path, L"Can not delete folder at:", 0);
  return removed;
}

// ---- Listings -----------------------------------------------------------------------------------

// Entry names of a folder that do not begin with ".", sorted by byte order. Empty when the
// folder cannot be read.
static std::vector<std::string> readFolder(const std::string& folder) {
  std::vector<std::string> names;
  // An empty folder means the current directory. Skipping names that begin with "." also drops "."
  // and "..".
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::wstring> createFileList(const std::wstring& pattern) {
  std::vector<std::wstring> out;
  std::string folder, filter;
  if (pattern.find(L'*') == std::wstring::npos) {
    folder = wstringToString(pattern);
  } else {
    filter = wstringToString(getExtensionFromPath(pattern));
    folder = wstringToString(deleteFilenameFromPath(pattern));
    if (folder.empty()) return out;
  }
  // The filter is an extension: "x.dat.bak" or a leftover "x.dat.tmp…" is no ".dat" file.
  for (const std::string& n : readFolder(folder))
    if (filter.empty() || (n.size() >= filter.size() && n.compare(n.size() - filter.size(), filter.size(), filter) == 0))
      out.push_back(stringToWstring(n));
  return out;
}

void createFileList(const std::wstring& pattern, _filelist& out) { out.names = createFileList(pattern); }

int countupFilesInFolder(const std::wstring& pattern) { return int(createFileList(pattern).size()); }

std::vector<std::wstring> createFolderList(const std::wstring& pattern) {
  std::vector<std::wstring> out;
  // The folder keeps its trailing separator, which is what lets folder + n below form a full path.
  // A pattern without a separator gives an empty list.
  std::string folder = wstringToString(deleteFilenameFromPath(pattern));
  if (folder.empty()) return out;
  for (const std::string& n : readFolder(folder)) {
    struct stat st{};
    // stat follows links, so links to folders are listed as folders.
    if (::stat((folder + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) out.push_back(stringToWstring(n));
  }
  return out;
}

void createFolderList(const std::wstring& pattern, _filelist& out, int& count) {
  out.names = createFolderList(pattern);
  count = int(out.names.size());
}

// A separator, a control character or no whole character.
static bool badNameChar(wchar_t c) {
  // A negative wchar_t converts to a value above 0x10FFFF and is rejected. The range 0xD800 to
  // 0xDFFF includes the raw-byte characters made by stringToWstring.
  const uint32_t u = uint32_t(c);
  return u < 0x20 || u == 0x7f || c == L'/' || c == L'\\' || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF;
}

bool isSafeNameComponent(const std::wstring& name) {
  // A leading dot is refused, which also excludes "." and "..". The 255 limit counts UTF-8 bytes,
  // not characters.
  if (name.empty() || name[0] == L'.') return false;
  for (wchar_t c : name)
    if (badNameChar(c)) return false;
  return wstringToString(name).size() <= 255;
}

std::wstring toSafeNameComponent(const std::wstring& text, size_t maxBytes) {
  std::wstring out;
  size_t bytes = 0;
  for (wchar_t c : text) {
    // Bad characters become '_'. Adding stops before the UTF-8 byte count would pass maxBytes, so
    // no character is split. For example, maxBytes 4 turns "ab€" into "ab", since € takes 3 bytes.
    if (badNameChar(c)) c = L'_';
    const size_t n = wstringToString(std::wstring(1, c)).size();
    if (bytes + n > maxBytes) break;
    bytes += n;
    out += c;
  }
  // An empty result becomes "_", and a leading dot becomes '_'.
  if (out.empty()) out = L"_";
  if (out[0] == L'.') out[0] = L'_';
  return out;
}
