// Shared between the own-format container and its embedded blocks; not for other callers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "brush/_rulerstates.h"
#include "document/_docstat.h"
#include "document/_doctex.h"
#include "document/_layer.h"
#include "tools/_kalei.h"

// Everything a load reads before any document is touched.
struct _tsdStage {
  int32_t w = 0, h = 0, count = 0;
  int32_t clPos = 0, refPos = 0;
  int32_t colorMode = 0, bgPreset = 0;
  uint8_t bg[3] = {255, 255, 255};
  int32_t dpi = 72;
  uint8_t rulersOn = 0, mirrorOn = 0;
  int32_t guideMode = -1;
  _rulerstates rulerStates;
  _doctex tex;
  _docstat stat;
  _kalei kalei;
  std::unique_ptr<_layer[]> layers;
};

// PNG and JPEG in memory. Decoders give exactly `channels` bytes per pixel.
bool tsdEncodePng(int w, int h, int channels, const uint8_t* pixels, std::vector<uint8_t>& out);
bool tsdDecodePng(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out);
bool tsdDecodeJpeg(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out);

// Pixels of `stride` bytes to `channels` planes of n bytes each, and back; the row order of
// PackBits data.
void tsdSplitPlanes(const uint8_t* pixels, size_t n, int stride, int channels, uint8_t* planes);
void tsdInterleavePlanes(const uint8_t* planes, size_t n, int channels, uint8_t* pixels, int stride);

// pending: these become flags of the program-wide scratch holder when it lands.
extern bool tsdPlaceImageMode;

// Keeps texture names taken from files inside the textures folder: one path component, no dots
// alone, no separators or control characters, bounded length.
bool tsdSafeTextureComponent(const std::wstring& s);
