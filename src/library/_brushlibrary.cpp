// The brush library on disk: one folder per category under "Brush/Settings/", one group of files
// per entry, loaded whole at start-up and written back entry by entry when changed.
#include <algorithm>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "library/_brgroups.h"
#include "library/_brushcontainer.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_collib.h"
#include "windows/_commands.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

constexpr size_t kMaxCategories = 1000;
constexpr size_t kMinLibraryEntries = 3;  // fewer, and the factory library is installed
const std::wstring kSettings = L"Brush/Settings/";

int entryCount() { return std::min(numberOfBrushes, int(brushf.size())); }

struct LibraryEntry {
  int category;
  std::wstring relativePath;  // category folder, "/", file stem
};

std::vector<std::wstring> categoryFolders() {
  std::vector<std::wstring> cats = createFolderList(appPath(kSettings + L"*"));
  if (cats.size() > kMaxCategories) cats.resize(kMaxCategories);
  return cats;
}

// The category table from the folders: names, tab places and icons from each "ico.dtt", then the
// separators between tabs.
void readCategories(const std::vector<std::wstring>& cats) {
  brgroups.categories.assign(cats.size(), _brushgroup());
  brgroups.remakeGroupsBtns();
  for (size_t k = 0; k < cats.size(); k++) {
    brgroups.categories[k].dirName = cats[k];
    brgroups.loadIconsForBrushgroups(int(k), appPath(kSettings + cats[k] + L"/"));
  }
  brgroups.loadBrushGroupsSeparators();
  brgroups.correctArrange();
}

// Every entry file of every category, categories in folder order, files in name order.
std::vector<LibraryEntry> libraryEntries(const std::vector<std::wstring>& cats) {
  std::vector<LibraryEntry> out;
  for (size_t k = 0; k < cats.size(); k++)
    for (const std::wstring& f : createFileList(appPath(kSettings + cats[k] + L"/*.dat")))
      out.push_back({int(k), cats[k] + L"/" + deleteExtensionFromPath(f)});
  return out;
}

// A new category folder, its random name redrawn until one is free; "" when none could be made.
std::wstring makeCategoryFolder() {
  myCreateFolder(appPath(L"Brush"));
  myCreateFolder(appPath(kSettings));
  for (int attempt = 0; attempt < 100; attempt++) {
    const std::wstring name = createRandomName(L"", appPath(kSettings));
    if (myCreateFolder(appPath(kSettings + name))) return name;
  }
  MessageBoxMy(0, appPath(kSettings), L"Can not create folder at:", 0);
  return L"";
}

// The last resort of an empty library: one brush of factory values in the first category, or in
// a new one.
bool installStarterBrush(const std::vector<std::wstring>& cats) {
  const std::wstring cat = cats.empty() ? makeCategoryFolder() : cats[0];
  if (cat.empty()) return false;
  _brush b;
  b.init();
  b.category = 0;
  b.relativePath = cat + L"/" + deleteExtensionFromPath(createRandomName(L".dat", appPath(kSettings + cat)));
  return b.saveBrush(b.brushFilePath(L".dat")) && b.saveBrushCtrl(b.brushFilePath(L".cdat"));
}

// Members find their folder entry again by its id, or by its place and name.
void relinkFolders(int n) {
  for (int i = 0; i < n; i++) {
    _brush& b = brushf[size_t(i)];
    b.folderIndex = -1;
    if (b.isFolder || b.folderLinkId == -1) continue;
    for (int f = 0; f < n && b.folderIndex < 0; f++)
      if (brushf[size_t(f)].wri == b.folderLinkId && brushf[size_t(f)].category == b.category) b.folderIndex = f;
    if (b.folderIndex >= 0 || b.folderLinkPos == -1) continue;
    const int o = _brushtool::findEntryByArrange(b.folderLinkPos, b.category);
    if (o >= 0 && brushf[size_t(o)].isFolder && brushf[size_t(o)].displayName == b.folderLinkName) b.folderIndex = o;
  }
}

