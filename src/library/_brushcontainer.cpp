// Brush library files: element framing, the two readers, import and export (declared in
// _brushcontainer.h).
#include "library/_brushcontainer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "library/_brcontainer-internal.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_brgroups.h"
#include "library/_brprev.h"
#include "library/_groupicon.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace brcontainer {

const wchar_t* baseFolder(int32_t type) {
  switch (type) {
    case kElementForm: return L"Brforms/";
    case kElementTexture: return L"Textures/";
    case kElementBrushIcon: return L"Brprevs/";
    case kElementCategoryIcon: return L"Groupicons/";
    case kElementPack: return L"Packs/";
    default: return isBrushFileType(type) ? L"Settings/" : nullptr;
  }
}

bool isBrushFileType(int32_t type) {
  return (type >= kElementDat && type <= kElementCategoryFile) ||
         (type >= kElementPartnerDat && type <= kElementPartnerLast);
}

bool filterTakes(int filter, int32_t type) {
  switch (filter) {
    case 0: return baseFolder(type) != nullptr;
    case 1: return type == kElementForm;
    case 2: return type == kElementTexture;
    case 3: return type == kElementBrushIcon;
    case 4: return type == kElementCategoryIcon;
    case 5: return type == kElementPack;
    case 6: return isBrushFileType(type);
    default: return false;
  }
}

const wchar_t* brushFileExtension(int32_t type) {
  switch (type) {
    case kElementDat: case kElementPartnerDat: return L".dat";
    case kElementDat + 1: case kElementPartnerDat + 1: return L".cdat";
    case kElementDat + 2: case kElementPartnerDat + 2: return L".idat";
    case kElementDat + 3: case kElementPartnerDat + 3: return L".pdat";
    default: return nullptr;
  }
}

std::vector<std::wstring> splitPath(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find(L'/', start);
    parts.push_back(path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
    if (slash == std::wstring::npos) return parts;
    start = slash + 1;
  }
}

// ---- Reading ----

ElementReader::ElementReader(FILE* f) : f_(f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return;
  const long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  if (end >= here) left_ = uint64_t(end - here);
}

bool ElementReader::read(void* to, size_t n) {
  if (n > left_ || std::fread(to, 1, n, f_) != n) {
    left_ = 0;
    return false;
  }
  left_ -= n;
  return true;
}

bool ElementReader::header(int32_t& kind) {
  int32_t magic = 0;
  return read(&magic, 4) && read(&kind, 4);
}

ElementReader::Next ElementReader::next(Element& e) {
  if (left_ == 0) return kEnd;
  int32_t units = 0, size = 0;
  if (!read(&e.type, 4) || !read(&units, 4)) return kDamaged;
  if (units < 0 || units > kMaxPathUnits || uint64_t(units) * 2 > left_) return kDamaged;
  std::vector<uint16_t> raw(size_t(units), 0);
  if (units > 0 && !read(raw.data(), raw.size() * 2)) return kDamaged;
  e.path.clear();
  e.path.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); i++) {
    const uint16_t u = raw[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < raw.size() && raw[i + 1] >= 0xDC00 && raw[i + 1] < 0xE000) {
      e.path.push_back(wchar_t(0x10000 + ((u - 0xD800) << 10) + (raw[i + 1] - 0xDC00)));
      i++;
    } else {
      e.path.push_back(wchar_t(u));  // a lone surrogate or NUL fails the path's shape
    }
  }
  if (!read(&size, 4) || size < 0 || uint64_t(size) > left_) return kDamaged;
  e.size = uint32_t(size);
  return kElement;
}

bool ElementReader::copy(uint32_t size, _atomicfile* out) {
  char buf[1 << 16];
  while (size > 0) {
    const size_t n = std::min<size_t>(size, sizeof buf);
    if (!read(buf, n)) return false;
    if (out && out->ok()) out->write(buf, n);
    size -= uint32_t(n);
  }
  return true;
}

ElementReader::Written ElementReader::writeTo(uint32_t size, const std::wstring& target) {
  _atomicfile af(target);
  if (!copy(size, &af)) return kCutShort;
  if (!af.ok() || !af.commit()) {
    MessageBoxW(0, target, L"Error save file", 0);
    return kNotWritten;
  }
  return kWritten;
}

}  // namespace brcontainer

