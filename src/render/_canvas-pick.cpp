// Colour picking from the composite: single points for the eyedropper and the contrast of
// overlays, and the hand-over of a picked colour to the main or second colour.
#include <cmath>
#include <cstdint>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_commands.h"
#include "windows/_wnd.h"

namespace {

// Where the next picked colour goes: -3 the second colour, anything else the main colour.
int colourTarget() {
  return irf ? irf->toolArg : 0;
}

// Byte index of canvas pixel (x, y), or -1 outside the canvas or for a point that is not finite.
int64_t pixelIndex(double x, double y, int32_t w, int32_t h) {
  if (!std::isfinite(x) || !std::isfinite(y)) return -1;
  if (!(x >= 0 && x < w && y >= 0 && y < h)) return -1;
  return (int64_t(x) + int64_t(w) * int64_t(y)) * 4;
}

}  // namespace

_rgbaf canvasSurroundColour() {
  return themeColour(BGROUND);  // pending: the interface's own canvas-surround colour
}

_rgba _canvas::pickColorRgbaPoint(float x, float y) {
  const _DOCUMENT* d = docOf(this);
  const int64_t i = pixelIndex(x, y, width, height);
  if (i >= 0 && d && d->renderData) {
    const uint8_t* p = d->renderData + i;
    return _rgba{p[0], p[1], p[2], 255};
  }
  const _rgbaf s = canvasSurroundColour();
  return _rgba{uint8_t(s.r * 255), uint8_t(s.g * 255), uint8_t(s.b * 255), 255};
}

_rgba _canvas::pickColorRgba(float x, float y) {
  _DOCUMENT* d = docOf(this);
  const _view v = view(d && d->viewMirrored);
  const _vec2d p = viewWindowToDoc(v, {x, y});
  // pending: in seamless painting mode the point is wrapped into the canvas first
  return pickColorRgbaPoint(float(p.x), float(p.y));
}

void _canvas::pickColor() {
  _DOCUMENT* d = docOf(this);
  if (!d) return;
  Crumb crumb("pickColor");
  if (irf) irf->colorPicked = 1;
  const _point p = calPoint(mousex, mousey);
  // pending: with the area-pick key (function 45) held the bristles take the area instead
  // pending: a click that sets the clone stamp's source is taken by the clone stamp
  const int64_t i = pixelIndex(p.posX, p.posY, width, height);
  if (i < 0 || !d->renderData) return;
  uint8_t rgb[3] = {d->renderData[i], d->renderData[i + 1], d->renderData[i + 2]};
  _layer* cl = (d->layers && d->CL >= 0 && d->CL < LAYER_SLOTS) ? &d->layers[d->CL] : nullptr;
  if (cl && d->quickMaskOn()) {
    uint8_t px[4];
    d->getPixelsFromLayer3(int(p.posX), int(p.posY), *cl, px);
    if (px[3] >= 2) rgb[0] = px[0], rgb[1] = px[1], rgb[2] = px[2];
  }
  if (cl && cl->mask) {
    const uint8_t g = uint8_t(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2] + 0.5);
    rgb[0] = rgb[1] = rgb[2] = g;
  }
  // pending: on the mixing pad of a Lab document the picked colour is kept as Lab values too
  colorDop(rgb);
}

void _canvas::pickAreaColor(float x, float y) {
  _DOCUMENT* d = docOf(this);
  if (!d || !brush || !d->layers || d->CL < 0 || d->CL >= LAYER_SLOTS) return;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (brush->vorsOn) {
    if (irf) irf->colorPicked = 1;
    // The CPU pick-up serves the GPU bristles too: both read the same bristle records.
    d->layers[d->CL].pickAreaColor(x, y);
  } else {
    // pending: with the GPU engine painting, it copies the area under the brush into its pick-area texture
    return;  // nothing was picked, so nothing is recorded
  }
  // pending: the interface's pick-area flag is raised so that the GPU engine stays in use
  if (script) {
    script->fparams.assign({x, y, wacom ? wacom->tiltDirection : 0.0f, wacom ? wacom->rotation : 0.0f});
    script->addRecord(5);
  }
}

void _layer::pickAreaColor(float x, float y) {
  _DOCUMENT* d = docOfLayer(this);
  if (!d || !brush) return;
  Crumb crumb("pickAreaColor");
  _brush& B = *brush;
  const float s = B.size.max;
  B.size.cur = s;
  const bool mirrored = d->viewMirrored != 0;
  B.formShift.calculate(&x, &y, mirrored);
  // pending: the carried-colour mix weight of the bristles is set to 1.0 once the brush carries it
  const float ox = x - 0.5f - s / 2, oy = y - 1 - s / 2;
  float sx = B.squeezeX.cur, sy = B.squeezeY.cur;
  if (mirrored) sx = -sx;
  if (B.formShift.flipX) sx = -sx;
  if (B.formShift.flipY) sy = -sy;
  const double b = getBrushAngle();
  const double v = double(d->canvas.rotation) * pi / 180;
  double A = 3 * pi - b + v;
  if (mirrored) A = -A;
  B.angle.cur = float(A * 180 / pi);
  const double theta = (180.0 - B.angle.cur) * pi / 180;
  const double k = s / 1024.0, ct = std::cos(theta), st = std::sin(theta);
  const int W = d->canvas.width, H = d->canvas.height;
  for (int32_t idx : B.vorsOrder) {
    if (idx < 0 || size_t(idx) >= B.vors.size()) continue;
    _vors& r = B.vors[size_t(idx)];
    const double u = (512 - r.bx) * sx, w = (512 - r.by) * sy;
    const double px = ox + s / 2 + u * k * ct - w * k * st;
    const double py = oy + s / 2 + u * k * st + w * k * ct;
    if (!std::isfinite(px) || !std::isfinite(py) || px < 0 || py < 0 || px >= W - 1 || py >= H - 1) continue;
    const int64_t ix = int64_t(px), iy = int64_t(py);
    const uint8_t* p = pixelAt(ix, iy);
    const double a = p ? p[3] / 255.0 : 0.0;
    double ground[3];
    if (B.pickUnder && d->underlayer) {
      const uint8_t* g = d->underlayer + (size_t(iy) * size_t(W) + size_t(ix)) * 4;
      ground[0] = g[0], ground[1] = g[1], ground[2] = g[2];
    } else {
      ground[0] = maincolor.r, ground[1] = maincolor.g, ground[2] = maincolor.b;
    }
    for (int ch = 0; ch < 3; ch++) {
      const float c = float((p ? p[ch] : 0) * a + ground[ch] * (1 - a));
      r.paintRgba[ch] = r.baseRgba[ch] = r.carriedRgba[ch] = c;
    }
  }
}

void colorDop(unsigned char* rgb) {
  if (!rgb) return;
  Crumb crumb("colorDop");
  if (colourTarget() == -3) {
    secondcolor = _rgbaf{float(rgb[0]), float(rgb[1]), float(rgb[2]), 255};
    setBrushColor(int(maincolor.r) & 255, int(maincolor.g) & 255, int(maincolor.b) & 255);
  } else {
    maincolor = _rgbaf{float(rgb[0]), float(rgb[1]), float(rgb[2]), 255};
    pickersFollowMainColor();
    // pending: the panel picker's zoom window follows the point (sdvigLims) while the interface
    // asks for it
    setBrushColor(rgb[0], rgb[1], rgb[2]);
  }
  if (wnd) wnd[WND_COLOR_PICKER].redraw = 1;
  if (wnd && maintool == TOOL_GRADIENT) wnd[WND_UP].redraw = 1;
  reccol.pending = 1;
  if (script) script->addRecord(4);
}
