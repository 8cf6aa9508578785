// Seamless (wrap-around) painting mode.
#pragma once

class _seamless {
 public:
  int on = 0;
  int showEdges = 0;  // the tile edges are drawn while painting seamlessly
};

extern _seamless seaml;