using namespace brcontainer;

bool brushElementPathFits(int32_t type, const std::wstring& path) {
  if (path.find(L'\\') != std::wstring::npos) return false;
  const std::vector<std::wstring> parts = splitPath(path);
  size_t want = 0;
  if (type == kElementCategoryIcon) want = 1;
  else if (type >= kElementPartnerDat && type <= kElementPartnerLast) want = 3;
  else if (baseFolder(type)) want = 2;
  if (want == 0 || parts.size() != want) return false;
  if (want == 3 && parts[1] != L"Dbl") return false;
  for (const std::wstring& p : parts)
    if (!isSafeNameComponent(p)) return false;  // empty, ".", "..", dot names, NUL, controls
  return true;
}

namespace {

const std::wstring kSettings = L"Brush/Settings/";

int entryCount() { return std::min(numberOfBrushes, int(brushf.size())); }

int currentCategory() {
  const int n = int(brgroups.categories.size());
  const int c = irf ? irf->curGroup : 0;
  return c >= 0 && c < n ? c : (n > 0 ? 0 : -1);
}

// The statics of one library import: where it writes, the category folders met so far with the
// folder each went to, and the stem of the brush being read.
struct LibraryImport {
  std::wstring root;  // "<profile>/Brush/" or a staging folder standing in for it
  bool rootGiven = false;  // set by the import; otherwise the profile's, looked up per file
  std::map<std::wstring, std::wstring> folderFor;
  std::wstring stem;
  bool damaged = false, notWritten = false;
  void reset() {
    folderFor.clear();
    stem.clear();
    if (!rootGiven) root.clear();
  }
};
LibraryImport lib;

// The stem of the single brush being read.
std::wstring singleStem;
bool singleDamaged = false;

// A stem whose four brush files and partner files are all free in folder (ending in "/").
std::wstring freshStem(const std::wstring& folder) {
  for (;;) {
    const std::wstring stem = deleteExtensionFromPath(createRandomName(L".dat", folder));
    bool free = true;
    for (const wchar_t* ext : {L".dat", L".cdat", L".idat", L".pdat"})
      free = free && !FileExistsWchar(folder + stem + ext) && !FileExistsWchar(folder + L"Dbl/" + stem + ext);
    if (free) return stem;
  }
}

// A new category folder under root's "Settings/", made at once so that no later draw takes it.
std::wstring freshCategoryFolder(const std::wstring& settings) {
  for (;;) {
    const std::wstring name = createRandomName(L"", settings);
    if (myCreateFolder(settings + name)) return name;
    if (!isDirectoryExists(settings)) return name;  // nothing can be made; the write reports it
  }
}

bool categoryTaken(const std::wstring& folder, const std::wstring& settings) {
  for (const _brushgroup& g : brgroups.categories)
    if (g.dirName == folder) return true;
  return isDirectoryExists(settings + folder);
}

// Add mode: an imported category whose folder is taken goes to a fresh folder, its brushes under
// fresh stems; the path of the element in that case.
std::wstring renamedBrushPath(int32_t type, const std::wstring& path) {
  const std::vector<std::wstring> parts = splitPath(path);
  const std::wstring settings = lib.root + L"Settings/";
  auto it = lib.folderFor.find(parts[0]);
  if (it == lib.folderFor.end())
    it = lib.folderFor.emplace(parts[0], categoryTaken(parts[0], settings) ? freshCategoryFolder(settings) : parts[0])
             .first;
  const std::wstring& folder = it->second;
  if (folder == parts[0]) return path;
  if (type == kElementCategoryFile) return folder + L"/" + parts[1];
  if (type == kElementDat || lib.stem.empty()) lib.stem = freshStem(settings + folder + L"/");
  const wchar_t* ext = brushFileExtension(type);
  const std::wstring file = ext ? lib.stem + ext : parts.back();
  return type >= kElementPartnerDat ? folder + L"/Dbl/" + file : folder + L"/" + file;
}

// The folders an element's file goes into, below its base folder, with any missing folder above
// them: a profile whose "Brush" folder is gone gets it back.
void makeElementFolders(const std::wstring& base, int32_t type, const std::wstring& path) {
  std::wstring dir = base;
  if (type != kElementCategoryIcon) {
    const std::vector<std::wstring> parts = splitPath(path);
    for (size_t i = 0; i + 1 < parts.size(); i++) dir += parts[i] + L"/";
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(wstringToString(dir)), ec);
}

// Installs one element read from the factory or a library file: false when the file is damaged.
bool installElement(ElementReader& r, const Element& e, const std::wstring& root, const std::wstring& path) {
  const std::wstring base = root + baseFolder(e.type);
  makeElementFolders(base, e.type, path);
  const ElementReader::Written w = r.writeTo(e.size, base + path);
  if (w == ElementReader::kNotWritten) lib.notWritten = true;
  return w != ElementReader::kCutShort;
}

// ---- Writing ----

// One export: the open target, and for each resource kind the indices already written.
struct Export {
  FILE* f = nullptr;
  bool failed = false;
  std::set<int> forms, textures, brushIcons, categoryIcons, packs;
};

bool copyFileInto(FILE* in, FILE* out) {
  char buf[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0)
    if (std::fwrite(buf, 1, got, out) != got) return false;
  return !std::ferror(in);
}

// Type, path and the file at root + base + path; a file that cannot be read is left out, with
// its path shown.
void addElement(Export& x, int32_t type, const std::wstring& path) {
  if (x.failed || !brushElementPathFits(type, path)) return;
  const std::wstring full = appPath(std::wstring(L"Brush/") + baseFolder(type) + path);
  const uint64_t size = myGetFileSize(full);
  FILE* in = size <= uint64_t(INT32_MAX) ? _wfopen(full, L"rb") : nullptr;
  if (!in) {
    MessageBoxW(0, full, L"Error read file", 0);
    return;
  }
  const int32_t count = int32_t(size);
  bool ok = std::fwrite(&type, 4, 1, x.f) == 1 && fwriteWstringToFile(path, x.f) > 0 &&
            std::fwrite(&count, 4, 1, x.f) == 1;
  // The size was taken before: a file that changes meanwhile would break the framing.
  const long start = std::ftell(x.f);
  ok = ok && copyFileInto(in, x.f) && std::ftell(x.f) - start == long(size);
  std::fclose(in);
  if (!ok) x.failed = true;
}

void addBrushFiles(Export& x, const _brush& b) {
  if (splitPath(b.relativePath).size() != 2) return;
  addElement(x, kElementDat, b.relativePath + L".dat");
  if (b.isFolder || b.isSeparator) return;
  for (int32_t t = kElementDat + 1; t <= kElementDat + 3; t++) addElement(x, t, b.relativePath + brushFileExtension(t));
  // pending: partners in memory come with the double brush; until then a brush's "Dbl" files
  // travel with it when they are there
  const std::vector<std::wstring> parts = splitPath(b.relativePath);
  const std::wstring dbl = parts[0] + L"/Dbl/" + parts[1];
  if (!FileExistsWchar(appPath(kSettings + dbl + L".dat"))) return;
  for (int32_t t = kElementPartnerDat; t < kElementPartnerDat + 4; t++) addElement(x, t, dbl + brushFileExtension(t));
}

// The brush's own lists hold the resources' names as the brush file resolved them.
int formIndexOfName(const std::wstring& name) {
  for (size_t i = 0; i < brformf.size(); i++)
    if (brformf[i].present && (brformf[i].name == name || brformf[i].relativePath == name)) return int(i);
  return -1;
}

int textureIndexOfName(const std::wstring& name) {
  for (size_t i = 0; i < texturef.size(); i++)
    if (texturef[i].present && (texturef[i].name == name || texturef[i].relativePath == name)) return int(i);
  return -1;
}

void addForm(Export& x, int i, bool once) {
  if (i < 0 || size_t(i) >= brformf.size() || !brformf[size_t(i)].present) return;
  if (once && !x.forms.insert(i).second) return;
  addElement(x, kElementForm, brformf[size_t(i)].relativePath);
}

void addTexture(Export& x, int i, bool once) {
  if (i < 0 || size_t(i) >= texturef.size() || !texturef[size_t(i)].present) return;
  if (once && !x.textures.insert(i).second) return;
  addElement(x, kElementTexture, texturef[size_t(i)].relativePath);
}

void addBrushIcon(Export& x, int i, bool once) {
  if (i < 0 || i >= brprev.count || size_t(i) >= brprev.icons.size() || !brprev.icons[size_t(i)].present) return;
  if (once && !x.brushIcons.insert(i).second) return;
  addElement(x, kElementBrushIcon, brprev.icons[size_t(i)].path);
}

// The brush's tips: its own form list in pack mode, else its tip; the plain round tip uses none.
void addBrushForms(Export& x, const _brush& b, bool once) {
  if (b.brMode == 1) return;
  if (b.packMode == -1) addForm(x, b.formIndex, once);
  else for (const std::wstring& n : b.ownForms.names) addForm(x, formIndexOfName(n), once);
}

// Its texture and own texture list when texturing is on.
void addBrushTextures(Export& x, const _brush& b, bool once) {
  if (b.textureOn) {
    addTexture(x, b.textureIndex, once);
    if (b.ownTextures.perStroke)
      for (const std::wstring& n : b.ownTextures.names) addTexture(x, textureIndexOfName(n), once);
  }
}

// Every pack (from 1, the placeholder 0 never goes) whose form list is the brush's own list.
void addMatchingPacks(Export& x, const _brush& b) {
  if (bfp.count() < 2 || b.packMode == -1) return;
  std::vector<int> own;
  for (const std::wstring& n : b.ownForms.names) {
    const int i = formIndexOfName(n);
    if (i < 0) return;  // a tip that is gone: no pack can equal the list
    own.push_back(i);
  }
  for (int p = 1; p < bfp.count(); p++) {
    const _pack& pack = bfp.packs[size_t(p)];
    if (!pack.present || x.packs.count(p) || pack.count != int(own.size()) ||
        !std::equal(own.begin(), own.end(), pack.slots))
      continue;
    x.packs.insert(p);
    addElement(x, kElementPack, pack.fileName);
  }
}

void writeLibrary(Export& x, int kind) {
  const int n = entryCount(), current = currentCategory();
  auto exported = [&](int c) { return c >= 0 && (kind == kContainerLibrary || c == current); };
  auto inScope = [&](const _brush& b) {
    return exported(b.category) || (brushf.validIndex(b.mainIndex) && exported(brushf[size_t(b.mainIndex)].category));
  };
  for (int i = 0; i < n; i++)
    if (exported(brushf[size_t(i)].category)) addBrushFiles(x, brushf[size_t(i)]);
  for (size_t c = 0; c < brgroups.categories.size(); c++)
    if (exported(int(c))) addElement(x, kElementCategoryFile, brgroups.categories[c].dirName + L"/ico.dtt");
  for (int i = 0; i < n; i++)
    if (inScope(brushf[size_t(i)])) addBrushForms(x, brushf[size_t(i)], true);
  for (int i = 0; i < n; i++)
    if (inScope(brushf[size_t(i)])) addBrushTextures(x, brushf[size_t(i)], true);
  for (int i = 0; i < n; i++)
    if (exported(brushf[size_t(i)].category)) addBrushIcon(x, brushf[size_t(i)].groupIconIndex, true);
  for (int i = 0; i < n; i++) {
    const int c = brushf[size_t(i)].category;
    if (!exported(c) || size_t(c) >= brgroups.categories.size()) continue;
    const int icon = brgroups.categories[size_t(c)].icon;
    if (icon < 0 || size_t(icon) >= groupiconf.size() || !groupiconf[size_t(icon)].present) continue;
    if (x.categoryIcons.insert(icon).second) addElement(x, kElementCategoryIcon, groupiconf[size_t(icon)].path);
  }
  for (int i = 0; i < n; i++)
    if (inScope(brushf[size_t(i)])) addMatchingPacks(x, brushf[size_t(i)]);
}

void writeSingle(Export& x) {
  if (!brushf.validIndex(currentBrush) || currentBrush >= entryCount()) return;
  const _brush& b = brushf[size_t(currentBrush)];
  addBrushFiles(x, b);
  addBrushForms(x, b, false);
  addBrushTextures(x, b, false);
  addBrushIcon(x, b.groupIconIndex, false);
  // pending: the partner's tips and textures once the double brush keeps its partner in memory
}

// ---- After an import ----

// An imported brush whose keys the program's own shortcut table uses gives them up; the table
// never changes.
void dropTakenShortcuts() {
  if (!keyb) return;
  for (int i = 0; i < entryCount(); i++) {
    _brush& b = brushf[size_t(i)];
    _definekeybase k;
    for (int j = 0; j < 4; j++) k.key[j] = uint8_t(std::clamp(b.shortcut[j], 0, 255));
    if (k.unassigned()) continue;
    for (int e = 0; e < std::min(keyb->count, SHORTCUT_SLOTS); e++)
      if (!keyb->entries[e].keys.unassigned() && _keyboard::compareDefkeys(keyb->entries[e].keys, k)) {
        std::fill(std::begin(b.shortcut), std::end(b.shortcut), KEY_NONE);
        b.changed = true;
        break;
      }
  }
  // pending: two brushes with one shortcut are settled by the brush shortcut scan
  // (_keyboard::sovpadenieb), earlier entries keeping theirs
}

// The brush a single-brush import added: the last of the current category becomes current.
void selectAddedBrush() {
  const int c = currentCategory();
  const int last = _brushtool::howMuchBrushesInGroup(c) - 1;
  const int i = _brushtool::findEntryByArrange(last, c);
  if (i < 0) return;
  if (irf) irf->brushChange(i);
  else currentBrush = i, brush = &brushf[size_t(i)];
  if (_sheet* list = sheetOf(WND_BRUSHES, 0)) list->initForBrushes();
  if (wnd) wnd[WND_BRUSHES].redraw = 1;
  // pending: the brush list scrolls to the brush (centerSheetOnCur(11)) once it scrolls by entry
}

void tellDamaged(bool replaced) {
  MessageBoxW(0,
              replaced ? L"The brush file is damaged. The brush library was left as it was."
                       : L"The brush file is damaged. Only what came before the damage was imported.",
              L"Error", 0);
}

// Replace modes: the whole file into a staging folder beside "Brush", which takes its place only
// when every element was read and written. False, with the library as it was, otherwise.
bool importIntoStaging(FILE* f, int mode, int filter) {
  const std::wstring brushDir = appPath(L"Brush");
  const std::wstring staging = appPath(L".Brush-import"), old = appPath(L".Brush-replaced");
  for (const std::wstring& left : {staging, old})
    if (isDirectoryExists(left)) DeleteFolderFULL(left);
  myCreateFolder(staging);
  for (const wchar_t* sub : {L"Settings", L"Brforms", L"Packs", L"Textures", L"Brprevs", L"Groupicons"})
    myCreateFolder(staging + L"/" + sub);
  lib.root = staging + L"/";
  lib.rootGiven = true;
  lib.damaged = lib.notWritten = false;
  while (loadElementFromMainFile(mode, filter, f)) {
  }
  const bool clean = !lib.damaged && !lib.notWritten;
  lib.root.clear();
  lib.rootGiven = false;
  if (!clean) {
    DeleteFolderFULL(staging);
    tellDamaged(true);
    return false;
  }
  if (isDirectoryExists(brushDir) && !myRenameFile(brushDir, old)) {
    MessageBoxW(0, L"Can not delete all files from Brush directory - some files corrupted or busy", L"Warning", 0);
    DeleteFolderFULL(staging);
    return false;
  }
  if (!myRenameFile(staging, brushDir)) {
    myRenameFile(old, brushDir);
    MessageBoxW(0, brushDir, L"Error save file", 0);
    DeleteFolderFULL(staging);
    return false;
  }
  if (isDirectoryExists(old)) DeleteFolderFULL(old);
  return true;
}

}  // namespace

