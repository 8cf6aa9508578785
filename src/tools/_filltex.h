// Fill with a texture: the bucket fill and fill-all paint a library texture, scaled, offset and
// repeated plain or mirrored, instead of a flat colour.
#pragma once

#include <cstdint>
#include <vector>

// The fill options' sliders whose drag shows the live preview: scale, offset x, offset y.
inline constexpr int kFillTexSliderFirst = 237, kFillTexSliderLast = 239;

class _filltex {
 public:
  uint8_t colorHandling = 0;  // 0 the texture's colours, 2 tint the main colour, 3 mask the main colour
  int32_t texture = 0;        // index into texturef
  int32_t width = 0, height = 0;  // the prepared copy
  int32_t fillSize = 512;     // scale the copy was prepared for
  float scale = 512;          // the scale slider (longer side in pixels)
  float offsetX = 0, offsetY = 0;  // the offset sliders, as fractions of the scaled size
  uint8_t invert = 0;
  int32_t pixelOffsetX = 0, pixelOffsetY = 0;
  uint8_t mirror = 0;         // mirrored repeat instead of plain repeat
  int32_t channels = 1;       // of the prepared copy: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  std::vector<uint8_t> data;  // width x height x channels, rows top down
  uint32_t previewTex = 0;

  // Prepares the scaled copy of the chosen texture; the fills call it once before getTexPixel.
  void makeTexdata();
  // The RGBA of the texture fill at document pixel (x, y) into out; returns the alpha. Positions
  // left of or above the origin tile on seamlessly.
  float getTexPixel(uint8_t* out, int x, int y) const;
  // The RGBA of n pixels of document row y from column x on into out (4 bytes a pixel): the bytes
  // getTexPixel gives pixel by pixel, made one repeat at a time, for fills that paint whole rows.
  void getTexRow(uint8_t* out, int x, int y, int n) const;
  // The live preview over the canvas while a fill slider is dragged with the fill tool chosen;
  // called every frame after the document overlays, it lets the preview texture go otherwise.
  void drawPreview();

 private:
  // Steps shared by makeTexdata and drawPreview: valid index, scaled size, pixel offsets.
  void prepareSize();
  // The prepared copy is there and matches its size and channels.
  bool ready() const;
};
