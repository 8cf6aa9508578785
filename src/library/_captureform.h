// Capture of a brush form or texture from the layer.
#pragma once

class _captureform {
 public:
  int active = 0;
};

extern _captureform captureform;
