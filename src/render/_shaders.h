// GPU painting engine and the shader kit of the interface.
#pragma once

class _mshaders {
 public:
  unsigned strokeTex[2] = {0, 0};  // the two stroke work textures
  void preinit();
  void init();
  void docInit();
  void cheackSupportFunc();
  bool Enable(int mode);
  void createBrformsTextures(bool now);
  void getDirty(int mode);
  void putDirty();
  void clearTexture(unsigned* texture);
  void prepareBlur();
  void copyLaytexturesToMtextures();
  void returnFromMixer(bool restore);
};

class _mshadersirf {
 public:
  void init();
};

extern _mshaders shad;
extern _mshadersirf shirf;
