// Arrangement lists of forms and textures (_arrlist.cpp): the user's order of the resource folders
// and of the files inside each folder, kept across runs in "Data/texarr.dat" and
// "Data/brformsarr.dat", and the moves and renames that change it on disk.
//
// Invariants after loadList or init: folders[i] describes scanned folder i (so a resource's
// folderIndex also indexes `folders`); every resource has exactly one file entry, in the folder of
// its folderIndex; every file entry names a resource. Folder numbers are 0..m-1 and the file
// numbers of one folder 0..n-1, each once. The library lists draw folders by ascending folder
// number and, inside a folder, files by ascending file number (findFiles_id_ByArrange).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// "Not found": the one answer of every query below when nothing matches.
constexpr int kArrangeNotFound = -3;

// One file of a folder.
struct _farrange {
  int32_t arrange = 0;  // place inside its folder, from 0
  int32_t index = 0;    // index of the resource in texturef or brformf
  std::wstring name;    // the resource's relative path, "folder/file.png"
};

// One folder.
struct _foldarrange {
  int32_t arrange = 0;  // place among the folders, from 0
  std::wstring name;    // the folder's name, without path
  std::vector<_farrange> files;  // in no particular order: the numbers give it
};

// The list file: version 230, folder count, then per folder its number, name (file string), file
// count and per file its number, resource index and relative path (little-endian int32 fields).
constexpr int32_t kArrangeListVersion = 230;
// Reads a whole list file into `out`. False, with `out` untouched, when any count or string runs
// past the bytes left or the file ends early.
bool readArrangeList(FILE* f, std::vector<_foldarrange>& out);
bool writeArrangeList(FILE* f, const std::vector<_foldarrange>& folders);

// What the two lists share. The twins below name their resources, files and side effects.
class _arrangelist {
 public:
  std::vector<_foldarrange> folders;

  virtual ~_arrangelist() = default;
  // The scan order: one folder per scanned folder, the files of each in resource index order.
  void init();
  // Reads the list file and reconciles it with the scan: folders and files gone from disk drop out
  // and the rest close up, new folders show last, new files last in their folder. No file gives
  // the scan order; a damaged file says "Can not load <file>" and gives the scan order.
  void loadList();
  // Writes the list file (atomically); false when it could not be written.
  bool saveList() const;
  // Checks the list against the loaded resources; on a mismatch prints the reset message to the
  // standard output (no line end) and runs init. True when it rebuilt. Runs at every drawing of a
  // library list: allocates nothing unless it rebuilds.
  bool proverka();

  // Vector position of the folder with number a, or kArrangeNotFound.
  int findFoldIdByArrange(int a) const;
  // Position inside folder entry f of the file with number a, or kArrangeNotFound.
  int findFiles_i_ByArrange(int f, int a) const;
  // Resource index of the file with number a in folder entry f, or kArrangeNotFound.
  int findFiles_id_ByArrange(int f, int a) const;
  // Number of resource n inside its folder, or kArrangeNotFound.
  int arrangeOf(int n) const;
  // The first file entry naming resource n takes the resource's current relative path.
  void changePathstring(int n);

  // Moves folder entry `from` to the place of folder entry `to`; the folders between shift by one.
  // Saves the list. False (nothing changed) for positions out of range.
  bool moveFolder(int from, int to);
  // Moves resource a to a drop target: with onEmptyFolder b is a folder entry without files,
  // otherwise b is the resource under the pointer and `after` says the drop goes below it.
  // Inside a folder only the numbers change; into another folder the file moves on disk (an
  // existing name there gives the first free "stem (k).png"), the brushes' own lists naming the
  // old path follow, and the list is saved. False when nothing changed: indices out of range, or
  // the file could not be moved (then the list, the record and the brushes stay as they were).
  bool moveResource(int a, int b, bool onEmptyFolder, bool after);
  // Renames resource n's file to `name` + ".png" in its folder. False (nothing changed) when the
  // name is refused by isValidFileName, the folder already holds that name or the file could
  // not be renamed. The brushes' own lists follow as for a move, and the brushes drawing with n
  // are saved; the list waits for the next saveList.
  bool renameResource(int n, const std::wstring& name);

