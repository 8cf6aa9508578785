// The reset of a factory category and the full reload of the library and its resources
// (declared in _brushcontainer.h).
#include <algorithm>
#include <string>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "library/_arrlist.h"
#include "library/_brcontainer-internal.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_brgroups.h"
#include "library/_brprev.h"
#include "library/_brushcontainer.h"
#include "library/_groupicon.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "ui/_savefoldernames.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

using namespace brcontainer;

namespace {

std::wstring factoryLibrary() { return getExePath(L"/Defaults/brushes.tsrbrushes"); }

std::wstring currentCategoryFolder() {
  const int c = irf ? irf->curGroup : 0;
  return c >= 0 && size_t(c) < brgroups.categories.size() ? brgroups.categories[size_t(c)].dirName : L"";
}

enum class Factory { kMissing, kHasCategory, kLacksCategory };

// Whether the factory library holds brush files of category folder `folder`.
Factory factoryHasCategory(const std::wstring& folder) {
  FILE* f = _wfopen(factoryLibrary(), L"rb");
  int32_t kind = 0;
  if (!f || !ElementReader(f).header(kind)) {
    if (f) std::fclose(f);
    MessageBoxW(0, factoryLibrary(), L"Can not load default brush file", 0);
    return Factory::kMissing;
  }
  Factory found = Factory::kLacksCategory;
  ElementReader r(f);
  Element e;
  while (found == Factory::kLacksCategory && r.next(e) == ElementReader::kElement) {
    if (e.type == kElementDat && brushElementPathFits(e.type, e.path) && splitPath(e.path)[0] == folder)
      found = Factory::kHasCategory;
    else if (!r.copy(e.size, nullptr)) break;
  }
  std::fclose(f);
  return found;
}

// The factory category's files into staging (a folder under "Brush/Settings/"), the factory
// resources in place. False when the factory file is damaged or a file could not be written.
bool unpackFactoryCategory(const std::wstring& folder, const std::wstring& staging) {
  FILE* f = _wfopen(factoryLibrary(), L"rb");
  int32_t kind = 0;
  if (!f || !ElementReader(f).header(kind)) {
    if (f) std::fclose(f);
    MessageBoxW(0, factoryLibrary(), L"Can not load default brush file", 0);
    return false;
  }
  const std::wstring brushRoot = appPath(L"Brush/");
  ElementReader r(f);
  Element e;
  ElementReader::Next next;
  bool ok = true;
  while (ok && (next = r.next(e)) == ElementReader::kElement) {
    const bool fits = brushElementPathFits(e.type, e.path);
    const bool resource = fits && e.type >= kElementForm && e.type <= kElementPack;
    const std::vector<std::wstring> parts = splitPath(e.path);
    const bool ours = fits && isBrushFileType(e.type) && e.type != kElementPartnerLast && parts[0] == folder;
    if (!resource && !ours) {
      ok = r.copy(e.size, nullptr);
      continue;
    }
    std::wstring base = brushRoot + baseFolder(e.type), path = e.path;
    if (ours) {
      base = staging;
      path = e.path.substr(folder.size() + 1);  // "file" or "Dbl/file"
      if (parts.size() == 3) myCreateFolder(staging + L"Dbl");
    } else {
      myCreateFolder(base);
      if (e.type != kElementCategoryIcon) myCreateFolder(base + parts[0]);
    }
    const ElementReader::Written w = r.writeTo(e.size, base + path);
    ok = w == ElementReader::kWritten;
  }
  std::fclose(f);
  return ok && next == ElementReader::kEnd;
}

// Index of the texture with the relative name, -1 when none has it.
int textureByName(const std::wstring& name) {
  for (size_t i = 0; i < texturef.size(); i++)
    if (texturef[i].present && texturef[i].relativePath == name) return int(i);
  return -1;
}

void releaseLibrary() {
  for (_groupicon& g : groupiconf) g.destructor();
  groupiconf.clear();
  for (size_t i = 0; i < brushf.size(); i++) brushf[i].destructor();
  brushf.clear();
  brush = nullptr;
  numberOfBrushes = 0;
  brgroups.clear();
  for (_brform& f : brformf) f.destructor();
  brformf.clear();
  brformFolderNames.clear();
  bfp.packs.clear();
  bfp.folders.clear();
  for (_texture& t : texturef) t.destructor();
  texturef.clear();
  texFolderNames.clear();
  brprev.destructor();
  // Indices into the old list mean nothing now.
  brtool.brbundle_reset();
  brtool.selFolder = brtool.selSeparator = brtool.dragBrush = -1;
  brtool.undoBrush = -1;
}

}  // namespace