// ---- Readers ----

int loadElementFromMainFile(int mode, int filter, FILE* file) {
  ElementReader r(file);
  Element e;
  const ElementReader::Next next = r.next(e);
  if (next != ElementReader::kElement) {
    lib.damaged = lib.damaged || next == ElementReader::kDamaged;
    lib.reset();
    return 0;
  }
  if (lib.root.empty()) lib.root = appPath(L"Brush/");
  if (!filterTakes(filter, e.type) || !brushElementPathFits(e.type, e.path)) {
    if (r.copy(e.size, nullptr)) return 1;
    lib.damaged = true;
    lib.reset();
    return 0;
  }
  std::wstring path = e.path;
  if (mode == kImportAdd && isBrushFileType(e.type)) path = renamedBrushPath(e.type, e.path);
  if (installElement(r, e, lib.root, path)) return 1;
  lib.damaged = true;
  lib.reset();
  return 0;
}

int loadElementFromMainFileSingleBrush(FILE* file) {
  ElementReader r(file);
  Element e;
  const ElementReader::Next next = r.next(e);
  if (next != ElementReader::kElement) {
    singleDamaged = singleDamaged || next == ElementReader::kDamaged;
    singleStem.clear();
    return 0;
  }
  const int category = currentCategory();
  const std::wstring brushRoot = appPath(L"Brush/");
  const bool resource = e.type == kElementForm || e.type == kElementTexture || e.type == kElementBrushIcon;
  const bool brushFile = (e.type >= kElementDat && e.type < kElementCategoryFile) ||
                         (e.type >= kElementPartnerDat && e.type < kElementPartnerLast);
  if (!brushElementPathFits(e.type, e.path) || (!resource && !brushFile) || (brushFile && category < 0)) {
    if (r.copy(e.size, nullptr)) return 1;
    singleDamaged = true;
    return 0;
  }
  std::wstring path = e.path;
  if (brushFile) {
    const std::wstring folder = brgroups.categories[size_t(category)].dirName;
    const std::wstring dir = brushRoot + L"Settings/" + folder + L"/";
    if (e.type == kElementDat) {
      // The stored stem stays while no entry has it as its id and its files are free.
      const std::wstring stored = deleteExtensionFromPath(getFilenameFromPath(e.path));
      const int id = _wtoi(stored);
      bool free = id != 0 && !FileExistsWchar(dir + stored + L".dat");
      for (int i = 0; free && i < entryCount(); i++) free = brushf[size_t(i)].wri != id;
      singleStem = free ? stored : freshStem(dir);
    } else if (singleStem.empty()) {
      singleStem = freshStem(dir);
    }
    const std::wstring file = singleStem + brushFileExtension(e.type);
    path = e.type >= kElementPartnerDat ? folder + L"/Dbl/" + file : folder + L"/" + file;
  }
  const std::wstring base = brushRoot + baseFolder(e.type);
  makeElementFolders(base, e.type, path);
  const ElementReader::Written w = r.writeTo(e.size, base + path);
  if (w == ElementReader::kCutShort) {
    singleDamaged = true;
    return 0;
  }
  if (w == ElementReader::kWritten && e.type == kElementDat) resaveBrushArrange(base + path, category);
  return 1;
}

