// Gradient fill: the drag of the gradient tool and the fill in four shapes (_cgradglob.cpp).
#pragma once

#include <cstdint>

#include "platform/_globalMATH.h"

class _gradientmini;

// A small generator for the dither, one per worker: reseeded at the start of every row from the
// fill's seed and the row, a fill comes out the same on any number of workers.
struct _xorshift {
  uint32_t s = 1;
  void reseed(uint32_t seed, int64_t row);
  uint32_t next() {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    return s;
  }
};

class _cgradglob {
 public:
  uint8_t dragging = 0;        // a drag is in progress
  int32_t x1 = 0, y1 = 0;      // start point, document pixels
  int32_t x2 = 0, y2 = 0;      // end point
  int32_t blend = 0;           // blend mode 0..26 of the merge
  int32_t gradient = 0;        // index in the gradient library grmini
  int32_t shape = 0;           // 0 linear, 1 reflected, 2 circle, 3 angle
  uint32_t seed = 0x9E3779B9u; // the dither's seed of the next fill; each fill moves it on

  // A press of the gradient tool on the canvas: the start point, and the drag begins.
  void onPress();
  // Every frame of a drag: the end point follows the pointer (Shift snaps to 5 degrees) and the
  // line from the start is drawn.
  void drawDirection();
  // The release: fills when the drag is on, then ends it.
  void onRelease(bool normalClick);
  // Fills the current layer (inside the selection) from (x1, y1) to (x2, y2) in the shape; one
  // undo step. Folders, hidden and text layers and bundles of several layers are refused.
  void putGradient();
  // Worker-pool job 9 on the rectangle in mthr.iparams; worker -1 does every row.
  void putGradient_coreTHREAD(int worker);
  // The dithered colour of the gradient at t, 0..1 per channel.
  _rgbaf getNoiseColor(float t, _xorshift& rng) const;

 private:
  // The four shapes, each over the rows of `worker` in the rectangle r (x1, y1, x2, y2).
  void putGradientNorm(const int r[4], int worker);
  void putGradientSym(const int r[4], int worker);
  void putGradientCircle(const int r[4], int worker);
  void putGradientRadial(const int r[4], int worker);
  template <class Shape>
  void fillRows(const int r[4], int worker, Shape at);
  const _gradientmini& chosen() const;
  // The dithered 8-bit levels of the ramp at t.
  void noiseLevels(const _gradientmini& g, float t, _xorshift& rng, int out[4]) const;
};

extern _cgradglob gradglob;
