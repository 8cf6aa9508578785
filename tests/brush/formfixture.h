// The dab fixture with an image-tip brush: no forms until a test adds them, the tip unturned and
// unsqueezed, the scaled bitmap used as made (no sub-pixel copy).
#pragma once

#include <utility>

#include "dabfixture.h"
#include "library/_brform.h"
#include "platform/maincode.h"

class FormDabTest : public DabTest {
 protected:
  void SetUp() override {
    DabTest::SetUp();
    brformf.clear();
    brform = nullptr;
    B().brMode = 2;
    B().formIndex = 0;
    B().angle.cur = 0;
    B().squeezeX = {1, 1, 0, 1}, B().squeezeY = {1, 1, 0, 1};
    B().jitter.cur = 5;  // the bitmap as scaled, no sub-pixel copy
    B().formShift = {};
  }
  void TearDown() override {
    brformf.clear();
    brform = nullptr;
    DabTest::TearDown();
  }
  // A square form of one value (all four bytes of a colour form), with its reduced copies.
  _brform& addForm(int side, int channels, uint8_t v) {
    _brform& f = brformf.emplace_back();
    f.side = side, f.channels = channels, f.loaded = 1;
    f.square.assign(size_t(side) * side * channels, v);
    return f;
  }
  uint8_t centre() const {
    const _mazok& Z = mazok[0];
    const int h = Z.formSide / 2;
    return Z.formBitmap[(size_t(h) * Z.formSide + h) * Z.formChannels + Z.formChannels - 1];
  }
  // Alpha-weighted centre of the stroke buffer's paint.
  std::pair<double, double> centroid() {
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < 512; y++)
      for (int x = 0; x < 512; x++) {
        const double a = S(x, y)[3];
        sx += a * x, sy += a * y, sw += a;
      }
    return {sx / sw, sy / sw};
  }
};