// The first write failure of one save, reported once when the save ends.
class FirstFailure {
 public:
  FirstFailure() : wasQuiet_(brtool.quietWrites) { brtool.quietWrites = true; }
  ~FirstFailure() { brtool.quietWrites = wasQuiet_; }
  FirstFailure(const FirstFailure&) = delete;
  FirstFailure& operator=(const FirstFailure&) = delete;
  bool clean() const { return path_.empty(); }
  void note(const std::wstring& path) {
    if (path_.empty()) path_ = path.empty() ? L"?" : path;
  }
  // Shows the failure unless something of this save was reported already.
  void report(bool alreadyReported) {
    brtool.quietWrites = wasQuiet_;
    if (!path_.empty() && !alreadyReported) MessageBoxW(0, L"Error write " + path_, L"error", 0);
  }

 private:
  bool wasQuiet_;
  std::wstring path_;
};

// Every plain brush has a factory copy to be reset to; a missing one is made from the brush.
void writeMissingFactoryCopies(int n) {
  FirstFailure failed;
  for (int j = 0; j < n; j++) {
    _brush& b = brushf[size_t(j)];
    if (b.isFolder || b.isSeparator || b.mainIndex != -1) continue;
    const std::wstring factory = b.brushFilePath(L".dat", true);
    if (!factory.empty() && !FileExistsWchar(factory) && !b.SaveDefaultBrush()) failed.note(factory);
  }
  failed.report(false);
}

// The entry's ".dat" and, unless only its place is saved, its ".cdat"; false when one failed.
bool writeEntry(_brush& b, bool datOnly, FirstFailure* failed) {
  const std::wstring dat = b.brushFilePath(L".dat");
  bool ok = !dat.empty() && b.saveBrush(dat);
  if (ok && !datOnly) ok = b.saveBrushCtrl(b.brushFilePath(L".cdat"));
  // pending: the stroke and fall-off previews (".pdat", ".idat") are written beside them
  if (!ok && failed) failed->note(dat);
  return ok;
}

void dirtyPanel() {
  if (wnd) wnd[WND_BRUSHES].redraw = 1;
}

}  // namespace

void _brushtool::initAndLoadBrush(int category, int slot, const std::wstring& rel) {
  if (!brushf.validIndex(slot)) return;
  _brush& b = brushf[size_t(slot)];
  b.ownIndex = slot;
  b.relativePath = rel;
  b.init();
  const std::wstring dat = b.brushFilePath(L".dat");
  if (!dat.empty()) {
    b.loadBrush(dat);
    b.initTextures();
    b.loadBrushCtrl(b.brushFilePath(L".cdat"));
    b.fullPath = deleteExtensionFromPath(dat);
  }
  // pending: the stroke and fall-off previews (".pdat", ".idat") are read from fullPath, here or
  // by the background loader.
  b.category = category;
  b.getWri();
}

void loadBrushes() {
  Crumb trap("loadBrushes");
  std::vector<std::wstring> cats;
  std::vector<LibraryEntry> entries;
  // One reinstall at most, then what exists is loaded; an empty library gets one factory brush.
  bool reinstalled = false, starter = false;
  for (;;) {
    cats = categoryFolders();
    readCategories(cats);
    entries = libraryEntries(cats);
    if (entries.size() >= kMinLibraryEntries && !cats.empty()) break;
    if (!reinstalled) {
      reinstalled = true;
      importBrushes(kImportFirstRun, 6);  // the factory brushes, then the library is read again
      continue;
    }
    if (entries.empty() && !starter && (starter = true) && installStarterBrush(cats)) continue;
    break;
  }
  if (entries.empty()) return;  // nothing could be made: the built-in brush stays
  const int n = int(entries.size());
  brushf.resize(brushf.size() + entries.size());
  numberOfBrushes = n;
  currentBrush = 0;
  brush = &brushf[0];
  recbru.reset();  // the indices it holds now name other brushes
  for (int j = 0; j < n; j++) brtool.initAndLoadBrush(entries[size_t(j)].category, j, entries[size_t(j)].relativePath);
  relinkFolders(n);
  // pending: _dblbrush::onLoadBrushes re-creates the double-brush partners from their "Dbl/" files
  // Until then no partner exists: a brush stored with its double brush on starts with it off, so
  // that nothing it does reaches another brush through a link to nowhere.
  for (int j = 0; j < n; j++) {
    _brush& b = brushf[size_t(j)];
    if (b.partnerOf < 0) b.doubleBrushOn = false;
    if (b.partnerIndex < 0 || b.partnerIndex >= n) b.partnerIndex = 0;
  }
  writeMissingFactoryCopies(n);
  correctBrushesArrange();
  brtool.checkWrongFolders();
  if (irf) irf->curGroup = std::clamp(irf->curGroup, 0, std::max(0, brgroups.count - 1));
  if (_sheet* list = sheetOf(WND_BRUSHES, 0)) list->initForBrushes();
  dirtyPanel();
}

