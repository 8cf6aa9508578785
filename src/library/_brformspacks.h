// Brush-form packs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One pack file: a named set of form ids.
class _pack {
 public:
  std::wstring fileName;  // folder, "/", file name, under "Brush/Packs/"
  int32_t folderIndex = 0;
  // pending: the ids and name read by the pack reader
};

struct _packfolder {
  std::wstring name;
  bool open = true;
};

class _brformspacks {
 public:
  int current = 0;
  std::vector<int> ids;
  // Entry 0 is an empty placeholder, the packs follow from 1 in folder and file order.
  std::vector<_pack> packs;
  std::vector<_packfolder> folders;
  int count() const { return int(packs.size()); }
};

extern _brformspacks bfp;
