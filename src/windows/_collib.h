// Colour library, swatches, recent colours and brushes, tooltips, hold-key pop-ups and Lab tables.
#pragma once

class _swatches {
 public:
  int current = 0;
};

class _mlab {
 public:
  void changeMaincolor(int from, int to);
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
};

extern _swatches swat;
extern _mlab mlab;
extern _collib collib;
extern _recentcolors reccol;
extern _recentbrushes recbru;
extern _fastwnd fastwnd;
extern _tooltips tooltips;
