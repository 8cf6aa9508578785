// Brush icons (declared in _brprev.h).
#include "library/_brprev.h"

#include "brush/_brush.h"
#include "files/_tsd-internal.h"
#include "library/_brform.h"
#include "library/_brushcontainer.h"
#include "library/_iconimage.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

std::wstring iconRoot() { return appPath(L"Brush/Brprevs/"); }

// Brushes showing icon n, at most this many named when asking before its deletion.
constexpr int kNamedBrushes = 11;

void redraw(int window) {
  if (wnd) wnd[window].redraw = 1;
}

}  // namespace

int32_t _brprev::getWri(int n) const {
  return n >= 0 && n < count && size_t(n) < icons.size() ? icons[size_t(n)].wri : 0;
}

int _brprev::findIdByWri(int32_t id) const {
  for (int i = 0; i < count && size_t(i) < icons.size(); i++)
    if (icons[size_t(i)].wri == id) return i;
  return 0;
}

void _brprev::loadTexture(const std::wstring& fullPath, int n) {
  if (n < 0 || size_t(n) >= icons.size()) return;
  _brprevbuf& icon = icons[size_t(n)];
  deleteIconTexture(icon.texture);
  _iconimage image;
  if (!image.load(fullPath)) {
    MessageBoxW(0, L"cannot load icon", L"Application", 0);
    return;
  }
  icon.frame = image.frameFlag();
  icon.texture = image.upload();
}

int _brprev::importNewPrev(int folder) {
  const std::wstring path = myOpenDialog(L"png");
  return path.empty() ? -1 : importPrevFromFile(path, folder);
}

int _brprev::importPrevFromFile(const std::wstring& path, int folder) {
  if (folder < 0 || folder >= int(folderNames.size())) return -1;
  _iconimage image;
  if (!image.load(path)) {
    MessageBoxW(0, L"Error reading this file", L"Application", 0);
    return -1;
  }
  if (const wchar_t* error = brushIconSizeError(image.width, image.height)) {
    MessageBoxW(0, error, L"Application", 0);
    return -1;
  }
  const std::wstring dir = iconRoot() + folderNames[size_t(folder)] + L"/";
  const std::wstring file = createRandomName(L".png", dir);
  std::vector<uint8_t> png;
  if (!tsdEncodePng(image.width, image.height, image.channels, image.filePixels().data(), png) ||
      !writeWholeFile(dir + file, png.data(), png.size())) {
    MessageBoxMy(0, dir + file, L"Error write file", 0);
    return -1;
  }
  // The hidden blank record of an empty collection gives way to the first icon.
  icons.resize(size_t(count));
  _brprevbuf& icon = icons.emplace_back();
  icon.path = folderNames[size_t(folder)] + L"/" + file;
  icon.wri = imageWriFromPath(icon.path);
  icon.folderIndex = folder;
  icon.present = 1;
  icon.frame = image.frameFlag();
  icon.texture = image.upload();
  count++;
  // pending: initForBrprevs rebuilds window 19's list once the brush-icon window exists
  redraw(WND_BRPREV);
  return count - 1;
}

int _brprev::deleteCurrentPrev(int n) {
  if (n < 0 || n >= count || size_t(n) >= icons.size() || !icons[size_t(n)].present) return -1;
  std::wstring users;
  int named = 0;
  bool more = false;
  for (size_t i = 0; i < brushf.size(); i++) {
    if (brushf[i].groupIconIndex != n) continue;
    if (named == kNamedBrushes) {
      more = true;
      break;
    }
    users += brushf[i].displayName + L"\n";
    named++;
  }
  if (named > 0) {
    std::wstring text = L"List of brushes using this icon:\n\n" + users + (more ? L"and etc.\n" : L"");
    text += L"\nAre you sure you want to delete this icon?\n";
    if (MessageBoxW(0, text, L"Warning", 4) != 1) return -1;
  }
  _brprevbuf& icon = icons[size_t(n)];
  icon.present = 0;
  deleteIconTexture(icon.texture);
  // pending: the icon's item in window 19's list is cleared once the brush-icon window exists
  myDeleteFile(iconRoot() + icon.path);
  int chosen = n;
  for (int i = 0; i < count; i++)
    if (icons[size_t(i)].present) {
      chosen = i;
      break;
    }
  for (size_t i = 0; i < brushf.size(); i++)
    if (brushf[i].groupIconIndex == n) brushf[i].groupIconIndex = chosen;
  redraw(WND_BRUSHES);
  return chosen;
}

bool _brprev::createFolderForPrevs(const std::wstring& name) {
  if (!isValidFileName(name) || !myCreateFolder(iconRoot() + name)) return false;
  folderNames.push_back(name);
  folderCount = int(folderNames.size());
  // pending: initForBrprevs rebuilds window 19's list once the brush-icon window exists
  redraw(WND_BRPREV);
  return true;
}

bool _brprev::deletePrevsFolder(int folder) {
  if (folderCount <= 1) {
    MessageBoxW(0, L"You can not delete last folder", L"Warning", 0);
    return false;
  }
  if (folder < 0 || folder >= int(folderNames.size())) return false;
  if (MessageBoxW(0, L"Are you sure? All brushes links to this folder icons will be lost", L"Delete folder", 4) != 1)
    return false;
  if (!DeleteFolderFULL(iconRoot() + folderNames[size_t(folder)])) return false;
  // Until the library reloads, the folder's icons stay in their places, hidden.
  for (int i = 0; i < count && size_t(i) < icons.size(); i++)
    if (icons[size_t(i)].folderIndex == folder) icons[size_t(i)].present = 0, deleteIconTexture(icons[size_t(i)].texture);
  saveBrushes();
  reloadAllbr();
  // pending: the brush-icon window's choice goes back to icon 0 once that window keeps one
  redraw(WND_BRPREV);
  return true;
}

void _brprev::destructor() {
  for (_brprevbuf& icon : icons) deleteIconTexture(icon.texture);
  icons.clear();
  folderNames.clear();
  count = folderCount = 0;
}