bool resaveBrushArrange(const std::wstring& path, int category) {
  Crumb trap("resaveBrushArrange");
  // Only a file of the current version has its place there; older ones are not even parsed.
  int32_t version = 0;
  if (FILE* v = _wfopen(path, L"rb")) {
    if (std::fread(&version, 4, 1, v) != 1) version = 0;
    std::fclose(v);
  }
  if (version != brushDatFileVersion) return false;
  auto scratch = std::make_unique<_brush>();
  scratch->init();
  if (!scratch->loadBrush(path) || scratch->fileVersion != brushDatFileVersion) return false;
  size_t nameUnits = 0;
  for (wchar_t ch : scratch->displayName) nameUnits += uint32_t(ch) > 0xFFFF ? 2 : 1;
  const uint64_t at = 247 + 2 * uint64_t(nameUnits) + 56 * uint64_t(scratch->hardnessCurve.points.size());
  const uint64_t size = myGetFileSize(path);
  if (at + 4 > size) return false;
  const int32_t place = _brushtool::howMuchBrushesInGroup(category);
  FILE* in = _wfopen(path, L"rb");
  if (!in) return false;
  ElementReader r(in);
  _atomicfile out(path);
  bool ok = r.copy(uint32_t(at), &out);
  int32_t old = 0;
  ok = ok && r.read(&old, 4) && out.write(&place, 4) && r.copy(uint32_t(size - at - 4), &out);
  std::fclose(in);
  return ok && out.ok() && out.commit();
}

