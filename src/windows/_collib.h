// Colour library, swatches, recent colours and brushes, tooltips, hold-key pop-ups and Lab tables.
#pragma once
#include <cstdint>
#include <vector>

struct _rgbaf;

// The 100 stored colours of the swatches panel (window 36), kept with the workspace.
class _swatches {
 public:
  uint8_t rgb[100][3];  // r, g, b
  int current = 0;
  // Random colours from the interface's own generator.
  _swatches();
};

class _mlab {
 public:
  // One pixel between RGB and the current Lab variant, in place, through the conversion tables.
  void RGB2LAB_table(uint8_t* rgb);
  void LAB2RGB_table(uint8_t* lab);
  void changeMaincolor(int from, int to);
  // Recolours a control colour with the interface colouring tool.
  void paintWnds(_rgbaf* colour);
  // Lab on the 0..255 scale (L 0..255, a and b centred on 128) and RGB bytes.
  static void lab255ToRgb(const uint8_t lab[3], uint8_t rgb[3]);
  static void rgbToLab255(const uint8_t rgb[3], uint8_t lab[3]);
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
  std::vector<int32_t> brushes;  // brush indices of the strip, in its order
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