 protected:
  // ---- The resources one list arranges ----
  virtual int resourceCount() const = 0;
  virtual const std::wstring& resourcePath(int n) const = 0;
  virtual int resourceFolder(int n) const = 0;
  // Gives resource n its new place after a move or rename (relative path, full path, name).
  virtual void placeResource(int n, int folder, const std::wstring& relativePath) = 0;
  virtual const std::vector<std::wstring>& scannedFolders() const = 0;
  virtual const wchar_t* listFile() const = 0;    // under the profile, "Data/texarr.dat"
  virtual const wchar_t* diskFolder() const = 0;  // under the profile, "Brush/Textures/"
  virtual const char* resetMessage() const = 0;
  // The brushes' own lists: every slot naming `from` names `to`; such brushes are marked changed.
  virtual void repointBrushes(const std::wstring& from, const std::wstring& to) = 0;
  // Marks changed every brush drawing with resource n.
  virtual void markBrushesUsing(int n) = 0;
  // Redraw of the library window, and what else follows a move into folder `folder`.
  virtual void afterMove(int folder) = 0;
  virtual void redrawLibrary() = 0;

 private:
  std::vector<uint8_t> seen_;  // proverka's marks, one per resource
  bool validResource(int n) const;
  bool moveFile(const std::wstring& from, const std::wstring& to) const;
  bool alignToScan();
  void addNewFiles();
};

// Paper textures (texturef, texFolderNames, "Data/texarr.dat", window 14).
class _arrlist : public _arrangelist {
 public:
  int getTextureArrange(int n) const { return arrangeOf(n); }
  bool swapTextures(int a, int b, bool onEmptyFolder = false, bool after = false) {
    return moveResource(a, b, onEmptyFolder, after);
  }
  bool swapTexturesFolder(int from, int to) { return moveFolder(from, to); }
  bool renameTexture(int n, const std::wstring& name) { return renameResource(n, name); }

 protected:
  int resourceCount() const override;
  const std::wstring& resourcePath(int n) const override;
  int resourceFolder(int n) const override;
  void placeResource(int n, int folder, const std::wstring& relativePath) override;
  const std::vector<std::wstring>& scannedFolders() const override;
  const wchar_t* listFile() const override { return L"Data/texarr.dat"; }
  const wchar_t* diskFolder() const override { return L"Brush/Textures/"; }
  const char* resetMessage() const override { return "reset texarr"; }
  void repointBrushes(const std::wstring& from, const std::wstring& to) override;
  void markBrushesUsing(int n) override;
  void afterMove(int folder) override;
  void redrawLibrary() override;
};

// Brush forms (brformf, brformFolderNames, "Data/brformsarr.dat", window 12).
class _arrlist_brforms : public _arrangelist {
 public:
  int getBrformArrange(int n) const { return arrangeOf(n); }
  bool swapBrforms(int a, int b, bool onEmptyFolder = false, bool after = false) {
    return moveResource(a, b, onEmptyFolder, after);
  }
  bool swapBrformsFolder(int from, int to) { return moveFolder(from, to); }
  bool renameBrform(int n, const std::wstring& name) { return renameResource(n, name); }

 protected:
  int resourceCount() const override;
  const std::wstring& resourcePath(int n) const override;
  int resourceFolder(int n) const override;
  void placeResource(int n, int folder, const std::wstring& relativePath) override;
  const std::vector<std::wstring>& scannedFolders() const override;
  const wchar_t* listFile() const override { return L"Data/brformsarr.dat"; }
  const wchar_t* diskFolder() const override { return L"Brush/Brforms/"; }
  const char* resetMessage() const override { return "reset brformsarr"; }
  void repointBrushes(const std::wstring& from, const std::wstring& to) override;
  void markBrushesUsing(int n) override;
  void afterMove(int folder) override;
  void redrawLibrary() override;
};

extern _arrlist texarr;
extern _arrlist_brforms brformsarr;
