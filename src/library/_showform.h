// Brush-form viewer.
#pragma once

class _showform {
 public:
  int active = 0;
};

extern _showform showform;
