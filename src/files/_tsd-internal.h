// Shared between the own-format container and its embedded blocks; not for other callers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "files/_docstage.h"

// PNG and JPEG in memory. Decoders give exactly `channels` bytes per pixel.
bool tsdEncodePng(int w, int h, int channels, const uint8_t* pixels, std::vector<uint8_t>& out);
bool tsdDecodePng(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out);
bool tsdDecodeJpeg(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out);

// Pixels of `stride` bytes to `channels` planes of n bytes each, and back; the row order of
// PackBits data.
void tsdSplitPlanes(const uint8_t* pixels, size_t n, int stride, int channels, uint8_t* planes);
void tsdInterleavePlanes(const uint8_t* planes, size_t n, int channels, uint8_t* pixels, int stride);

// Keeps texture names taken from files inside the textures folder: one path component, no dots
// alone, no separators or control characters, bounded length.
bool tsdSafeTextureComponent(const std::wstring& s);
