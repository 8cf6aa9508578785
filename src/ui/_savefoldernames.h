// Folder memory of the brush-form list (window 12, list 0) and the texture list (window 14,
// list 0) (_savefoldernames.cpp): which folders the user left open or closed, by name. The lists
// are rebuilt whenever their libraries change; the rebuilds call the remember function before
// and the restore function after, and the states last from run to run in "Data/folders.dat".
//
// "Data/folders.dat", little-endian: int32 version 230, int32 count of brush-form folders, that
// many records (a file string, then one byte: 1 open, 0 closed), int32 count of texture folders,
// that many records. A file holding no folder is 12 bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class _folder;

struct _saveFolderNamesfolder {
  std::wstring name;
  bool open = true;
};

constexpr int32_t kFolderMemoryVersion = 230;
// The most folders of one list and the longest name (16-bit units) the file may hold; a file
// over either is damaged.
constexpr int32_t kFolderMemoryMaxFolders = 100000;
constexpr int32_t kFolderMemoryMaxName = 4096;

class _saveFolderNames {
 public:
  std::vector<_saveFolderNamesfolder> brforms;
  std::vector<_saveFolderNamesfolder> textures;

  void rememberBrformsFolds();
  void rememberTexturesFolds();
  void restoreBrformsFolds();
  void restoreTexturesFolds();
  // Reads "Data/folders.dat" and restores both lists. A missing or damaged file changes nothing:
  // the memory and the lists keep their states.
  void load();
  // Remembers both lists and writes "Data/folders.dat" atomically. False, after one message, when
  // the file could not be written (the old file stays).
  bool save();

  // ---- The steps above, on any folders and any stream ----
  // Every folder's name and open flag; a list without folders keeps the memory as it was.
  static void remember(const std::vector<_folder>& folders, std::vector<_saveFolderNamesfolder>& memory);
  // For each remembered name in order, the first folder of that name takes its state.
  static void restore(std::vector<_folder>& folders, const std::vector<_saveFolderNamesfolder>& memory);
  // The whole file into brforms and textures. False, with both untouched, when the file is short,
  // a count is negative or over the bytes left or kFolderMemoryMaxFolders, a name runs past the
  // bytes left or over kFolderMemoryMaxName, or a flag is neither 0 nor 1.
  bool read(FILE* f);
  bool write(FILE* f) const;
};

extern _saveFolderNames saveFolderNames;