void _brushtool::checkWrongFolders() {
  const int n = entryCount();
  for (int i = 0; i < n; i++) {
    _brush& b = brushf[size_t(i)];
    const int f = b.folderIndex;
    if (f == -1) continue;
    bool wrong = f < 0 || f >= n || !brushf[size_t(f)].isFolder || brushf[size_t(f)].category != b.category;
    if (!wrong) {
      const int above = findEntryByArrange(b.arrangeIndex - 1, b.category);
      wrong = above >= 0 && above != f && brushf[size_t(above)].folderIndex != f;
    }
    if (wrong) b.folderIndex = -1;
  }
}

bool saveSingleBrush(int i) {
  if (!brushf.validIndex(i)) return false;
  _brush& b = brushf[size_t(i)];
  if (b.category == -1 || b.mainIndex != -1 || !b.changed) return true;
  Crumb trap("saveSingleBrush");
  const bool plain = !b.isFolder && !b.isSeparator;
  const bool ok = writeEntry(b, brtool.softSave || !plain, nullptr);
  // a folder or separator keeps its flag for the next library-wide save
  if (ok && !brtool.softSave && plain) b.changed = false;
  // pending: a changed double-brush partner is written into "Dbl/" (_dblbrush::saveDoubleBrush)
  return ok;
}

bool _brushtool::saveSingleBrushSoft(int n) {
  if (!brushf.validIndex(n)) return false;
  _brush& b = brushf[size_t(n)];
  const bool wasChanged = b.changed, wasSoft = softSave;
  b.changed = true;
  softSave = true;
  const bool ok = saveSingleBrush(n);
  softSave = wasSoft;
  b.changed = wasChanged;
  return ok;
}

bool saveBrushes() {
  Crumb trap("saveBrushes");
  // The icons and separators report their own failure; after one, the rest of the save is quiet.
  bool reported = !brgroups.saveIconsForBrushgroups();
  reported = !brgroups.saveBrushGroupsSeparators(!reported) || reported;
  FirstFailure failed;
  for (int i = 0; i < entryCount(); i++) {
    _brush& b = brushf[size_t(i)];
    if (b.category == -1 || b.mainIndex != -1 || !b.changed) continue;
    if (writeEntry(b, false, &failed)) b.changed = false;
  }
  // pending: the changed double-brush partners are written into "Dbl/" (_dblbrush::saveDoubleBrush)
  failed.report(reported);
  return !reported && failed.clean();
}

int createNewBrushCategory() {
  Crumb trap("createNewBrushCategory");
  const std::wstring name = makeCategoryFolder();
  if (name.empty()) return -1;
  const int n = int(brgroups.categories.size());
  _brushgroup g;
  g.dirName = name;
  g.arrange = n;
  brgroups.categories.push_back(g);
  if (irf) irf->curGroup = n;
  brgroups.remakeGroupsBtns();
  return n;
}

std::wstring brushCategoryName(int category) {
  return category >= 0 && size_t(category) < brgroups.categories.size() ? brgroups.categories[size_t(category)].dirName
                                                                          : L"";
}

int brushCategoryArrange(int category) {
  return category >= 0 && size_t(category) < brgroups.categories.size() ? brgroups.categories[size_t(category)].arrange
                                                                          : -1;
}

int _brushtool::howMuchBrushesInFolder(int n) const {
  if (!brushf.validIndex(n)) return 0;
  int count = 0;
  for (int i = 0; i < entryCount(); i++)
    count += brushf[size_t(i)].category == brushf[size_t(n)].category && brushf[size_t(i)].folderIndex == n;
  return count;
}
