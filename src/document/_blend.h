// The 27 blend modes on one pixel and on rows of pixels.
//
// Every function changes bytes 0..2 of the destination only; alpha is the caller's business.
// The forms with a `mode` argument are the ones worker threads use; the short forms read the global
// `blendmode` and the current document's colour mode, for callers that set the global first.
#pragma once

#include <atomic>
#include <cstdint>

enum _blendmodes : int32_t {
  BM_NORMAL = 0, BM_DISSOLVE, BM_DARKEN, BM_MULTIPLY, BM_COLORBURN, BM_LINEARBURN, BM_DARKERCOLOR,
  BM_LIGHTEN, BM_SCREEN, BM_COLORDODGE, BM_LINEARDODGE, BM_LIGHTERCOLOR, BM_OVERLAY, BM_SOFTLIGHT,
  BM_HARDLIGHT, BM_VIVIDLIGHT, BM_LINEARLIGHT, BM_PINLIGHT, BM_HARDMIX, BM_DIFFERENCE, BM_EXCLUSION,
  BM_SUBTRACT, BM_DIVIDE, BM_HUE, BM_SATURATION, BM_COLOR, BM_LUMINOSITY,
  BM_COUNT
};

// The mode the short forms apply; written by atomic exchange before blending or starting a job.
extern std::atomic<int32_t> blendmode;

// The four-character PSD key of mode m (0..26), trailing spaces included; "norm" for anything else.
const char* blendModePsdKey(int m);
// The mode of a PSD key (4 bytes, not terminated); -1 when the key is unknown.
int blendModeFromPsdKey(const char* key);

// Colour mode of the current document (0 RGB, 1 and 2 Lab) that the short forms apply.
int blendColorMode();

// Source over an opaque destination: a weight of the source, b of the destination.
void blend(const uint8_t* src, uint8_t* dst, float a, float b, int mode, int colorMode);
// Source over a destination of coverage `cover` (its alpha 0..1).
void blendf(const uint8_t* src, uint8_t* dst, float a, float b, float cover, int mode, int colorMode);
// A 16-bit stroke-buffer pixel (colour x 257) over a layer pixel.
void blendf(const uint16_t* src, uint8_t* dst, float a, float b, float cover, int mode, int colorMode);

void blend(const uint8_t* src, uint8_t* dst, float a, float b);
void blendf(const uint8_t* src, uint8_t* dst, float a, float b, float cover);
void blendf(const uint16_t* src, uint8_t* dst, float a, float b, float cover);

// A row of n RGBA source pixels over n opaque RGBA destination pixels, as the compositor lays a
// layer: where the source alpha byte is not 0, a = alpha x h and blend(s, d, a, 1 - a).
// The mode is chosen once for the row.
void blendRow(const uint8_t* src, uint8_t* dst, int n, float h, int mode, int colorMode);

// As blendRow, but pixel i is laid with weight w[i] (blend(s, d, w[i], 1 - w[i])) whatever its
// alpha, and no pixel is skipped.
void blendRowWeighted(const uint8_t* src, uint8_t* dst, int n, const float* w, int mode, int colorMode);

// The live stroke over a row of layer pixels, as the view shows it: col holds the layer's n pixels
// (transparent where it has none) and receives the stroke blended over them with the brush's mode;
// g receives each pixel's weight in the layer blend, times W. sel is the selection row or null.
void strokeOverRow(const uint16_t* stroke, const uint8_t* sel, int n, float W, bool preserve, int brushMode,
                   int colorMode, uint8_t* col, float* g);

// Non-separable colour functions on three floats 0..1.
float Lum(const float* p);
float Max(const float* p);
float Min(const float* p);
float Sat(const float* p);
void ClipColor(float* p);
void SetLum(float* p, float l);
void SetSat(float* p, float s);

// Marsaglia's xorshf96 on the shared words below (main thread only).
extern uint64_t xorshf96x, xorshf96y, xorshf96z;
uint64_t xorshf96();

// Per-thread generator of dissolve; a fixed seed makes a thread's sequence repeatable.
void blendDissolveSeed(uint64_t seed);

void doBrightness(float& v, float amount);
void doContrast(float& v, float pivot, float amount);
