// Brush forms, the tips (declared in _brform.h).
#include "library/_brform.h"

void _brform::destructor() {
  // pending: frees the form's textures and buffers
}

int findIdbyWri(int wri) {
  for (size_t i = 0; i < brformf.size(); i++)
    if (brformf[i].wri == wri) return (int)i;
  return 0;
}
