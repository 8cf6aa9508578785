// Sorted lists of textures and brush forms.
#pragma once
#include <vector>

class _arrlist {
 public:
  std::vector<int> ids;
};

class _arrlist_brforms {
 public:
  std::vector<int> ids;
};

extern _arrlist texarr;
extern _arrlist_brforms brformsarr;
