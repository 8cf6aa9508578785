// The drop-down list record `combo` of the interface: what window 44 shows and whom it answers.
#pragma once
#include <cstdint>
#include <string>

#include "platform/_globalMATH.h"

class _combobox {
 public:
  static constexpr int kMaxItems = 50;
  int32_t itemCount = 0;
  int32_t ownerWnd = -1;            // receives the answer
  uint8_t separatorAfter[150] = {};  // a divider follows entry i
  int32_t listMode = 0;  // 0 entry list, 1 name input, 3 brush link toggles, 4 brush toggles, 5 layer highlight
  int32_t comboId = 0;   // chosen by the opener to tell its lists apart
  int32_t chosenIndex = -1;
  int32_t currentIndex = -1;  // the entry shown as current when the list opens
  int32_t listWidth = 100;

  // The width is the list's own: the shortcut presets' sub-list opens wider than its entries need.
  void Set(int owner, int width, int currentIndex, int comboId, int x, int y);
  void Set(int owner, int width, int currentIndex, int comboId, int x, int y, _rgbaf background);
  // Entries beyond the 50 the list can show are dropped.
  void addItem(const wchar_t* text);
  void addItemIcon(const wchar_t* text, int icon);
  void addItemIcon(const wchar_t* text, int icon, _rgbaf colour);
  void addRazdelitel();
  void SetNewfolder(int owner, int x, int y, int comboId);
  void SetNewfolder(int owner, int x, int y, int comboId, const wchar_t* text);
};
