// Colour commands: a new main colour reaches the brush, its bristles and partner, the linked
// gradient stops, the pickers and the recorder; the colour bars of sliders and the pick swatch.
#include "windows/_commands.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "library/_brform.h"
#include "library/_gradientmini.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_fastpicker.h"
#include "windows/_wnd.h"

namespace {

// Sets the redraw flag only when the window table exists and w is in 0..79; any other index is
// ignored.
void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

bool labDocument() { return doc && doc[cd].isColorModeLAB(); }

// Truncates toward zero and keeps the low 8 bits, so 300.7 gives 44 and -1 gives 255. Values are
// not clamped.
uint8_t byteOf(float v) { return uint8_t(int(v) & 255); }

// Returns window w's first picker, or null when the table is missing, w is out of range or the
// window has no picker. Every caller tests for null.
_colorpicker* pickerOf(int w) {
  return (wnd && w >= 0 && w < 80 && !wnd[w].pickers.empty()) ? &wnd[w].pickers[0] : nullptr;
}

// A paint colour as RGB bytes: truncated, and converted from Lab in a Lab document.
_rgba paintRgb(const _rgbaf& c, bool lab) {
  // Channels are on the 0..255 scale. In a Lab document the table converts the three bytes in
  // place to RGB. Alpha is always 255.
  const uint8_t in[3] = {byteOf(c.r), byteOf(c.g), byteOf(c.b)};
  uint8_t out[3] = {in[0], in[1], in[2]};
  if (lab) mlab.LAB2RGB_table(out);
  return _rgba{out[0], out[1], out[2], 255};
}

// Recolours one brush (the one `brush` points at) for setBrushColor.
void colourOneBrush(_brush& B, int r, int g, int b, bool first) {
  // The linked gradient stops are refreshed from `brush`. This is why setBrushColor points `brush`
  // at B before calling.
  setGradsMiniWithMaincolor(false);
  if (irf) irf->areaPicked = false;
  const float c[4] = {float(r), float(g), float(b), 1.0f};
  std::copy(c, c + 4, B.baseColor);
  std::copy(c, c + 4, B.curColor);
  if (B.vorsOn) {
    const bool formBrush = B.brMode == 2;
    const float offset = B.formShift.affectGrads ? B.formShift.shift : -1;
    const bool lab = labDocument();
    // The stored bristle count is clamped to 0..vors.size(), so a stale count never reads past the
    // vector.
    const int n = std::min<int>(std::max(B.vorsCount, 0), int(B.vors.size()));
    for (int i = 0; i < n; i++) {
      _vors& v = B.vors[size_t(i)];
      // Gradient mode -1 means a flat colour. The paint and carried colours take it only on a
      // dirty brush.
      if (B.gradMode == -1) {
        std::copy(c, c + 3, v.baseRgba);
        if (B.dirty) std::copy(c, c + 3, v.paintRgba), std::copy(c, c + 3, v.carriedRgba);
        continue;
      }
      float x = v.bx, y = v.by;
      // For a form brush in radial mode with a form shift, the bristle position goes through a
      // copy of the shift with four times its amount. B.formShift itself stays unchanged.
      if (B.gradMode == 0 && formBrush && offset >= 0) {
        _formsdvig shifted = B.formShift;
        shifted.shift *= 4;
        shifted.calculate(&x, &y);
      }
      _rgbaf gc = B.gradient.getRgbaf(bristleGradientT(B.gradMode, x, y, formBrush, offset));
      if (lab) {
        mlab.convertGrad(&gc);
      }
      // Gradient colours are 0..1. They are scaled to the 0..255 scale of the bristle colours and
      // written to all three.
      for (float* dst : {v.baseRgba, v.paintRgba, v.carriedRgba})
        dst[0] = gc.r * 255, dst[1] = gc.g * 255, dst[2] = gc.b * 255;
      v.flag = 0;
    }
    // pending: the GPU bristle texture of the stroke object (createVorsTexture) is rebuilt here
    (void)first;
  }
  if (B.dirty) std::copy(c, c + 4, B.dirtyColor);
}

}  // namespace

