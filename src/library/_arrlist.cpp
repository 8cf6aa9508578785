// Arrangement lists of forms and textures (declared in _arrlist.h).
#include "library/_arrlist.h"

#include <algorithm>
#include <unordered_map>

#include "brush/_brush.h"
#include "library/_brform.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

bool readI32(FILE* f, int32_t& v) { return std::fread(&v, 4, 1, f) == 1; }
void writeI32(FILE* f, int32_t v) { std::fwrite(&v, 4, 1, f); }

// A folder or file record is at least three int32 fields (a number, a string count, a count or
// an index), so a count is possible only when that many records fit in the bytes left.
constexpr int64_t kSmallestRecord = 12;
bool countFits(int32_t n, FILE* f) {
  const long long left = fileBytesLeft(f);
  return n >= 0 && left >= 0 && int64_t(n) * kSmallestRecord <= left;
}

// A file string into s; false when its count runs past the end. A zero count leaves s empty.
bool readName(FILE* f, std::wstring& s) {
  s.clear();
  return freadWstringFromFile(s, f) != 0 && !std::ferror(f) && !std::feof(f);
}

// Gives the entries numbers 0..n-1 in the order of their present numbers; equal numbers keep
// their stored order, so repeated or out-of-range numbers end up numbered too.
template <class Entry>
void closeGaps(std::vector<Entry>& entries) {
  std::vector<Entry*> byNumber;
  for (Entry& e : entries) byNumber.push_back(&e);
  std::stable_sort(byNumber.begin(), byNumber.end(), [](const Entry* x, const Entry* y) { return x->arrange < y->arrange; });
  for (size_t k = 0; k < byNumber.size(); k++) byNumber[k]->arrange = int32_t(k);
}

// Moves entry `moving` of a set of numbered entries from its number to number t: those between
// shift by one towards the old place.
template <class Entry>
void renumberForMove(std::vector<Entry>& entries, Entry& moving, int32_t t) {
  const int32_t s = moving.arrange;
  for (Entry& e : entries) {
    if (s < t && e.arrange > s && e.arrange <= t) e.arrange--;
    if (s > t && e.arrange >= t && e.arrange < s) e.arrange++;
  }
  moving.arrange = t;
}

std::wstring fileNameOf(const std::wstring& relativePath) {
  const size_t slash = relativePath.find_last_of(L'/');
  return slash == std::wstring::npos ? relativePath : relativePath.substr(slash + 1);
}

}  // namespace

// ---- The list file ----

bool readArrangeList(FILE* f, std::vector<_foldarrange>& out) {
  int32_t version = 0, m = 0;
  if (!f || !readI32(f, version) || !readI32(f, m) || !countFits(m, f)) return false;
  std::vector<_foldarrange> read(static_cast<size_t>(m));
  for (_foldarrange& folder : read) {
    int32_t n = 0;
    if (!readI32(f, folder.arrange) || !readName(f, folder.name) || !readI32(f, n) || !countFits(n, f)) return false;
    folder.files.resize(size_t(n));
    for (_farrange& file : folder.files)
      if (!readI32(f, file.arrange) || !readI32(f, file.index) || !readName(f, file.name)) return false;
  }
  out = std::move(read);
  return true;
}

bool writeArrangeList(FILE* f, const std::vector<_foldarrange>& folders) {
  writeI32(f, kArrangeListVersion);
  writeI32(f, int32_t(folders.size()));
  for (const _foldarrange& folder : folders) {
    writeI32(f, folder.arrange);
    fwriteWstringToFile(folder.name, f);
    writeI32(f, int32_t(folder.files.size()));
    for (const _farrange& file : folder.files) {
      writeI32(f, file.arrange);
      writeI32(f, file.index);
      fwriteWstringToFile(file.name, f);
    }
  }
  return !std::ferror(f);
}

// ---- Building and reconciling ----

void _arrangelist::init() {
  const std::vector<std::wstring>& names = scannedFolders();
  folders.assign(names.size(), _foldarrange());
  for (size_t i = 0; i < names.size(); i++) folders[i].arrange = int32_t(i), folders[i].name = names[i];
  for (int n = 0; n < resourceCount(); n++) {
    const int f = resourceFolder(n);
    if (f < 0 || size_t(f) >= folders.size()) continue;
    std::vector<_farrange>& files = folders[size_t(f)].files;
    files.push_back({int32_t(files.size()), int32_t(n), resourcePath(n)});
  }
}

