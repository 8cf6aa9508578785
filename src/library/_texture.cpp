// Paper textures (declared in _texture.h).
#include "library/_texture.h"

void _texture::destructor() {
  // pending: frees the texture's buffers
}