// ---- Brush colour ----

float bristleGradientT(int mode, float x, float y, bool formBrush, float formOffset) {
  // Linear mode runs along x only. x = 160 gives 0 and x ≈ 884 gives about 1. This mode is not
  // clamped.
  if (mode == 1) return ((x - 160) / 0.707f) / 1024;
  // The radius is 400. A form brush with offset 40 gets (40+40)/40*400 = 800.
  const float o = (formBrush && formOffset >= 0) ? (formOffset + 40) / 40 * 400 : 400;
  float d2 = (x - 512) * (x - 512) + (y - 512) * (y - 512);
  if (formBrush) d2 *= 2.4f;
  // Radial mode example with o = 400: a bristle at (912,512) has d2 = 160000, and
  // 160000*0.6103515625/160000 ≈ 0.61. A form brush's 2.4 factor makes t reach 1 nearer the
  // centre.
  float t = std::min(1.0f, d2 * 0.6103515625f / (o * o));
  // the centre bristle takes the first stop's neighbourhood, not its very edge
  return std::max(t, 0.01f);
}

// Colours the current brush and then its partner. `brush` is restored to the current brush before
// returning.
void setBrushColor(int r, int g, int b) {
  Crumb trail("setBrushColor");
  // With no valid current brush, nothing changes, not even the linked gradient stops.
  if (!brushf.validIndex(currentBrush)) return;
  // pending: the refill flag of both stroke objects, read by the paint-mixing dabs
  _brush& main = brushf[size_t(currentBrush)];
  brush = &main;
  colourOneBrush(main, r, g, b, true);
  // A partner index equal to the current brush would colour the same brush twice, so it is
  // skipped.
  if (main.doubleBrushOn && brushf.validIndex(main.partnerIndex) && main.partnerIndex != currentBrush) {
    brush = &brushf[size_t(main.partnerIndex)];
    colourOneBrush(*brush, r, g, b, false);
  }
  brush = &main;
}

// ---- Linked gradient stops ----

void applyStopLink(_gradstop& s, const _rgba& mainRgb, const _rgba& secondRgb) {
  // Link 0 is unlinked. Links 7 and 17 copy the whole main or second colour. Other links up to 9
  // take channels from the main colour, and higher ones from the second colour. The units digit
  // picks the channels: 12, for example, takes hue and saturation from the second colour.
  const int k = s.link;
  if (k == 0) return;
  if (k == 7 || k == 17) {
    const _rgba& c = k == 7 ? mainRgb : secondRgb;
    s.r = c.r / 255.0f, s.g = c.g / 255.0f, s.b = c.b / 255.0f;
    return;
  }
  _hsb h;
  // Stops are stored as 0..1 and are turned into bytes for the HSV conversion.
  RGB2HSV(h, _rgba{byteOf(s.r * 255), byteOf(s.g * 255), byteOf(s.b * 255), 255});
  _hsb ref;
  RGB2HSV(ref, k <= 9 ? mainRgb : secondRgb);
  switch (k % 10) {
    case 1: h.h = ref.h; break;
    case 2: h.h = ref.h, h.s = ref.s; break;
    case 3: h.h = ref.h, h.b = ref.b; break;
    case 4: h.s = ref.s; break;
    case 5: h.s = ref.s, h.b = ref.b; break;
    case 6: h.b = ref.b; break;
    default: break;  // 8, 9, 10 and 18 on take no channel
  }
  _rgba out;
  HSV2RGB(out, h);
  s.r = out.r / 255.0f, s.g = out.g / 255.0f, s.b = out.b / 255.0f;
}