void _arrangelist::loadList() {
  Crumb trap("loadList");
  const std::wstring path = appPath(listFile());
  FILE* f = _wfopen(path, L"rb");
  if (!f) {
    init();
    return;
  }
  std::vector<_foldarrange> read;
  const bool ok = readArrangeList(f, read);
  std::fclose(f);
  if (!ok) {
    MessageBoxMy(0, path, L"Can not load " + getFilenameFromPath(path), 0);
    init();
    return;
  }
  const std::vector<std::wstring>& scanned = scannedFolders();
  // Folders gone from disk drop out; the rest close up.
  std::erase_if(read, [&](const _foldarrange& e) { return std::find(scanned.begin(), scanned.end(), e.name) == scanned.end(); });
  closeGaps(read);
  // Files are found again by their relative path, and only in the folder that holds them on disk;
  // entries naming nothing, or a resource named before, drop out.
  std::unordered_map<std::wstring, int> byPath;
  for (int n = resourceCount() - 1; n >= 0; n--) byPath[resourcePath(n)] = n;
  std::vector<uint8_t> named(size_t(resourceCount()), 0);
  for (_foldarrange& folder : read) {
    std::erase_if(folder.files, [&](_farrange& e) {
      const auto it = byPath.find(e.name);
      if (it == byPath.end() || named[size_t(it->second)]) return true;
      const int dir = resourceFolder(it->second);
      if (dir < 0 || size_t(dir) >= scanned.size() || scanned[size_t(dir)] != folder.name) return true;
      e.index = it->second;
      named[size_t(it->second)] = 1;
      return false;
    });
    closeGaps(folder.files);
  }
  folders = std::move(read);
  // New folders show last, at the place of their scan.
  for (size_t k = 0; k < scanned.size(); k++) {
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const _foldarrange& e) { return e.name == scanned[k]; });
    if (known) continue;
    _foldarrange added;
    added.arrange = int32_t(folders.size());
    added.name = scanned[k];
    folders.insert(folders.begin() + std::ptrdiff_t(std::min(k, folders.size())), std::move(added));
  }
  if (!alignToScan()) {
    init();  // a folder named twice: the scan order, once
    return;
  }
  addNewFiles();
}

// Puts folder entry i at the place of scanned folder i. False when the entries and the scan do
// not pair up one to one.
bool _arrangelist::alignToScan() {
  const std::vector<std::wstring>& scanned = scannedFolders();
  if (folders.size() != scanned.size()) return false;
  std::vector<_foldarrange> aligned(scanned.size());
  std::vector<uint8_t> taken(folders.size(), 0);
  for (size_t i = 0; i < scanned.size(); i++) {
    size_t k = 0;
    while (k < folders.size() && (taken[k] || folders[k].name != scanned[i])) k++;
    if (k == folders.size()) return false;
    taken[k] = 1;
    aligned[i] = std::move(folders[k]);
  }
  folders = std::move(aligned);
  return true;
}

// Resources the list does not name yet show last in their folder, in index order.
void _arrangelist::addNewFiles() {
  for (size_t i = 0; i < folders.size(); i++) {
    std::vector<_farrange>& files = folders[i].files;
    for (int n = 0; n < resourceCount(); n++) {
      if (resourceFolder(n) != int(i)) continue;
      const std::wstring& path = resourcePath(n);
      const bool listed = std::any_of(files.begin(), files.end(), [&](const _farrange& e) { return e.name == path; });
      if (!listed) files.push_back({int32_t(files.size()), int32_t(n), path});
    }
  }
}

bool _arrangelist::saveList() const {
  _atomicfile af(appPath(listFile()));
  if (!af.ok() || !writeArrangeList(af.f(), folders)) af.fail();
  return af.commit();
}

bool _arrangelist::proverka() {
  const int count = resourceCount();
  bool consistent = folders.size() == scannedFolders().size();
  size_t entries = 0;
  for (const _foldarrange& folder : folders) entries += folder.files.size();
  consistent = consistent && entries == size_t(count);
  // Every entry names a resource of its own folder under the resource's path; with as many
  // entries as resources and no resource named twice, every resource has its one entry.
  for (size_t f = 0; consistent && f < folders.size(); f++)
    for (const _farrange& e : folders[f].files) {
      if (e.index < 0 || e.index >= count || resourceFolder(e.index) != int(f) || e.name != resourcePath(e.index)) {
        consistent = false;
        break;
      }
    }
  // No resource named twice: with as many entries as resources, each then has its one entry.
  if (consistent) {
    seen_.assign(size_t(count), 0);  // keeps its room between calls
    for (const _foldarrange& folder : folders)
      for (const _farrange& e : folder.files) {
        if (seen_[size_t(e.index)]) consistent = false;
        seen_[size_t(e.index)] = 1;
      }
  }
  if (consistent) return false;
  std::fputs(resetMessage(), stdout);
  std::fflush(stdout);
  init();
  return true;
}

// ---- Queries ----

int _arrangelist::findFoldIdByArrange(int a) const {
  for (size_t i = 0; i < folders.size(); i++)
    if (folders[i].arrange == a) return int(i);
  return kArrangeNotFound;
}

