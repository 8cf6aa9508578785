// Double brush: the link between a brush and its partner.
#pragma once

class _dblbrush {
 public:
  void proverka();
  void toggleDoubleBrush();
};

extern _dblbrush dblb;
