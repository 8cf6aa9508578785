// The brush library on disk: one folder per category under "Brush/Settings/", one group of files
// per entry, loaded whole at start-up and written back entry by entry when changed.
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"
#include "ui/_sheet.h"
#include "windows/_wndids.h"
#include "windows/_commands.h"

namespace {

constexpr size_t kMaxCategories = 1000;

struct LibraryEntry {
  int category;
  std::wstring relativePath;  // category folder, "/", file stem
};

std::vector<std::wstring> categoryFolders() {
  std::vector<std::wstring> cats = createFolderList(appPath(L"Brush/Settings/*"));
  if (cats.size() > kMaxCategories) cats.resize(kMaxCategories);
  return cats;
}

// Every entry file of every category, categories in folder order, files in name order.
std::vector<LibraryEntry> libraryEntries(const std::vector<std::wstring>& cats) {
  std::vector<LibraryEntry> out;
  for (size_t k = 0; k < cats.size(); k++)
    for (const std::wstring& f : createFileList(appPath(L"Brush/Settings/" + cats[k] + L"/*.dat")))
      out.push_back({int(k), cats[k] + L"/" + deleteExtensionFromPath(f)});
  return out;
}

// Fills slot j from the entry's files; a file that cannot be read leaves the factory values.
void initAndLoadBrush(int category, size_t j, const std::wstring& rel) {
  _brush& b = brushf[j];
  b.init();
  b.ownIndex = int32_t(j);
  b.relativePath = rel;
  const std::wstring dat = b.brushFilePath(L".dat");
  if (!dat.empty()) {
    b.loadBrush(dat);
    b.initTextures();
    b.loadBrushCtrl(b.brushFilePath(L".cdat"));
    b.fullPath = deleteExtensionFromPath(dat);
  }
  // pending: the stroke and fall-off previews (".pdat", ".idat") are read from fullPath, here
  // or by the background loader.
  b.category = category;
  b.getWri();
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
    for (int f = 0; f < n; f++) {
      const _brush& o = brushf[size_t(f)];
      if (o.category == b.category && o.arrangeIndex == b.folderLinkPos) {
        if (o.isFolder && o.displayName == b.folderLinkName) b.folderIndex = f;
        break;
      }
    }
  }
}

}  // namespace

void loadBrushes() {
  Crumb trap("loadBrushes");
  const std::vector<std::wstring> cats = categoryFolders();
  const std::vector<LibraryEntry> entries = libraryEntries(cats);
  if (entries.size() < 3 || cats.empty()) {
    // pending: installs the factory library (the first-run brush import) and loads it; until
    // then the built-in brush stays the library.
    return;
  }
  const int n = int(entries.size());
  brushf.resize(brushf.size() + entries.size());
  for (size_t j = 0; j < entries.size(); j++) initAndLoadBrush(entries[j].category, j, entries[j].relativePath);
  numberOfBrushes = n;
  currentBrush = 0;
  brush = &brushf[0];
  relinkFolders(n);
  // Every plain brush gets its factory copy the first time it is loaded.
  for (int j = 0; j < n; j++) {
    _brush& b = brushf[size_t(j)];
    if (b.isFolder || b.isSeparator) continue;
    const std::wstring factory = b.brushFilePath(L".dat", true);
    if (!factory.empty() && !FileExistsWchar(factory)) b.SaveDefaultBrush();
  }
  correctBrushesArrange();
  if (_sheet* list = sheetOf(WND_BRUSHES, 0)) list->initForBrushes();
  // pending: double-brush partners re-created from their "Dbl" files, broken folder links
  // dropped.
}

std::wstring brushCategoryName(int category) {
  const std::vector<std::wstring> cats = categoryFolders();
  return category >= 0 && size_t(category) < cats.size() ? cats[size_t(category)] : L"";
}

int brushCategoryArrange(int category) {
  return category;  // pending: categories keep their own tab order; until then the folder order
}

int _brushtool::howMuchBrushesInFolder(int n) const {
  if (!brushf.validIndex(n)) return 0;
  int count = 0;
  for (int i = 0; i < numberOfBrushes && size_t(i) < brushf.size(); i++)
    count += brushf[size_t(i)].category == brushf[size_t(n)].category && brushf[size_t(i)].folderIndex == n;
  return count;
}

void _brushtool::saveSingleBrushSoft(int n) {
  if (!brushf.validIndex(n)) return;
  _brush& b = brushf[size_t(n)];
  const std::wstring dat = b.brushFilePath(L".dat");
  if (!dat.empty()) b.saveBrush(dat);  // a failed write is reported by the writer
}

void saveBrushes() {
  Crumb trap("saveBrushes");
  // pending: the categories' icon files, the separators between the tabs, the entries' two
  // previews (".pdat", ".idat") and the double-brush partners.
  for (int i = 0; i < numberOfBrushes && size_t(i) < brushf.size(); i++) {
    _brush& b = brushf[size_t(i)];
    if (b.category == -1 || b.mainIndex != -1 || !b.changed) continue;
    const std::wstring dat = b.brushFilePath(L".dat");
    if (dat.empty()) continue;
    // a failed write is reported by the writer and leaves the entry marked for the next save
    if (b.saveBrush(dat) && b.saveBrushCtrl(b.brushFilePath(L".cdat"))) b.changed = false;
  }
}