int _arrangelist::findFiles_i_ByArrange(int f, int a) const {
  if (f < 0 || size_t(f) >= folders.size()) return kArrangeNotFound;
  const std::vector<_farrange>& files = folders[size_t(f)].files;
  for (size_t i = 0; i < files.size(); i++)
    if (files[i].arrange == a) return int(i);
  return kArrangeNotFound;
}

int _arrangelist::findFiles_id_ByArrange(int f, int a) const {
  const int i = findFiles_i_ByArrange(f, a);
  return i == kArrangeNotFound ? kArrangeNotFound : folders[size_t(f)].files[size_t(i)].index;
}

int _arrangelist::arrangeOf(int n) const {
  if (!validResource(n)) return kArrangeNotFound;
  const int f = resourceFolder(n);
  if (f < 0 || size_t(f) >= folders.size()) return kArrangeNotFound;
  for (const _farrange& e : folders[size_t(f)].files)
    if (e.index == n) return e.arrange;
  return kArrangeNotFound;
}

void _arrangelist::changePathstring(int n) {
  if (!validResource(n)) return;
  for (_foldarrange& folder : folders)
    for (_farrange& e : folder.files)
      if (e.index == n) {
        e.name = resourcePath(n);
        return;
      }
}

bool _arrangelist::validResource(int n) const { return n >= 0 && n < resourceCount(); }

// ---- Moves and renames ----

bool _arrangelist::moveFolder(int from, int to) {
  if (from < 0 || to < 0 || size_t(from) >= folders.size() || size_t(to) >= folders.size()) return false;
  renumberForMove(folders, folders[size_t(from)], folders[size_t(to)].arrange);
  redrawLibrary();
  saveList();
  return true;
}

// rename() where it can, else a copy through a temporary file; the source goes only once the copy
// is complete, and a source that cannot be deleted takes the copy back.
bool _arrangelist::moveFile(const std::wstring& from, const std::wstring& to) const {
  if (FileExistsWchar(to)) return false;
  if (myRenameFile(from, to)) return true;
  if (!myCopyFile(from, to)) return false;
  if (myDeleteFile(from)) return true;
  myDeleteFile(to);
  MessageBoxMy(0, from, L"Error write file", 0);
  return false;
}

bool _arrangelist::moveResource(int a, int b, bool onEmptyFolder, bool after) {
  Crumb trap("moveResource");
  if (!validResource(a)) return false;
  const int from = resourceFolder(a);
  const int target = onEmptyFolder ? b : (validResource(b) ? resourceFolder(b) : -1);
  if (from < 0 || size_t(from) >= folders.size() || target < 0 || size_t(target) >= folders.size()) return false;
  std::vector<_farrange>& oldFiles = folders[size_t(from)].files;
  auto entryOf = [](std::vector<_farrange>& files, const std::wstring& path) {
    return std::find_if(files.begin(), files.end(), [&](const _farrange& e) { return e.name == path; });
  };
  const auto moving = entryOf(oldFiles, resourcePath(a));
  if (moving == oldFiles.end()) return false;

  if (target == from) {
    if (onEmptyFolder) return false;
    const auto onto = entryOf(oldFiles, resourcePath(b));
    if (onto == oldFiles.end()) return false;
    renumberForMove(oldFiles, *moving, onto->arrange);
    saveList();
    return true;
  }

  // Into another folder: the file first, so that a failure leaves everything as it was.
  std::vector<_farrange>& newFiles = folders[size_t(target)].files;
  int32_t p = 0;
  if (!onEmptyFolder || !newFiles.empty()) {
    const auto onto = onEmptyFolder ? newFiles.end() : entryOf(newFiles, resourcePath(b));
    p = onto == newFiles.end() ? int32_t(newFiles.size()) : onto->arrange + (after ? 1 : 0);
  }
  const std::wstring oldPath = resourcePath(a);
  const std::wstring dir = appPath(diskFolder()) + folders[size_t(target)].name + L"/";
  const std::wstring file = fileNameOf(oldPath);
  std::wstring newName = file;
  for (int k = 1; FileExistsWchar(dir + newName); k++)
    newName = deleteExtensionFromPath(file) + L" (" + std::to_wstring(k) + L")" + getExtensionFromPath(file);
  if (!moveFile(appPath(diskFolder()) + oldPath, dir + newName)) return false;

  const std::wstring newPath = folders[size_t(target)].name + L"/" + newName;
  for (_farrange& e : newFiles)
    if (e.arrange >= p) e.arrange++;
  const int32_t oldNumber = moving->arrange;
  oldFiles.erase(moving);
  for (_farrange& e : oldFiles)
    if (e.arrange > oldNumber) e.arrange--;
  newFiles.push_back({p, int32_t(a), newPath});
  placeResource(a, target, newPath);
  repointBrushes(oldPath, newPath);
  afterMove(target);
  saveList();
  return true;
}

