// What the dab writers share: a dab's fixed values, one pixel while the options shape it, and
// the modifiers the round and brush-tip dabs both apply (_mazok-dab-round.cpp).
#pragma once
#include <cstdint>

class _DOCUMENT;
class _brush;
struct _dabtexture;

namespace dabpx {

// What every pixel of one dab reads, fixed before the first pixel: the document, the brush's
// values at the dab, the disc's geometry and the options that shape the pixels.
struct Dab {
  _DOCUMENT* D = nullptr;
  _brush* B = nullptr;
  uint16_t* buf = nullptr;   // the stroke buffer
  uint16_t* mask = nullptr;  // the double brush's mask buffer
  int64_t W = 0, H = 0, total = 0;
  float col[3] = {};         // colour 0..255
  float M = 0;               // the colour's alpha as given (wet paint stores it)
  float opacity = 0, A = 0;  // opacity.cur, and the dab's alpha: colour alpha x opacity / 255
  float size = 0, R = 0, Rp = 0, W0 = 0, boost = 0, limit2 = 0, inner2 = 0, k = 0;
  float fx0 = 0, fy0 = 0;    // sub-pixel part of the offsets
  int64_t ix = 0, iy = 0;
  int64_t cs = 0, ce = 0, rs = 0, re = 0;  // the box of offsets the dab may touch, clipped
  const float* fade = nullptr;     // the hardness curve's table
  const float* falloff = nullptr;  // fall-off by whole squared distance, or null
  const _dabtexture* tex = nullptr;
  int64_t tw = 1, th = 1;
  float cosT = 1, sinT = 0;
  float U0 = 1, texEffect = 0, gradAmount = 0;
  int gradMode = -1, texMode = 0;
  bool pickMode = false, maskWriter = false, maskReader = false, texOn = false, texColour = false;
  bool aa = false, curve = false, edgeAA = false, wholePixel = false;
  bool wet = false, seamless = false, selOn = false, cloneOn = false, dither = false, paper = false;
  bool lab = false;  // the gradient's RGB colours become the document's Lab
  // The stroke write's numbers: the alpha and transparency from which a pixel is written without
  // reading, the transparency below which the stroke is kept under it, and the colour's rounding.
  float solidAlpha = 0.999f, solidU = 1, capU = 0.999f, colourRound = 0.5f;
};

// One pixel of the dab while the options shape it.
struct DabPixel {
  float alpha = 0;
  float col[3] = {};
  float Mp = 0;          // the stroke alpha wet paint stores
  float cloneAlpha = 1;  // the clone source's alpha
  float X = 1;           // the double brush's mask factor
  float U = 1;           // transparency: the highest alpha the stroke may reach here
};

// The options every dab writer reads from the brush and the document (d.D and d.B set first).
void brushOptions(Dab& d);
// n-periodic index of v.
int64_t wrap(int64_t v, int64_t n);
// Clone stamp: the source's colour, and its alpha on top of the dab's.
void cloneSource(DabPixel& p, int64_t index);
// Double brush, main object: the partner's mask shapes the dab.
void doubleBrushMask(const Dab& d, DabPixel& p, int64_t pixel);
// Brush texture at canvas pixel (px, py): its grey changes alpha and transparency by the
// texture mode, its colour (or grey) tints the colour.
void texture(const Dab& d, DabPixel& p, int64_t px, int64_t py);

// The stroke-buffer write of a shaped pixel: an opaque dab under full transparency writes
// without reading; below 1 the blend keeps the stroke under its transparency, and wet paint
// stores its own alpha.
void writeStroke(const Dab& d, const DabPixel& p, uint16_t* s, int64_t pixel);

}  // namespace dabpx
