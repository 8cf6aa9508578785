// Brush categories: the tabs of the brush library panel, one per folder of "Brush/Settings/", and
// the separator lines between tabs.
//
// Each category folder holds "ico.dtt": int32 version (142), int32 icon id, int32 tab place, file
// string name. The profile's "Data/gsep.dat" holds int32 version (250), int32 n, n x int32 place.
//
// Defined in _brgroups.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr int32_t groupIconFileVersion = 142;
inline constexpr int32_t groupSeparatorsFileVersion = 250;
inline constexpr int brushPanelFirstTab = 10;  // tab buttons of window 11 start here

class _brushgroup {
 public:
  int32_t arrange = -1;  // place among the tabs, 0 first
  std::wstring dirName;  // folder under "Brush/Settings/"
  int32_t icon = 0;      // index into groupiconf
  std::wstring name = L"Untitled Category";
  int32_t listScroll = 0;  // the brush list's scroll while this category shows
  int32_t iconId = 0;      // the icon id "ico.dtt" gave, written back while no scanned icon has it
};

class _brgroups {
 public:
  // A line between the tabs at places place - 1 and place; the geometry is the panel's last layout.
  struct _gsep {
    int32_t place = 0;
    float x = 0, y = 0, length = 0;
  };

  int32_t count = 0;
  std::vector<_brushgroup> categories;
  int32_t firstTabButton = 0;
  std::vector<_gsep> separators;

  // "ico.dtt" of the folder (full path ending in "/") into category k; a missing or short file
  // changes nothing. False when nothing was read.
  bool loadIconsForBrushgroups(int k, const std::wstring& folder);
  // Writers: false, with "Error save ico" / "Error save separators" shown unless report is false,
  // when the file could not be written; the old file then stays as it was.
  bool saveIconForBrushgroup(int k, bool report = true);
  // Every category in index order; one that cannot be written does not stop the others, and
  // only the first failure is shown.
  bool saveIconsForBrushgroups(bool report = true);
  bool loadBrushGroupsSeparators();
  bool saveBrushGroupsSeparators(bool report = true);
  // The readers over an open stream (also what the fuzz target drives).
  bool readIconFile(int k, FILE* f);
  bool readSeparatorsFile(FILE* f);

  // Drops separators out of 0 .. count and all but the first of equal places.
  void eraseSameSeparators();
  // A separator behind the current tab, once.
  void addCategorySeparator();
  // Moves category `dragged` to tab place `place`; the others close and open the gap, and the
  // separators stay before the tabs they stood before.
  void swapGroup(int dragged, int place);
  // The first category at tab place a, -1 none.
  int findIdByArrange(int a) const;
  // Makes the tab places a permutation of 0 .. count - 1.
  void correctArrange();
  // Window 11's buttons: title bar, the panel's seven buttons, one tab per category.
  void remakeGroupsBtns();
  void clear();
};

extern _brgroups brgroups;
