// Double brush: the link between a brush and its partner.
#pragma once

class _dblbrush {
 public:
  void proverka();
  void toggleDoubleBrush();
  // Factory copies and files of the partner of brush `mainIndex`.
  void saveDefaultDoubleBrush(int mainIndex);
  void loadDefaultDoubleBrush(int mainIndex);
  void deleteDoubleBrushFiles(int mainIndex);
};

extern _dblbrush dblb;