// Every stop of the brush gradient is offered; applyStopLink ignores link 0. Library gradients are
// touched only while window 13 is visible or the gradient tool is active.
void setGradsMiniWithMaincolor(bool) {
  const bool lab = labDocument();
  const _rgba m = paintRgb(maincolor, lab), s = paintRgb(secondcolor, lab);
  if (brush) {
    _gradientmini& g = brush->gradient;
    // The loop bound is clamped, so a bad stored count never indexes past the stop array.
    for (int i = 0; i < std::clamp(g.count, 0, gradientMaxStops); i++) applyStopLink(g.stops[i], m, s);
  }
  const bool libraryShown = wnd && wnd[13].visible;
  if (!libraryShown && maintool != TOOL_GRADIENT) {
    // pending: the brush gradient's GPU texture (createBrgradTexture) is rebuilt here
    return;
  }
  for (_gradientmini& g : grmini) {
    bool changed = false;
    for (int i = 0; i < std::clamp(g.count, 0, gradientMaxStops); i++) {
      if (g.stops[i].link == 0) continue;
      applyStopLink(g.stops[i], m, s);
      changed = true;
    }
    // pending: a changed library gradient rebuilds its texture (gradient files)
    (void)changed;
  }
}

// Only the clamped number of stops is copied. Target stops beyond that count keep their old
// values.
void copyGradientmini(const _gradientmini& source, _gradientmini* target) {
  if (!target) return;
  target->order = source.order;
  target->count = std::clamp(source.count, 0, gradientMaxStops);
  std::copy(source.stops, source.stops + target->count, target->stops);
}

// ---- Main and second colour ----

void setColorForColorPicker(int n, bool fromPicker) {
  // The main colour is taken from window n's picker only when fromPicker is set. The brush, the
  // other pickers, the recorder and the redraw flags then follow.
  Crumb trail("setColorForColorPicker");
  _colorpicker* src = pickerOf(n);
  if (fromPicker && src) {
    // A Lab document's picker field is laid out in Lab: the point is a Lab colour.
    _rgba c;
    if (doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].isColorModeLAB())
      _mlab::HSBcoords2LAB255(src->hue, src->sat, 1 - src->val, &c);
    else
      HSV2RGB(c, _hsb{src->hue, src->sat, src->val});
    maincolor = _rgbaf{float(c.r), float(c.g), float(c.b), 255};
  }
  setBrushColor(byteOf(maincolor.r), byteOf(maincolor.g), byteOf(maincolor.b));
  if (script) script->addRecord(4);
  // Every other picker copies the source point, so all the panels show the same colour. The source
  // itself is skipped.
  if (src)
    for (int w : {4, 60, 23, 27, 28})
      if (_colorpicker* p = pickerOf(w); p && p != src) p->hue = src->hue, p->sat = src->sat, p->val = src->val;
  // Window 23's picker takes window 4's limits, but only when both pickers exist.
  if (_colorpicker* p23 = pickerOf(23), *p4 = pickerOf(4); p23 && p4) {
    p23->xMin = p4->xMin, p23->xMax = p4->xMax, p23->yMin = p4->yMin, p23->yMax = p4->yMax;
    p23->limitsOn = p4->limitsOn;
  }
  dirty(n);
  // The quick picker editing another colour leaves the panel's main colour alone.
  if (!(n == WND_FAST_COLORPICKER && irf && irf->oldColor.a != kKeepPickedColour)) dirty(4);
  dirty(13), dirty(18);
  for (int w : {23, 27, 28})
    if (_colorpicker* p = pickerOf(w); p && p->enabled) dirty(w);
  reccol.pending = 1;
  // The quick picker's owner follows the colour as it is picked.
  if (n == WND_FAST_COLORPICKER && wnd)
    giveFastPickedColour(wnd[WND_FAST_COLORPICKER].wndParam, maincolor, labDocument(), true);
  if (doc && doc[cd].layers && doc[cd].CL >= 0 && doc[cd].CL < LAYER_SLOTS) {
    // pending: a text layer being edited is recoloured by the text tool
  }
}