// ---- Import ----

void importBrushes(int mode, int filter) {
  Crumb trap("importBrushes");
  std::wstring source;
  if (mode == kImportAdd || mode == kImportReplace) {
    source = myOpenDialog(L"tsrbrushes");
    if (source.empty()) return;
  } else {
    source = getExePath(L"/Defaults/brushes.tsrbrushes");
  }
  if (mode != kImportFirstRun) {
    if (irf) irf->saveWorkSpace();
    createTessaroFolders(0);
  }
  FILE* f = _wfopen(source, L"rb");
  int32_t kind = 0;
  if (!f || !ElementReader(f).header(kind)) {
    if (f) std::fclose(f);
    MessageBoxW(0, L"Error read preset file", L"Error", 0);
    return;
  }
  const bool replace = mode == kImportReplace || mode == kImportFactory;
  if (kind == kContainerBrush) {
    if (mode == kImportReplace) {
      std::fclose(f);
      MessageBoxW(0, L"This file is a SINGLE brush. You can not replace all brushes by one-single. Please use ADD.",
                  L"Warning", 0);
      return;
    }
    singleDamaged = false;
    singleStem.clear();
    while (loadElementFromMainFileSingleBrush(f)) {
    }
    if (singleDamaged) tellDamaged(false);
  } else if (replace) {
    if (MessageBoxW(0, L"All current brushes, forms, textures, icons will be lost! Are you sure?", L"Warning", 4) != 1 ||
        !importIntoStaging(f, mode, filter)) {
      std::fclose(f);
      return;
    }
  } else {
    lib.root = appPath(L"Brush/");
    lib.rootGiven = true;
    lib.damaged = lib.notWritten = false;
    while (loadElementFromMainFile(mode, filter, f)) {
    }
    lib.root.clear();
    lib.rootGiven = false;
    if (lib.damaged) tellDamaged(false);
  }
  std::fclose(f);
  if (mode == kImportFirstRun) return;
  reloadAllbr();
  if (replace) brgroups.separators.clear();
  if ((filter == 0 || filter == 6) && entryCount() > 0) dropTakenShortcuts();
  saveBrushes();
  if (kind == kContainerBrush) selectAddedBrush();
}

