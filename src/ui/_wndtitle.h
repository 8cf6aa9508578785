// Window packs: windows stacked as tabs in the title bar of the one shown; and the collapsible
// option groups of the brush window. Defined in _wndtitle.cpp.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/_globalMATH.h"

// One tab of a pack.
struct _wzakl {
  int32_t id = -1;     // window
  int32_t x = 0;       // window units from the title bar's left edge, set when drawn
  int32_t width = 0;
};

class _wndpack {
 public:
  std::vector<_wzakl> tabs;  // tab order
  int32_t current = 0;       // the shown tab
  int32_t tabsEnd = 0;       // where the last tab ends, window units, set when drawn

  // Shows tab `tab` where the current one is (also in its column).
  void switchZakladka(int tab);
  // Tears the current tab's window out and starts dragging it under the pointer.
  void disconnectCurZakl();
  // Exchanges the current tab's record with tab `tab`'s, which becomes current.
  void changeCurrent(int tab);
  // Tab of window `id`, 0 when absent.
  int findIdByIdw(int id) const;
};

class _wndtitle {
 public:
  std::vector<_wndpack> packs;  // a pack's index is its place here
  int32_t grabX = 0;   // while a tab is dragged: pointer x - window x - Scale x tab x at the press
  int32_t pressY = 0;  // ... and the pointer y at the press

  // Tab clicks and drags and drops onto title bars; sees every pointer message before the interface.
  void getMessage(unsigned msg);
  // Adds `dragged` (or its whole pack) to the pack of `target`, which it replaces on the screen.
  void addWndToPack(int target, int dragged);
  void deleteWpack(int pack);
  // Draws the tabs in the title bar of the shown window and records where each lies.
  void drawCaption(int pack);
  // While a window is dragged, outlines the window whose title bar would take it.
  void drawObvodka();
  // The pointer is on the part of window n's title bar right of its tabs (the part that drags).
  bool mouseInEmptyShapkaZone(int n);
  int getNum() const { return int(packs.size()); }
  // The window's tab strip: from the left to tabsEnd over the caption height.
  bool mouseInTabs(int n);
  // The tab of pack p under the pointer that is not the current one, -1 none.
  int tabUnderPointer(int p);
};

extern _wndtitle wtit;

// A collapsible option group of the brush window.
class _wndgroup {
 public:
  std::wstring caption;
  uint8_t open = 1;
  _rgbaf colour;
  float x = 0, y = 0;   // window units
  int16_t index = 0;
  int16_t owner = 0;
  float height = 20, width = 100;

  void getMessage(unsigned msg);
  void OpenClose();
  void draw();
};

// How the brush library shows its groups; stored with the interface state.
struct _wndbrushes_groups {
  float itemSize = 60;
  int32_t value = 0;
  float secondValue = 0;
  uint8_t flag = 0;
  uint8_t reserved[32] = {};
  int32_t a = 0;
  int32_t b = -1;
};
