// Striped highlight of the layers being moved.
#pragma once

class _shinelayers {
 public:
  int active = 0;
  void init();
  void onTimer();
};

extern _shinelayers shinel;
