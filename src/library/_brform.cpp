#include "library/_brform.h"

void _brform::destructor() {
  // pending: frees the form's textures and buffers
}
