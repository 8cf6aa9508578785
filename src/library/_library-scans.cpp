// The resource scans at start-up and at every full reload (declared in _library.h).
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "library/_arrlist.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_brprev.h"
#include "library/_brushcontainer.h"
#include "library/_groupicon.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"

namespace {

// The factory files of one kind (the kinds are the import's filters 1 to 4).
void reinstallFromFactory(int kind) { importBrushes(kImportFirstRun, kind); }

// More folders than the library windows are laid out for: said once, and all of them are used.
constexpr size_t kFolderWarnCount = 100;

std::wstring collectionPath(const wchar_t* collection) { return appPath(collection); }

// The subfolders of a collection folder in byte order, dot names skipped.
std::vector<std::wstring> listCollectionFolders(const wchar_t* collection) {
  std::vector<std::wstring> names = createFolderList(collectionPath(collection) + L"*");
  if (names.size() > kFolderWarnCount) MessageBoxMy(0, L"Error 100", L"Error", 0);
  return names;
}

// Form and texture images are read now only while no background loader completes them.
bool scanReadsImages() { return mthr.bgloader.enabled.load() == 0; }

// Forms and textures: one record per ".png" file, folder by folder.
template <class Record>
void scanImageFolders(const wchar_t* collection, std::vector<std::wstring>& folders, std::vector<Record>& records) {
  folders = listCollectionFolders(collection);
  const bool readImages = scanReadsImages();
  for (size_t f = 0; f < folders.size(); f++) {
    const std::wstring dir = collectionPath(collection) + folders[f] + L"/";
    for (const std::wstring& file : createFileList(dir + L"*.png")) {
      Record& r = records.emplace_back();
      r.relativePath = folders[f] + L"/" + file;
      r.fullPath = dir + file;
      r.folderIndex = int32_t(f);
      r.getWri();
      r.present = 1;
      r.name = deleteExtensionFromPath(file);
      if (readImages) r.loadData(r.fullPath);
    }
  }
}

// Scans; an empty collection is reinstalled once and scanned again. False when still empty.
template <class Scan, class Empty>
bool scanWithOneReinstall(int kind, Scan scan, Empty isEmpty) {
  scan();
  if (!isEmpty()) return true;
  reinstallLibraryKind(kind);
  scan();
  return !isEmpty();
}

// One message per scan for icons sharing an id: the caption's text, then each later file's name.
void reportSameIds(const wchar_t* lead, const std::vector<std::wstring>& names, const std::vector<int32_t>& ids) {
  std::wstring text;
  for (size_t i = 1; i < ids.size(); i++)
    for (size_t j = 0; j < i; j++)
      if (ids[j] == ids[i]) {
        text += L"\n" + names[j] + L" = " + names[i];
        break;
      }
  if (!text.empty()) MessageBoxMy(0, lead + text, L"error", 0);
}

}  // namespace

void (*reinstallLibraryKind)(int kind) = reinstallFromFactory;

void prepareGroupicons() {
  Crumb trap("prepareGroupicons");
  for (auto& g : groupiconf) g.destructor();
  groupiconf.clear();
  const std::wstring dir = collectionPath(L"Brush/Groupicons/");
  const bool found = scanWithOneReinstall(
      kKindCategoryIcons,
      [&] {
        for (const std::wstring& file : createFileList(dir + L"*.png")) {
          _groupicon& g = groupiconf.emplace_back();
          g.path = file;
          g.getWri();
          g.present = 1;
          g.loadData(dir + file);
        }
      },
      [] { return groupiconf.empty(); });
  if (!found) {
    groupiconf.emplace_back();
    return;
  }
  std::vector<std::wstring> names;
  std::vector<int32_t> ids;
  for (const _groupicon& g : groupiconf) names.push_back(g.path), ids.push_back(g.wri);
  reportSameIds(L"Groupicons same names", names, ids);
}

void prepareBrforms() {
  Crumb trap("prepareBrforms");
  for (auto& f : brformf) f.destructor();
  brformf.clear();
  const bool found = scanWithOneReinstall(
      kKindForms, [] { scanImageFolders(L"Brush/Brforms/", brformFolderNames, brformf); },
      [] { return brformf.empty(); });
  numberOfBrformFolders = int(brformFolderNames.size());
  numberOfBrforms = int(brformf.size());
  if (!found) brformf.emplace_back();
  brformsarr.loadList();
}

void prepareBfpacks() {
  Crumb trap("prepareBfpacks");
  bfp.packs.assign(1, _pack());
  bfp.folders.clear();
  const std::vector<std::wstring> names = listCollectionFolders(L"Brush/Packs/");
  for (size_t f = 0; f < names.size(); f++) {
    _packfolder& folder = bfp.folders.emplace_back();
    folder.name = names[f];
    const std::wstring dir = collectionPath(L"Brush/Packs/") + names[f] + L"/";
    const std::vector<std::wstring> files = createFileList(dir + L"*.dat");
    if (files.empty()) {
      // A folder the user keeps other files in is not a left-over pack folder.
      std::error_code ec;
      if (std::filesystem::is_empty(wstringToString(dir), ec) && !ec && DeleteFolderFULL(dir)) folder.present = 0;
      folder.open = false;
      continue;
    }
    for (const std::wstring& file : files) {
      _pack& p = bfp.packs.emplace_back();
      p.fileName = names[f] + L"/" + file;
      p.folderIndex = int32_t(f);
      bfp.load(dir + file, bfp.count() - 1);
    }
  }
}

void prepareTextures() {
  Crumb trap("prepareTextures");
  for (auto& t : texturef) t.destructor();
  texturef.clear();
  const bool found = scanWithOneReinstall(
      kKindTextures, [] { scanImageFolders(L"Brush/Textures/", texFolderNames, texturef); },
      [] { return texturef.empty(); });
  numberOfTextures = int(texturef.size());
  if (!found) texturef.emplace_back();
  // pending: convertTextures200to230 gives old numbered texture files their names
  texarr.loadList();
}

void prepareBrprev() {
  Crumb trap("prepareBrprev");
  const std::wstring root = collectionPath(L"Brush/Brprevs/");
  const bool found = scanWithOneReinstall(
      kKindBrushIcons,
      [&] {
        brprev.destructor();
        brprev.folderNames = listCollectionFolders(L"Brush/Brprevs/");
        for (size_t f = 0; f < brprev.folderNames.size(); f++)
          for (const std::wstring& file : createFileList(root + brprev.folderNames[f] + L"/*.png")) {
            _brprevbuf& icon = brprev.icons.emplace_back();
            icon.path = brprev.folderNames[f] + L"/" + file;
            icon.folderIndex = int32_t(f);
            icon.present = 1;
            icon.wri = imageWriFromPath(icon.path);
            brprev.loadTexture(root + icon.path, int(brprev.icons.size()) - 1);
          }
      },
      [] { return brprev.icons.empty(); });
  brprev.folderCount = int(brprev.folderNames.size());
  brprev.count = int(brprev.icons.size());
  if (!found) {
    brprev.icons.emplace_back();
    return;
  }
  std::vector<std::wstring> names;
  std::vector<int32_t> ids;
  for (const _brprevbuf& icon : brprev.icons) names.push_back(icon.path), ids.push_back(icon.wri);
  reportSameIds(L"Brprevss same names", names, ids);
}
