// The brush cursor of image tips: the current form's outline (_showform.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/_globalMATH.h"
#include "platform/_linebuf.h"  // one unit edge in pixel-corner coordinates

class _showform {
 public:
  // Edges of the form's square, then of its 32-, 64- and 128-pixel copies.
  std::vector<_linebuf> outline[4];
  int32_t preparedForm = -1;  // index in brformf the outlines belong to

  // Rebuilds the outlines from the current brush's form (the brush's form index is clamped to the
  // collection); without forms there are none.
  void prepare();
  // Draws the outline centred at (x, y), as the next dab will be turned, flipped and scaled.
  void draw(float x, float y);
  // True while the collection has a form whose outline can stand for the brush cursor.
  bool canDraw() const;

  // The edges between inside pixels (last channel above 10) and outside ones of an N x N bitmap;
  // the outermost ring of pixels is never examined.
  static void traceOutline(const uint8_t* pixels, int n, int channels, std::vector<_linebuf>& out);
  // The outline for a dab of d screen pixels, with its reference size in m: the smallest copy
  // above the dab that has at least 6 edges, else the square (m its side).
  int chooseOutline(float d, int side, float& m) const;
  // Outline colour from the mean canvas colour under `sampled` picks (none gives black), in a
  // document of that colour mode; a = the cursor opacity option.
  static _rgbaf outlineColour(int sampled, uint8_t r, uint8_t g, uint8_t b, int colorMode, bool eraser, float a);
};

extern _showform showform;