bool _arrangelist::renameResource(int n, const std::wstring& name) {
  Crumb trap("renameResource");
  if (!validResource(n) || !isValidFileName(name)) return false;
  const int f = resourceFolder(n);
  if (f < 0 || size_t(f) >= folders.size()) return false;
  const std::wstring newPath = folders[size_t(f)].name + L"/" + name + L".png";
  const std::vector<_farrange>& files = folders[size_t(f)].files;
  if (std::any_of(files.begin(), files.end(), [&](const _farrange& e) { return e.name == newPath; })) return false;
  const std::wstring oldPath = resourcePath(n);
  if (!moveFile(appPath(diskFolder()) + oldPath, appPath(diskFolder()) + newPath)) return false;
  placeResource(n, f, newPath);
  changePathstring(n);
  redrawLibrary();
  repointBrushes(oldPath, newPath);
  markBrushesUsing(n);
  saveBrushes();
  return true;
}

// ---- The two twins ----

namespace {

// Every own list of a brush (its settings, and each preset's) where `from` becomes `to`; true
// when one slot changed.
template <class OwnList>
bool repointSlots(_brush& b, OwnList _brushsettings::*list, const std::wstring& from, const std::wstring& to) {
  bool changed = false;
  auto repoint = [&](_brushsettings& s) {
    for (std::wstring& slot : (s.*list).names)
      if (slot == from) slot = to, changed = true;
  };
  repoint(b);
  for (_brushsettings& p : b.presets) repoint(p);
  for (_brushsettings& p : b.partnerPresets) repoint(p);
  return changed;
}

void markLibraryDirty(int window) {
  if (wnd) wnd[window].redraw = 1;
}

}  // namespace

int _arrlist::resourceCount() const { return std::min(numberOfTextures, int(texturef.size())); }
const std::wstring& _arrlist::resourcePath(int n) const { return texturef[size_t(n)].relativePath; }
int _arrlist::resourceFolder(int n) const { return texturef[size_t(n)].folderIndex; }
void _arrlist::placeResource(int n, int folder, const std::wstring& relativePath) {
  _texture& t = texturef[size_t(n)];
  t.folderIndex = int32_t(folder);
  t.relativePath = relativePath;
  t.fullPath = appPath(diskFolder()) + relativePath;
  t.name = deleteExtensionFromPath(fileNameOf(relativePath));
}
const std::vector<std::wstring>& _arrlist::scannedFolders() const { return texFolderNames; }
void _arrlist::repointBrushes(const std::wstring& from, const std::wstring& to) {
  for (size_t i = 0; i < brushf.size(); i++)
    if (repointSlots(brushf[i], &_brushsettings::ownTextures, from, to)) brushf[i].changed = true;
  // pending: canvas presets whose background texture is `from` take `to`, and the preset list is saved
}
void _arrlist::markBrushesUsing(int n) {
  for (size_t i = 0; i < brushf.size(); i++)
    if (brushf[i].textureIndex == n) brushf[i].changed = true;
}
void _arrlist::afterMove(int) {
  redrawLibrary();  // the list's entries take their folders from the textures at its next layout
}
void _arrlist::redrawLibrary() { markLibraryDirty(WND_TEXTURES); }

int _arrlist_brforms::resourceCount() const { return std::min(numberOfBrforms, int(brformf.size())); }
const std::wstring& _arrlist_brforms::resourcePath(int n) const { return brformf[size_t(n)].relativePath; }
int _arrlist_brforms::resourceFolder(int n) const { return brformf[size_t(n)].folderIndex; }
void _arrlist_brforms::placeResource(int n, int folder, const std::wstring& relativePath) {
  _brform& b = brformf[size_t(n)];
  b.folderIndex = int32_t(folder);
  b.relativePath = relativePath;
  b.fullPath = appPath(diskFolder()) + relativePath;
  b.name = deleteExtensionFromPath(fileNameOf(relativePath));
}
const std::vector<std::wstring>& _arrlist_brforms::scannedFolders() const { return brformFolderNames; }
void _arrlist_brforms::repointBrushes(const std::wstring& from, const std::wstring& to) {
  for (size_t i = 0; i < brushf.size(); i++)
    if (repointSlots(brushf[i], &_brushsettings::ownForms, from, to)) brushf[i].changed = true;
}
void _arrlist_brforms::markBrushesUsing(int n) {
  for (size_t i = 0; i < brushf.size(); i++)
    if (brushf[i].formIndex == n) brushf[i].changed = true;
}
void _arrlist_brforms::afterMove(int folder) {
  if (irf) irf->cursheetgroup = folder;  // the folder the form went into becomes the current one
  redrawLibrary();  // the list's entries take their folders from the forms at its next layout
}
void _arrlist_brforms::redrawLibrary() { markLibraryDirty(WND_BRFORMS); }
