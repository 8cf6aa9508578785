// Dab dispatch: one dab of the current brush, its mirrored copies, and the rectangles it dirties.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brush/_brush.h"
#include "brush/_clone.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "render/_shaders.h"
#include "filters/_liquify.h"
#include "windows/_keyboard.h"

namespace {
constexpr int kRefillShortcut = 60;  // shortcut-table entry, 'f' unless the user changed it
int32_t sch = 0;  // refill dabs drawn in a row

// A brush whose bristles take their colours from its gradient: each bristle's colour is mixed
// with the brush colour by the gradient amount for one dab and put back after it.
class GradientBristles {
 public:
  explicit GradientBristles(_brush& B) : B_(B) {
    if (B.gradMode == -1 || !B.vorsOn) return;
    const float k = B.grad.cur;
    saved_.reserve(B.vors.size() * 4);
    for (_vors& v : B.vors)
      for (int c = 0; c < 4; c++) {
        saved_.push_back(v.paintRgba[c]);
        v.paintRgba[c] = v.paintRgba[c] * k + B.curColor[c] * (1 - k);
      }
  }
  ~GradientBristles() {
    if (saved_.empty()) return;
    size_t i = 0;
    for (_vors& v : B_.vors)
      for (int c = 0; c < 4 && i < saved_.size(); c++) v.paintRgba[c] = saved_[i++];
  }
  GradientBristles(const GradientBristles&) = delete;
  GradientBristles& operator=(const GradientBristles&) = delete;

 private:
  _brush& B_;
  std::vector<float> saved_;
};
}  // namespace

