// Category and brush icon images (_iconimage.cpp): decoded once, checked, widened to RGBA and
// uploaded on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _iconimage {
  static constexpr int maxSide = 1024;  // a larger file loads like an unreadable one
  int32_t width = 0, height = 0;
  int32_t channels = 0;       // of the file: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  std::vector<uint8_t> rgba;  // width x height x 4, every file widened

  // False when the bytes are no image of at most maxSide on either side.
  bool decode(const uint8_t* bytes, size_t n);
  bool load(const std::wstring& path);
  // The pixels back in the file's own channel count.
  std::vector<uint8_t> filePixels() const;
  // 1 when the brush list draws the icon framed: no alpha in the file, or the first pixel of the
  // middle row is (almost) transparent.
  int32_t frameFlag() const;
  // A mipmapped texture of the pixels (mirrored repeat, the library's sharpness bias); 0 without
  // a current GL context.
  uint32_t upload() const;
};

// Why an image cannot become an imported brush icon, or null when it can: it must be square and
// 256, 128 or 64 pixels on a side.
const wchar_t* brushIconSizeError(int width, int height);

// Deletes a texture made by upload (0 is left alone).
void deleteIconTexture(uint32_t& texture);