// All three cached colour views are marked stale, and every picker is moved to the main colour's
// point.
void pickersFollowMainColor() {
  if (irf) irf->rgbStale = irf->labStale = irf->hsvStale = true;
  _hsb h;
  if (labDocument()) {
    // In Lab, h starts with the panel picker's hue before the conversion fills it.
    if (const _colorpicker* p = pickerOf(4)) h.h = p->hue;
    _mlab::LAB255toHSBcoords(byteOf(maincolor.r), byteOf(maincolor.g), byteOf(maincolor.b), &h);
  } else {
    RGB2HSV(h, _rgba{byteOf(maincolor.r), byteOf(maincolor.g), byteOf(maincolor.b), 255});
  }
  for (int w : {4, 60, 23, 27, 28})
    if (_colorpicker* p = pickerOf(w)) p->hue = h.h, p->sat = h.s, p->val = h.b;
}

// Pickers are moved before setColorForColorPicker runs. The call with fromPicker false then copies
// the new point, instead of the old one, from window n to the others.
void swapMainSecondColor(int n) {
  std::swap(maincolor, secondcolor);
  prevcolor = maincolor;
  pickersFollowMainColor();
  setColorForColorPicker(n, false);
}

// The first call saves the current pair. With the pair already at black/white, the call restores
// the saved pair. Otherwise it sets black/white and saves the old pair first, unless main is white
// or second is black. With main black but second not white, nothing changes.
void toggleBlackwhiteColor() {
  const bool lab = labDocument();
  // Lab black and white keep a and b at the neutral byte 128.
  const _rgbaf black = lab ? _rgbaf{0, 128, 128, 255} : _rgbaf{0, 0, 0, 255};
  const _rgbaf white = lab ? _rgbaf{255, 128, 128, 255} : _rgbaf{255, 255, 255, 255};
  static bool saved = false;
  static _rgbaf oldmaincolor, oldsecondcolor;
  auto same = [](const _rgbaf& a, const _rgbaf& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  if (!saved) oldmaincolor = maincolor, oldsecondcolor = secondcolor, saved = true;
  if (same(maincolor, black) && same(secondcolor, white)) {
    maincolor = oldmaincolor, secondcolor = oldsecondcolor;
  } else if (!same(maincolor, black)) {
    if (!same(maincolor, white) && !same(secondcolor, black))
      oldmaincolor = maincolor, oldsecondcolor = secondcolor;
    maincolor = black, secondcolor = white;
  }
  unsigned char rgb[3] = {byteOf(maincolor.r), byteOf(maincolor.g), byteOf(maincolor.b)};
  colorDop(rgb);
}

// ---- Slider colour bars and the pick swatch ----

bool colourBarEnds(int type, const _rgbaf& main255, _hsb hsb, bool lab, _rgbaf& left, _rgbaf& right) {
  // Handles the two-colour bars and returns false for any other type. Example: main (255,0,0) with
  // type 167 gives left (1,0,0) and right (1,1,0).
  const _rgba m = paintRgb(main255, lab);
  const float R = m.r / 255.0f, G = m.g / 255.0f, B = m.b / 255.0f;
  auto hsv = [](float h, float s, float b) {
    _rgba o;
    HSV2RGB(o, _hsb{h, s, b});
    return _rgbaf{o.r / 255.0f, o.g / 255.0f, o.b / 255.0f, 1};
  };
  switch (type) {
    case 166: left = {0, G, B, 1}, right = {1, G, B, 1}; return true;
    case 167: left = {R, 0, B, 1}, right = {R, 1, B, 1}; return true;
    case 168: left = {R, G, 0, 1}, right = {R, G, 1, 1}; return true;
    case 170: left = hsv(hsb.h, 0, hsb.b), right = hsv(hsb.h, 1, hsb.b); return true;
    case 171: left = hsv(hsb.h, hsb.s, 0), right = hsv(hsb.h, hsb.s, 1); return true;
    default: return false;
  }
}

void drawForColorPickerPolzuns(float x, float y, float width, float height, int type) {
  if (notRealDrawFl || !irf) return;
  // Coordinates and sizes are scaled by the current window's scale before drawing.
  const float s = Scale(irf->currentWindow);
  x *= s, y *= s, width *= s, height *= s;
  const bool lab = labDocument();
  // The hue, saturation and brightness bars show the panel picker's point; without the panel,
  // the main colour's.
  _hsb hsb;
  if (const _colorpicker* p = pickerOf(4))
    hsb = _hsb{p->hue, p->sat, p->val};
  else
    RGB2HSV(hsb, paintRgb(maincolor, lab));
  glEnable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  _rgbaf l, r;
  if (colourBarEnds(type, maincolor, hsb, lab, l, r)) {
    glBegin(GL_QUADS);
    glColor4f(l.r, l.g, l.b, 1), glVertex2f(x, y), glVertex2f(x, y + height);
    glColor4f(r.r, r.g, r.b, 1), glVertex2f(x + width, y + height), glVertex2f(x + width, y);
    glEnd();
    return;
  }
  // The hue bar (169) and the Lab bars (226..228) are drawn as one-pixel columns. Other types, or
  // a negative width, draw nothing.
  if ((type != 169 && (type < 226 || type > 228)) || width < 0) return;
  uint8_t mainLab[3] = {byteOf(maincolor.r), byteOf(maincolor.g), byteOf(maincolor.b)};
  if (!lab) {
    // In an RGB document the main colour is turned into Lab, so each Lab bar varies one channel:
    // type 226 varies L, and 227 and 228 vary the next two.
    mlab.RGB2LAB_table(mainLab);
  }
  glBegin(GL_QUADS);
  // The loop runs to width inclusive. A width of 100 draws 101 columns with f from 0 to 1, and a
  // width of 0 draws one column at f = 0.
  for (int i = 0; float(i) <= width; i++) {
    const float f = width > 0 ? i / width : 0;
    _rgba c;
    if (type == 169) {
      HSV2RGB(c, _hsb{f * 360, hsb.s, hsb.b});
    } else {
      uint8_t L[3] = {mainLab[0], mainLab[1], mainLab[2]};
      L[type - 226] = byteOf(f * 255);
      mlab.LAB2RGB_table(L);
      c = {L[0], L[1], L[2], 255};
    }
    glColor4f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1);
    glVertex2f(x + i, y), glVertex2f(x + i, y + height), glVertex2f(x + i + 1, y + height), glVertex2f(x + i + 1, y);
  }
  glEnd();
}

// The swatch shows only while picking with the colour-picker tool, or with palette picking over
// window 22. Pen button 1 must be held, or toolArg must be -5. A clone brush hides it.
void drawPickBar() {
  if (!irf || !irf->showPickBar) return;
  const bool overPalette = irf->activeWnd == 22;
  bool picking = tool == TOOL_COLOR_PICKER;
  if (overPalette && irf->palettePickFl) picking = true;
  if (!picking) return;
  const bool held = wacom && (wacom->buttonDown.load() & 1);
  if (!held && irf->toolArg != -5) return;
  if (maintool == TOOL_BRUSH && brush && brush->cloneOn) return;
  const float side = 25 * irf->uiScale;
  // toolArg -3 shows the second colour. Over the palette the colour is not converted from Lab.
  const _rgbaf& c = irf->toolArg == -3 ? secondcolor : maincolor;
  const _rgba rgb = paintRgb(c, labDocument() && !overPalette);
  const int saved = irf->currentWindow;
  irf->currentWindow = -1;
  // The swatch sits 25 px right of the cursor, with its bottom 20 px above it.
  drawRectUnscale(mousex + 25, mousey - 20 - side, side, side, _rgbaf{rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f, 1},
                  0, 0);
  irf->currentWindow = saved;
}