void _mazok::drawTo(double x, double y, _layer* layer) {
  Crumb crumb("drawTo");
  if (!brush || !layer || !doc) return;
  // A position that is not a finite number never reaches the pixels.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (liq.active) return;  // liquify takes the pointer instead of the brush
  // the clone stamp copies the area around its source point for every dab
  if (myclone.mode == 2) myclone.pickX = float(x), myclone.pickY = float(y);
  _brush& B = *brush;
  _DOCUMENT& D = doc[cd];
  B.texOffsetX = std::clamp(B.texOffsetX, 0, 999999);
  B.texOffsetY = std::clamp(B.texOffsetY, 0, 999999);
  if (B.vorsOn && B.vors.empty()) B.genVors();
  // Bristle colours from the gradient take the brush colour for this dab only.
  // pending: GPU bristles (Enable(2)) mix their gradient colours themselves
  GradientBristles gradientBristles(B);

  // The brush tip is scaled and turned for this dab, and shifted by its sub-pixel part.
  // pending: the GPU engine takes tip dabs (then the bitmaps are not needed)
  if (B.brMode == 2 && !B.vorsOn) {
    scalebrForm2();
    if (B.jitter.cur < 2) Antialiasing(float(x), float(y));
  }
  // Round dabs land on the rounded pixel; tip and bristle dabs on the truncated one, their
  // sub-pixel part carried by the shifted bitmap.
  // pending: GPU dabs round too once the engine draws them
  if (!exactPosition && B.brMode == 1) {
    x = std::round(x + 0.5);
    y = std::round(y + 0.5);
  } else if (!exactPosition) {
    x = std::trunc(x);
    y = std::trunc(y);
  }
  const float fx = float(x), fy = float(y);
  markTouched(fx, fy);
  float col[4] = {B.curColor[0], B.curColor[1], B.curColor[2], B.curColor[3]};
  const _brush& mainB = brushf.validIndex(currentBrush) ? brushf[size_t(currentBrush)] : B;
  _mirror& mirror = D.mirrors[0];

  if (cm == 1 && !(mainB.doubleBrushOn && mainB.partnerPaintsColor)) {
    // a partner that only shapes the main brush
    if (B.vorsOn) {
      layer->putCircleVors2(fx, fy, col[0], col[1], col[2], col[3]);
    } else if (B.brMode == 2) {
      layer->putbrForm(fx, fy, B.size.cur, col[0], col[1], col[2], col[3]);
      mirror.put(layer, fx, fy, col, 1);
    } else {
      layer->putCircle(fx, fy, col[0], col[1], col[2], col[3]);
      mirror.put(layer, fx, fy, col, 0);
    }
    return;
  }

  // refill: the first two dabs while the key is held start over with clean paint
  if (cursor < 4) sch = 0;
  bool resetting = false;
  if (keyb && keyb->defkeyPressed(kRefillShortcut)) {
    resetting = sch <= 1;
    sch++;
    shad.fillWhileFl = resetting;
  } else {
    sch = 0;
    shad.fillWhileFl = false;
  }

  if (B.vorsOn) {
    // Without a bristle-brightness variation the bristles' paint is renewed here, every dab:
    // a brush that carries paint keeps each bristle's own, otherwise they take the dab colour.
    // pending: GPU bristles (Enable(2)) keep their paint on the engine; the mixing pad's pick
    // leaves the bristles' colours alone
    if (B.bristB.cur < 0.01f) {
      for (_vors& v : B.vors) {
        if (B.dirty && !B.preserveDirty) std::copy(v.carriedRgba, v.carriedRgba + 4, v.paintRgba);
        else if (B.gradMode == -1) std::copy(col, col + 3, v.paintRgba);
      }
    }
    if (resetting) {
      B.dirtyColor[0] = B.curColor[0] = maincolor.r;
      B.dirtyColor[1] = B.curColor[1] = maincolor.g;
      B.dirtyColor[2] = B.curColor[2] = maincolor.b;
      B.dirtyColor[3] = B.curColor[3] = 1;
      for (_vors& v : B.vors) std::copy(col, col + 3, v.paintRgba), v.paintRgba[3] = 1;
    }
    mirror.put(layer, fx, fy, col, 3);
    layer->putCircleVors2(fx, fy, col[0], col[1], col[2], col[3]);
    if (!B.dirty || B.preserveDirty) B.curColor[0] = maincolor.r, B.curColor[1] = maincolor.g, B.curColor[2] = maincolor.b;
    return;
  }

  if (resetting) {
    B.dirtyColor[0] = B.curColor[0] = B.pickedColor[0] = maincolor.r;
    B.dirtyColor[1] = B.curColor[1] = B.pickedColor[1] = maincolor.g;
    B.dirtyColor[2] = B.curColor[2] = B.pickedColor[2] = maincolor.b;
    B.curColor[3] = B.pickedColor[3] = 1;
  }
  const bool savedWet = dilurfl;
  if (mirror.on && B.wet) dilurfl = false;
  if (B.colorAmount.cur != 1 || (dilurfl && !B.pickUnder)) {
    if (B.brMode == 2) {
      if (B.blur.cur >= 0.99f) {
        _rgbaf c = layer->blendPick(fx, fy, int(B.size.cur));
        col[0] = c.r, col[1] = c.g, col[2] = c.b, col[3] = c.a;
      } else {
        layer->blendPickBlur(fx, fy, int(B.size.cur));
      }
    } else if (B.blur.cur >= 0.99f) {
      _rgbaf c = layer->blendPickCircle(fx, fy);
      col[0] = c.r, col[1] = c.g, col[2] = c.b, col[3] = c.a;
    } else {
      layer->blendPickCircleBlur(fx, fy);
    }
  }
  if (B.brMode == 2) {
    layer->putbrForm(fx, fy, B.size.cur, col[0], col[1], col[2], col[3]);
    mirror.put(layer, fx, fy, col, 1);
  } else {
    layer->putCircle(fx, fy, col[0], col[1], col[2], col[3]);
    mirror.put(layer, fx, fy, col, 0);
  }
  dilurfl = savedWet;

  // the colour of the next dab
  if (B.dirty && !B.preserveDirty && B.colorAmount.cur != 1) {
    B.curColor[0] = B.dirtyColor[0], B.curColor[1] = B.dirtyColor[1], B.curColor[2] = B.dirtyColor[2];
    if (dilurfl) B.curColor[3] = B.dirtyColor[3];
  } else {
    B.curColor[0] = maincolor.r, B.curColor[1] = maincolor.g, B.curColor[2] = maincolor.b;
  }
}

void _mazok::markTouched(float x, float y) {
  const _brush& B = *brush;
  // a writer reaches half the size and its soft edge around the whole pixel it rounds to
  double reach = std::clamp(double(B.size.cur), 0.0, 1e6) / 2 + 4;
  if (B.vorsOn) reach += std::clamp(double(B.vorsSize.max), 0.0, 1e6);
  const double x1 = x - reach, y1 = y - reach, x2 = x + reach, y2 = y + reach;
  if (mazok && (this == &mazok[0] || this == &mazok[1])) {
    mazok[0].touched.mark(x1, y1, x2, y2);
    mazok[1].touched.mark(x1, y1, x2, y2);
  } else {
    touched.mark(x1, y1, x2, y2);
  }
}

void _mazok::installDabDispatch() {
  dabSink = [this](const _dab& d) {
    if (!doc || d.layer < 0 || d.layer >= LAYER_SLOTS || !doc[cd].layers) return;
    drawTo(d.x, d.y, &doc[cd].layers[d.layer]);
  };
}