bool findCategoryInDefaultBrushes() { return factoryHasCategory(currentCategoryFolder()) == Factory::kHasCategory; }

void resetBrushesCategory() {
  Crumb trap("resetBrushesCategory");
  const std::wstring folder = currentCategoryFolder();
  const Factory factory = folder.empty() ? Factory::kLacksCategory : factoryHasCategory(folder);
  if (factory == Factory::kMissing) return;
  if (factory == Factory::kLacksCategory) {
    MessageBoxW(0, L"Current category is not default. Can not be reset!", L"Warning", 0);
    return;
  }
  if (irf) irf->saveWorkSpace();
  // The factory files go into a staging folder that replaces the category only once all of them
  // were written; a damaged factory file leaves the category as it was.
  const std::wstring settings = appPath(L"Brush/Settings/");
  const std::wstring target = settings + folder, staging = settings + L".reset-" + folder,
                     old = settings + L".replaced-" + folder;
  for (const std::wstring& left : {staging, old})
    if (isDirectoryExists(left)) DeleteFolderFULL(left);
  if (!myCreateFolder(staging) || !unpackFactoryCategory(folder, staging + L"/")) {
    if (isDirectoryExists(staging)) DeleteFolderFULL(staging);
    MessageBoxW(0, target, L"Can not delete folder", 0);
    return;
  }
  if (!myRenameFile(target, old)) {
    DeleteFolderFULL(staging);
    MessageBoxW(0, target, L"Can not delete folder", 0);
    return;
  }
  if (!myRenameFile(staging, target)) {
    myRenameFile(old, target);
    DeleteFolderFULL(staging);
    MessageBoxW(0, target, L"Can not delete folder", 0);
    return;
  }
  DeleteFolderFULL(old);
  reloadAllbr();
}

void reloadAllbr() {
  Crumb trap("reloadAllbr");
  // The loader reads the lists about to be released: it stops first.
  mthr.bgloader.killLoadFunc();
  // The user's orders are written before the scans read them back.
  texarr.saveList();
  brformsarr.saveList();
  saveFolderNames.rememberBrformsFolds();
  saveFolderNames.rememberTexturesFolds();
  if (irf && wnd) irf->trans.reloadBrushesPush();
  const bool paper = doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].doctex.on;
  const std::wstring paperName = paper ? doc[cd].doctex.texturePath : L"";
  const int keepArrange = brushCategoryArrange(irf ? irf->curGroup : 0);
  const int n = std::min(numberOfBrushes, int(brushf.size()));
  const int32_t keepWri = currentBrush >= 0 && currentBrush < n ? brushf[size_t(currentBrush)].wri : 0;
  const bool hadCurrent = currentBrush >= 0 && currentBrush < n;

  releaseLibrary();
  // pending: the background loader's enable flag is set here once it loads the images itself
  prepareGroupicons();
  prepareBrforms();
  if (irf) shad.createBrformsTextures(true);
  prepareBfpacks();
  prepareTextures();
  prepareBrprev();
  // The library lists take the new scans; their folders get back the states remembered above.
  if (_sheet* s = sheetOf(WND_TEXTURES, 0)) s->initForTextures();
  if (_sheet* s = sheetOf(WND_BRFORMS, 0)) s->initForBrforms(false);
  // pending: the brush-icon window rebuilds its item list after its scan

  currentBrush = 0;
  brushf.resize(10);
  for (size_t i = 0; i < brushf.size(); i++) brushf[i].init();
  brush = &brushf[0];
  loadBrushes();
  const int loaded = std::min(numberOfBrushes, int(brushf.size()));
  int keep = 0;
  for (int i = 0; hadCurrent && i < loaded; i++)
    if (brushf[size_t(i)].wri == keepWri && brushf[size_t(i)].category >= 0) {
      keep = i;
      break;
    }
  currentBrush = keep;
  brush = &brushf[size_t(keep)];
  mthr.bgloader.Start();
  if (irf) irf->brushChange(keep);

  if (irf) {
    const int c = brgroups.findIdByArrange(keepArrange);
    irf->curGroup = c >= 0 ? c : 0;
  }
  if (wnd) wnd[WND_BRUSHES].redraw = wnd[WND_BRUSH].redraw = 1;
  if (irf && wnd) irf->trans.reloadBrushesPop();
  recbru.reset();
  if (paper) {
    const int t = textureByName(paperName);
    doc[cd].doctex.textureIndex = std::max(t, 0);
    if (t < 0 && !texturef.empty()) doc[cd].doctex.texturePath = texturef[0].relativePath;
    // pending: the paper texture is rebuilt for the document (_doctex::makeData)
  }
}
