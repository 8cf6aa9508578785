// Form packs (declared in _brformspacks.h).
#include "library/_brformspacks.h"

#include <algorithm>

#include "library/_brform.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

// Reads one raw 4-byte integer in the machine's byte order; false at end of file or on a read
// error.
bool readI32(FILE* f, int32_t& v) { return std::fread(&v, 4, 1, f) == 1; }
void writeI32(FILE* f, int32_t v) { std::fwrite(&v, 4, 1, f); }

std::wstring packRoot() { return appPath(L"Brush/Packs/"); }

// The first form whose present flag is set, looking no further than both numberOfBrforms and
// brformf's size; 0 when none is present, so a new pack still gets a usable slot.
int firstPresentForm() {
  for (int i = 0; i < numberOfBrforms && size_t(i) < brformf.size(); i++)
    if (brformf[size_t(i)].present) return i;
  return 0;
}

// Rebuilds the packs list, sheet 2 of the forms window, when that sheet exists and marks the
// window for redraw; does nothing while the window array is absent.
void redrawForms() {
  if (!wnd) return;
  if (_sheet* packs = sheetOf(WND_BRFORMS, 2)) packs->initForBfpacks();
  wnd[WND_BRFORMS].redraw = 1;
}

}  // namespace

bool readPackFile(FILE* f, _pack& pack) {
  int32_t version = 0, n = 0;
  // The count is checked before anything else, so the fixed ids array below can never be overrun.
  if (!f || !readI32(f, version) || !readI32(f, n) || n < 1 || n > _pack::maxForms) return false;
  std::wstring name;
  if (freadWstringFromFile(name, f) == 0 || std::ferror(f)) return false;
  const long long left = fileBytesLeft(f);
  // All n ids must fit in what remains of the file, e.g. n = 60 needs 240 bytes, so a short file
  // is rejected before any id is read.
  if (left < int64_t(n) * 4) return false;
  int32_t ids[_pack::maxForms] = {};
  for (int k = 0; k < n; k++)
    if (!readI32(f, ids[k])) return false;
  // The pack changes only here, after every field has been read, so any earlier failure leaves it
  // as it was.
  pack.count = n;
  pack.name = name;
  // Slots past n are zeroed; each stored id becomes an index through findIdbyWri, which gives 0
  // for an id no loaded form has.
  for (int k = 0; k < _pack::maxForms; k++) pack.slots[k] = k < n ? findIdbyWri(ids[k]) : 0;
  return true;
}

bool writePackFile(FILE* f, const _pack& pack) {
  // Clamping keeps the file readable by readPackFile even when count is out of range, e.g. count 0
  // still writes one id.
  const int n = std::clamp(pack.count, 1, _pack::maxForms);
  writeI32(f, _pack::fileVersion);
  writeI32(f, n);
  fwriteWstringToFile(pack.name, f);
  for (int k = 0; k < n; k++) {
    const int form = pack.slots[k];
    // Slots are stored as persistent ids rather than indices, so a pack keeps its forms after a
    // rescan reorders brformf; an out-of-range slot writes id 0.
    writeI32(f, form >= 0 && form < numberOfBrforms && size_t(form) < brformf.size() ? brformf[size_t(form)].wri : 0);
  }
  return !std::ferror(f);
}

bool _brformspacks::load(const std::wstring& path, int n) {
  if (n < 0 || n >= count()) return false;
  FILE* f = _wfopen(path, L"rb");
  const bool ok = f && readPackFile(f, packs[size_t(n)]);
  if (f) std::fclose(f);
  if (!ok) MessageBoxW(0, L"Can not load pack.dat", L"Error", 0);
  return ok;
}

bool _brformspacks::save() {
  Crumb trap("bfp.save");
  bool all = true;
  // Entry 0 is the placeholder and is skipped; deleted packs and packs without a file name write
  // nothing.
  for (size_t i = 1; i < packs.size(); i++) {
    if (!packs[i].present || packs[i].fileName.empty()) continue;
    const std::wstring path = packRoot() + packs[i].fileName;
    _atomicfile af(path);
    // A failed open or write marks the file failed before commit, and a failed commit is reported
    // for this pack while the loop goes on.
    if (!af.ok() || !writePackFile(af.f(), packs[i])) af.fail();
    if (!af.commit()) {
      MessageBoxMy(0, path, L"Can not save bfpack at:", 0);
      all = false;
    }
  }
  return all;
}

int _brformspacks::newPreset(int folder) {
  // Deleted folders stay in the vector with present 0 and do not count here.
  const bool anyFolder = std::any_of(folders.begin(), folders.end(), [](const _packfolder& p) { return p.present; });
  if (!anyFolder) {
    MessageBoxW(0, L"You must create folder thirst", L"Tessaro", 0);
    return -1;
  }
  folder = std::clamp(folder, 0, int(folders.size()) - 1);
  // The placeholder must exist first so that real packs start at index 1.
  if (packs.empty()) packs.emplace_back();  // the placeholder entry 0
  _pack& p = packs.emplace_back();
  const std::wstring dir = packRoot() + folders[size_t(folder)].name + L"/";
  p.fileName = folders[size_t(folder)].name + L"/" + createRandomName(L".dat", dir);
  p.folderIndex = folder;
  const int first = firstPresentForm();
  // Each of the default three slots starts on the first present form.
  for (int k = 0; k < p.count; k++) p.slots[k] = first;
  redrawForms();
  return count() - 1;
}

int _brformspacks::createFolderForPacks(const std::wstring& name) {
  if (!isValidFileName(name) || !myCreateFolder(packRoot() + name)) return -1;
  folders.push_back({name, true, 1});
  const int folder = int(folders.size()) - 1;
  // The new folder gets a first pack at once; its file is written only by the next save.
  newPreset(folder);
  return folder;
}

bool _brformspacks::deleteCurrentPreset() {
  if (current <= 0 || current >= count() || !packs[size_t(current)].present) return false;
  _pack& p = packs[size_t(current)];
  // The entry is only flagged, not erased, so the indices of later packs stay valid until the next
  // scan.
  p.present = 0;
  myDeleteFile(packRoot() + p.fileName);
  current = 0;
  redrawForms();
  return true;
}

bool _brformspacks::deletePacksFolder(int folder) {
  if (folders.empty()) return false;
  folder = std::clamp(folder, 0, int(folders.size()) - 1);
  if (!DeleteFolderFULL(packRoot() + folders[size_t(folder)].name)) return false;
  for (size_t i = 1; i < packs.size(); i++)
    if (packs[i].folderIndex == folder) packs[i].present = 0;
  folders[size_t(folder)].present = 0;
  current = 0;
  if (irf) irf->cursheetgroup = 0;  // the lists' current folder was the one deleted
  redrawForms();
  return true;
}
