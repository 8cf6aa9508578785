// Stabiliser presets: named copies of the stabiliser settings, kept in
// "Data/stabpresets.tsrstab" and exchanged as ".tsrstab" files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "brush/_brush.h"

inline constexpr int32_t stabPresetsFileVersion = 210;

// One preset: a whole stabiliser record and its name.
class _stabprs {
 public:
  _stabilizer stab;
  std::wstring name;
  void setFromBrushstabilizer();
};

class _stabpresets {
 public:
  std::vector<_stabprs> presets;
  int32_t current = -1;  // the selected preset, -1 none

  int getSize() const { return (int)presets.size(); }
  void set();
  void remakeItems();
  void load();
  // Reads a presets file; with append its presets follow the list, otherwise they replace it.
  // A file that cannot be read whole changes nothing and gives false.
  bool loadfile(const std::wstring& path, bool append);
  bool save(std::string* error = nullptr);
  void deleteCurPreset();
  void addNewPreset();
  void addNewPreset(const std::wstring& name);
  void Import(bool append);
  void Export();
  void resetToDefault();

  // The presets of a ".tsrstab" file held in memory; false when it is damaged.
  static bool parse(const void* data, size_t bytes, std::vector<_stabprs>& out);
  static bool writeFile(const std::wstring& path, const std::vector<_stabprs>& list, std::string* error = nullptr);
  // The export name for what the save panel returned: ".tsrstab" appended unless it is there.
  static std::wstring exportName(const std::wstring& chosen);
};

extern _stabpresets stabpresets;
