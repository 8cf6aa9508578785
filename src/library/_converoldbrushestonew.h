// One-time conversion of brushes of old versions.
#pragma once

class _converoldbrushestonew {
 public:
  void convertOldBrushToNew();
};

extern _converoldbrushestonew cobton;
