// libFuzzer target over the brush-form and paper-texture loaders: a selector byte (even: a form,
// odd: a texture) followed by the image file, read from memory as the background loader reads it
// from disk, then given its preview pixels. Whatever the bytes, the result is a loaded resource
// whose buffers match its recorded sizes. Build and run: see fuzz/build.sh.
#include <cstdint>
#include <cstdlib>

#include "library/_brform.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
  return 0;
}

static void checkForm(const uint8_t* data, size_t size) {
  _brform f;
  f.loadDataFromMemory(data, size);
  const size_t ch = size_t(f.channels);
  if (f.loaded != 1 || ch < 1 || ch > 4 || f.side < 2) std::abort();
  if (f.side > _brform::maxFileSide * 1415 / 1000 + 1) std::abort();
  if (f.square.size() != size_t(f.side) * size_t(f.side) * ch) std::abort();
  const std::vector<uint8_t>* copies[3] = {&f.copy32, &f.copy64, &f.copy128};
  for (int i = 0; i < 3; i++) {
    const size_t s = size_t(32) << i;
    if (copies[i]->size() != (size_t(f.side) >= s ? s * s * ch : 0)) std::abort();
  }
  f.makePreviewTextureData();
  if (f.previewReady != 1 || f.previewPixels.size() != ch * 4096) std::abort();
}

static void checkTexture(const uint8_t* data, size_t size) {
  _texture t;
  t.loadDataFromMemory(data, size);
  const size_t ch = size_t(t.channels), px = size_t(t.width) * size_t(t.height);
  if (t.loaded != 1 || ch < 1 || ch > 4 || t.width < 1 || t.height < 1) std::abort();
  if (t.width > _texture::maxFileSide || t.height > _texture::maxFileSide) std::abort();
  if (t.grey.size() != px || t.colour.size() != (ch > 1 ? px * ch : 0)) std::abort();
  if (!(t.mean > 0 && t.mean < 1)) std::abort();
  t.makePreviewTextureData();
  int w = 0, h = 0;
  t.getTextureWidthHeightByScale(256, w, h);
  if (w < 1 || h < 1 || t.previewPixels.size() != size_t(w) * size_t(h) * ch) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] % 2 == 0) checkForm(data + 1, size - 1);
  else checkTexture(data + 1, size - 1);
  return 0;
}
