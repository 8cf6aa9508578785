// Manager of panels torn off into separate windows; this platform has none, so every
// operation answers as if no torn-off window existed.
#pragma once
#include <cstdint>

class _subwnd {
 public:
  int32_t index = -1;
};

class _winwnd {
 public:
  int32_t count = 0;
  int32_t active = -1;
  void* first = nullptr;
  void* second = nullptr;
  int32_t value = 0;
  uint8_t flag = 0;

  bool isSubWnd(int) const { return false; }
  bool isActiveWnd(int) const { return false; }
  int getIfromWNDid(int) const { return -1; }
  int calcForWndtitleObvodka(bool) const { return 0; }
  void createMainWindow() {}
  void drawSubWindows() {}
  void minimizeSubwnds() {}
};

extern _winwnd winwnd;
