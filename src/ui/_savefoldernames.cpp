// Folder memory of the form and texture lists (declared in _savefoldernames.h).
#include "ui/_savefoldernames.h"

#include "platform/_globalFUNC.h"
#include "ui/_sheet.h"
#include "platform/_wndids.h"

// The single instance shared by both lists' rebuilds and by load and save; its two vectors keep
// the folder states between rebuilds and between runs.
_saveFolderNames saveFolderNames;

namespace {

// Reads four raw bytes into v. A short read gives false, so a truncated file fails the whole read.
bool readI32(FILE* f, int32_t& v) { return std::fread(&v, 4, 1, f) == 1; }

// One record is at least a string count and a flag byte.
constexpr int64_t kSmallestRecord = 5;

// Peeks at the string's unit count before the string reader runs. The count must lie in
// 0..kFolderMemoryMaxName and, when the size is known, fit in the bytes left together with the
// flag byte. For example, 10 units need 10*2+1 = 21 bytes.
bool readRecord(FILE* f, _saveFolderNamesfolder& r) {
  int32_t units = 0;
  if (!readI32(f, units) || units < 0 || units > kFolderMemoryMaxName) return false;
  const long long left = fileBytesLeft(f);  // -1 for a stream of unknown size: the maxima hold
  if (left >= 0 && int64_t(units) * 2 + 1 > left) return false;
  // Steps back over the count, so the string reader sees its own length prefix.
  if (std::fseek(f, -4, SEEK_CUR) != 0) return false;
  r.name.clear();
  if (freadWstringFromFile(r.name, f) == 0) return false;
  uint8_t flag = 2;
  // The flag starts at 2, which is outside 0..1, and any byte other than 0 or 1 marks the file as
  // damaged.
  if (std::fread(&flag, 1, 1, f) != 1 || flag > 1) return false;
  r.open = flag == 1;
  return true;
}

// Checks the count before the vector is sized, so a huge count allocates nothing. Each record is
// at least kSmallestRecord bytes, so 3 folders need at least 15 bytes left. On failure, out may
// hold part of the records; read passes locals, so nothing the program uses is changed.
bool readSide(FILE* f, std::vector<_saveFolderNamesfolder>& out) {
  int32_t n = 0;
  if (!readI32(f, n) || n < 0 || n > kFolderMemoryMaxFolders) return false;
  const long long left = fileBytesLeft(f);
  if (left >= 0 && int64_t(n) * kSmallestRecord > left) return false;
  out.assign(size_t(n), _saveFolderNamesfolder());
  for (_saveFolderNamesfolder& r : out)
    if (!readRecord(f, r)) return false;
  return true;
}

// Writes the count, then each record's string and flag, in the order readSide expects. The closing
// ferror check covers every write on the stream, the strings included.
bool writeSide(FILE* f, const std::vector<_saveFolderNamesfolder>& side) {
  const int32_t n = int32_t(side.size());
  if (std::fwrite(&n, 4, 1, f) != 1) return false;
  for (const _saveFolderNamesfolder& r : side) {
    const uint8_t flag = r.open ? 1 : 0;
    fwriteWstringToFile(r.name, f);
    if (std::fwrite(&flag, 1, 1, f) != 1) return false;
  }
  return !std::ferror(f);
}

// Null when the window has no first list, so each remember or restore call does nothing for that
// window.
std::vector<_folder>* foldersOf(int window) {
  _sheet* s = sheetOf(window, 0);
  return s ? &s->folders : nullptr;
}

}  // namespace

// ---- Remembering and restoring ----

void _saveFolderNames::remember(const std::vector<_folder>& folders, std::vector<_saveFolderNamesfolder>& memory) {
  if (folders.empty()) return;
  // Resizing drops remembered records beyond the current folder count. With 5 remembered and 3
  // folders, only 3 records remain, overwritten in folder order.
  memory.resize(folders.size());
  for (size_t i = 0; i < folders.size(); i++) {
    // A null name is stored as an empty string, so restore can match it against other unnamed
    // folders.
    memory[i].name = folders[i].name ? folders[i].name : L"";
    memory[i].open = folders[i].open;
  }
}

void _saveFolderNames::restore(std::vector<_folder>& folders, const std::vector<_saveFolderNamesfolder>& memory) {
  // Memory is the outer loop, so when two records share a name, the later record's state is the
  // one the matching folder keeps. Folders that match no record keep their state.
  for (const _saveFolderNamesfolder& r : memory)
    for (_folder& f : folders)
      if (r.name == (f.name ? f.name : L"")) {
        f.open = r.open;
        break;
      }
}

void _saveFolderNames::rememberBrformsFolds() {
  if (const std::vector<_folder>* f = foldersOf(WND_BRFORMS)) remember(*f, brforms);
}
void _saveFolderNames::rememberTexturesFolds() {
  if (const std::vector<_folder>* f = foldersOf(WND_TEXTURES)) remember(*f, textures);
}
void _saveFolderNames::restoreBrformsFolds() {
  if (std::vector<_folder>* f = foldersOf(WND_BRFORMS)) restore(*f, brforms);
}
void _saveFolderNames::restoreTexturesFolds() {
  if (std::vector<_folder>* f = foldersOf(WND_TEXTURES)) restore(*f, textures);
}

// ---- The file ----

bool _saveFolderNames::read(FILE* f) {
  int32_t version = 0;  // read, not compared: every version so far has this layout
  // Parsing into locals, and moving them in only after both sides succeed, is what leaves brforms
  // and textures untouched on failure.
  std::vector<_saveFolderNamesfolder> b, t;
  if (!f || !readI32(f, version) || !readSide(f, b) || !readSide(f, t)) return false;
  brforms = std::move(b);
  textures = std::move(t);
  return true;
}

bool _saveFolderNames::write(FILE* f) const {
  const int32_t version = kFolderMemoryVersion;
  // Writes the version, then the brush-form side, then the texture side. The && chain stops at the
  // first failed write.
  return f && std::fwrite(&version, 4, 1, f) == 1 && writeSide(f, brforms) && writeSide(f, textures);
}

void _saveFolderNames::load() {
  FILE* f = _wfopen(appPath(L"Data/folders.dat"), L"rb");
  if (!f) return;
  const bool ok = read(f);
  // The file is closed before ok is checked, so it is closed on both paths. The lists are restored
  // only after a full read.
  std::fclose(f);
  if (!ok) return;  // a damaged file: the lists keep their states
  restoreBrformsFolds();
  restoreTexturesFolds();
}

bool _saveFolderNames::save() {
  // Remembers first, so the file holds the lists' current open states rather than those of the
  // last rebuild.
  rememberBrformsFolds();
  rememberTexturesFolds();
  const std::wstring path = appPath(L"Data/folders.dat");
  _atomicfile af(path);
  // A failed open or write is passed to af.fail() before commit. A false commit shows the path in
  // a message box and returns false.
  if (!af.ok() || !write(af.f())) af.fail();
  if (af.commit()) return true;
  MessageBoxW(0, path, L"Can not save file", 0);
  return false;
}
