// Seamless (wrap-around) painting mode.
#pragma once

class _seamless {
 public:
  int on = 0;
};

extern _seamless seaml;
