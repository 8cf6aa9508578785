// Solo and isolate view of layers.
#pragma once

class _sololayer {
 public:
  void calcOnChangeLayerIso(bool force);
};
