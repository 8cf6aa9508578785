// Form packs (_brformspacks.cpp): named sets of brush forms, one small file each in the folders of
// "Brush/Packs/", that a brush can take as its own form list.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One pack.
class _pack {
 public:
  static constexpr int maxForms = 60;  // a pack file holds 1 to 60 form ids
  static constexpr int32_t fileVersion = 142;

  int32_t count = 3;         // forms in the pack
  int32_t slots[maxForms] = {};  // indices into brformf
  uint8_t present = 1;       // 0 once deleted: the entry keeps its place until the next scan
  std::wstring fileName;     // folder, "/", file name, under "Brush/Packs/"
  std::wstring name = L"set";
  int32_t selected = 0;      // slot chosen in the form library
  int32_t folderIndex = 0;
};

// The pack file: version 142, the form count n, the name (file string), then n form ids.
// Reads one into `pack` (slots by the first form of each id, form 0 for an unknown id). False,
// with `pack` untouched, when the count is outside 1..60 or any field runs past the end.
bool readPackFile(FILE* f, _pack& pack);
bool writePackFile(FILE* f, const _pack& pack);

struct _packfolder {
  std::wstring name;
  bool open = true;
  uint8_t present = 1;  // 0 once deleted
};

class _brformspacks {
 public:
  int current = 0;  // the chosen pack, 0 none
  std::vector<int> ids;
  // Entry 0 is an empty placeholder, the packs follow from 1 in folder and file order.
  std::vector<_pack> packs;
  std::vector<_packfolder> folders;
  int count() const { return int(packs.size()); }

  // Reads the pack file at a full path into pack n; a damaged or unreadable file says
  // "Can not load pack.dat" and leaves the pack as it was.
  bool load(const std::wstring& path, int n);
  // Writes the file of every present pack from 1 on; each that cannot be written is reported
  // ("Can not save bfpack at:") and the others are still written. False when one failed.
  bool save();
  // A new pack of three slots holding the first present form, in pack folder `folder` (clamped),
  // under a free random name; its file waits for the next save. Its index, or -1 with "You must
  // create folder thirst" when there is no pack folder.
  int newPreset(int folder);
  // A new pack folder named `name` (isValidFileName) with a first pack: the folder's index, -1
  // when it cannot be made.
  int createFolderForPacks(const std::wstring& name);
  // Deletes the chosen pack and its file; the choice goes back to 0.
  bool deleteCurrentPreset();
  // Deletes pack folder `folder` (clamped) with its packs; the choice goes back to 0.
  bool deletePacksFolder(int folder);
};

extern _brformspacks bfp;
