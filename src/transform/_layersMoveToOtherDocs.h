// Moving layers into another document by resting over its tab.
#pragma once

class _layersMoveToOtherDocs {
 public:
  void calcTimer();
};

extern _layersMoveToOtherDocs lmio;
