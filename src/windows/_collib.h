// Colour library, swatches, recent colours and brushes, tooltips, hold-key pop-ups and Lab tables.
#pragma once

struct _rgbaf;

class _swatches {
 public:
  int current = 0;
};

class _mlab {
 public:
  void changeMaincolor(int from, int to);
  // Recolours a control colour with the interface colouring tool.
  void paintWnds(_rgbaf* colour);
};

class _collib {
 public:
  void load(int source);
};

class _recentcolors {
 public:
  void addColor();
};

class _recentbrushes {
 public:
  int count = 0;
};

class _fastwnd {
 public:
  int id = -1;
};

class _tooltips {
 public:
  void calculateTimer();
  // Asks for the tooltip of a control under the pointer; true when it takes the message.
  bool seekCurrentTip(int owner, int kind, int controlIndex, int tooltipKey);
};

extern _swatches swat;
extern _mlab mlab;
extern _collib collib;
extern _recentcolors reccol;
extern _recentbrushes recbru;
extern _fastwnd fastwnd;
extern _tooltips tooltips;