// ---- Export ----

bool exportSingleBrush(FILE* file) {
  Export x;
  x.f = file;
  writeSingle(x);
  return !x.failed;
}

bool addFileToMainFile(const std::wstring& path, FILE* file) {
  const uint64_t size = myGetFileSize(path);
  FILE* in = size <= uint64_t(INT32_MAX) ? _wfopen(path, L"rb") : nullptr;
  if (!in) {
    MessageBoxW(0, path, L"Error read file", 0);
    return false;
  }
  const int32_t count = int32_t(size);
  const bool ok = std::fwrite(&count, 4, 1, file) == 1 && copyFileInto(in, file);
  std::fclose(in);
  return ok;
}

bool writeBrushContainer(const std::wstring& path, int kind) {
  Crumb trap("writeBrushContainer");
  _atomicfile af(path);
  Export x;
  x.f = af.f();
  const int32_t head[2] = {brushContainerMagic, kind};
  if (af.ok() && af.write(head, sizeof head)) {
    if (kind == kContainerBrush) writeSingle(x);
    else writeLibrary(x, kind);
  }
  if (x.failed) af.fail();
  if (af.ok() && af.commit()) return true;
  MessageBoxW(0, L"Error save preset file", L"Error", 0);
  return false;
}

void exportBrushes(int kind) {
  Crumb trap("exportBrushes");
  if (kind < kContainerBrush || kind > kContainerLibrary) return;
  std::wstring path = mySaveDialog(L"tsrbrushes");
  if (path.empty()) return;
  const std::wstring ext = L".tsrbrushes";
  if (path.size() < ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0) path += ext;
  if (irf) irf->saveWorkSpace();
  reloadAllbr();  // disk and memory agree before anything is packed
  writeBrushContainer(path, kind);
}
