// Window captions and pack tabs.
#pragma once

class _wndtitle {
 public:
  int dragging = 0;
  // The pointer is on the empty part of the pack title strip of window n.
  bool mouseInEmptyShapkaZone(int n);
};

extern _wndtitle wtit;
