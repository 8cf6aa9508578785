// GPU side of the display compositor.
#include "render/_shaders.h"

void _mshaders::readDataFromShaderToLdataf(bool) {
  // pending: reads the GPU stroke textures under the dirty rectangle back into ldataf
}

void _mshaders::readDataFromShaderToRenderdata(bool) {
  // pending: fills the dirty rectangle of renderData with the GPU composite (hybrid mode)
}

void _mshaders::copyUnderlayerToTextures(int, int, int, int) {
  // pending: uploads the underlayer (or a rectangle of it) into the engine's under-layer tiles
}
