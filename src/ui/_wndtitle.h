// Window captions and pack tabs.
#pragma once

class _wndtitle {
 public:
  int dragging = 0;
};

extern _wndtitle wtit;
