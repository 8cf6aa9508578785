#include "render/_shaders.h"

void _mshaders::preinit() {
  // pending: loads the brush shader programs from "Sdata/Shaders" and the quad vertex buffer
}

void _mshaders::init() {
  // pending: creates the GPU work textures and the read-back buffer
}

void _mshaders::docInit() {
  // pending: rebuilds the GPU tile grids of the current document
}

void _mshaders::cheackSupportFunc() {
  // pending: decides whether the GPU path supports the current brush, tool, filter and options
}

bool _mshaders::Enable(int mode) {
  // pending: true when the GPU painting engine is supported and switched on
  return false;
}

void _mshaders::createBrformsTextures(bool now) {
  // pending: creates the textures of all brush forms
}

void _mshaders::getDirty(int mode) {
  // pending: reads back the brush's carried paint colour
}

void _mshaders::putDirty() {
  // pending: writes the brush's carried paint colour
}

void _mshaders::clearTexture(unsigned* texture) {
  // pending: clears one texture to transparent
}

void _mshaders::prepareBlur() {
  // pending: clears the blend work textures before the next smudging stroke
}

void _mshaders::copyLaytexturesToMtextures() {
  // pending: copies the layer tiles into the 16-bit stroke working tiles
}

void _mshaders::returnFromMixer(bool restore) {
  // pending: switches the engine back from the mixing pad to the document
}

void _mshadersirf::init() {
  // pending: loads the interface programs from "Sdata/Shadersirf"
}
