// Brush icons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class _brprev {
 public:
  int count = 0;
  std::vector<std::wstring> paths;  // folder, "/", file name of each icon, under "Brush/Brprevs/"
  std::vector<int32_t> wris;        // persistent id of each icon
  std::vector<int32_t> folderIndex;  // of each icon, into folderNames
  std::vector<uint8_t> present;
  std::vector<std::wstring> folderNames;  // the icon folders in scan order
  int folderCount = 0;
  // Computes and stores the id of icon n from its path.
  void getWri(int n);
  // Persistent id of icon `index`, and the index of the icon with id `id` (0 when none).
  int idOf(int index) const;
  int indexOfId(int id) const;
};

extern _brprev brprev;
