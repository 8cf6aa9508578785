// The slider's value model and its bindings: the type id alone decides which setting a slider
// reads (calculateParam) and writes (setParam, setParamMin), and what follows a finished change
// (onEndMove).
#include "ui/_polzun.h"

#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_globtemp.h"
#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "platform/_mac.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_commands.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

constexpr float kPi = 3.14159265358979323846f;

_layer* currentLayer() {
  _DOCUMENT* d = currentDoc();
  if (!d || !d->layers || d->CL < 0 || d->CL >= LAYER_SLOTS) return nullptr;
  return &d->layers[d->CL];
}

bool shiftHeld() { return keyb && keyb->keyDown(KEY_SHIFT); }

// The brush property a brush slider edits, null for the types that are not brush properties or
// whose property the brush model does not carry yet.
_property* brushProperty(int type) {
  if (!brush) return nullptr;
  _brush& b = *brush;
  switch (type) {
    case 0: return &b.size;
    case 1: return &b.opacity;
    case 2: return &b.transparency;
    case 3: return &b.colorAmount;
    case 4: return &b.hale;
    case 5: return &b.spacing;
    case 6: return &b.jitter;
    case 7: return &b.dabCount;
    case 8: return &b.stabilizer.strength;
    case 9: return &b.angle;
    case 10: return &b.angleB;
    case 11: return &b.feature;
    case 12: return &b.pack;
    case 13: return &b.grad;
    case 14: return &b.hue;
    case 15: return &b.sat;
    case 16: return &b.bri;
    case 17: return &b.texScale;
    case 18: return &b.texEffect;
    case 19: return &b.squeezeX;
    case 20: return &b.squeezeY;
    case 21: return &b.bristB;
    case 22: return &b.dblEffect;
    case 25: return &b.blur;
    case 27: return &b.paperEffect;
    case 30: return &b.vorsSize;
    case 31: return &b.brformColor;
    case 35: return &b.hardness;
    // pending: 23, 24 and 26 (plain brush properties) and 28, 29 (the brush's use of the paper
    // texture) bind once the brush model names those settings.
    default: return nullptr;
  }
}

// The option a settings slider edits.
_property* optionProperty(int type) {
  switch (type) {
    case 213: return &opt.maxMirrorAxes;
    case 214: return &opt.maxMirrorRows;
    case 245: return &opt.maxBrushSize;
    // pending: 158, 160-162, 210, 211, 215, 243 (options of the settings window) and 241, 242
    // (autosave) bind once the settings window names which option each one is.
    default: return nullptr;
  }
}

// A property the interface object keeps for a slider.
_property* interfaceProperty(int type) {
  if (!irf) return nullptr;
  switch (type) {
    case 130: return &irf->layerOpacityValue;
    case 159: return &irf->uiScaleValue;
    case 165: return &irf->aidsOpacity;
    case 172: return &irf->guidesSpacing;
    case 251: return &irf->qmaskOpacity;
    case 166: case 167: case 168: return &irf->pickerRgb[type - 166];
    case 169: case 170: case 171: return &irf->pickerHsv[type - 169];
    case 226: case 227: case 228: return &irf->pickerLab[type - 226];
    default: return nullptr;
  }
}

_property* boundProperty(int type) {
  if (_property* p = brushProperty(type)) return p;
  if (_property* p = optionProperty(type)) return p;
  return interfaceProperty(type);
}

// The edited gradient's selected stop (type 129), null when none is being edited.
_gradstop* editedGradientStop() {
  if (!irf || irf->chosenGradient < 0 || size_t(irf->chosenGradient) >= grmini.size()) return nullptr;
  _gradientmini& g = grmini[size_t(irf->chosenGradient)];
  if (g.selected < 0 || g.selected >= std::min(g.count, gradientMaxStops)) return nullptr;
  return &g.stops[g.selected];
}

// Reads the setting of a type into `out`; false when the type reads nothing.
bool readBound(int type, _property& out) {
  if (_property* p = boundProperty(type)) {
    out = *p;
    return true;
  }
  _DOCUMENT* d = currentDoc();
  switch (type) {
    case 127: {
      if (!d) return false;
      // The view's turn is not kept within a circle: mirroring negates it and a turn the shorter
      // way can pass 0. The slider shows the same turn between 0 and 360.
      float turn = std::fmod(d->canvas.rotation, 360.0f);
      if (turn < 0) turn += 360;
      if (turn >= 360) turn -= 360;  // a tiny negative turn rounds up to a full circle
      out = _property(turn + 0.0001f, 0, 0, 360);
      return true;
    }
    case 128:
      if (!d) return false;
      out = _property(d->canvas.zoom, 1, 0, _canvas::kMaxZoom);
      return true;
    case 129:
      if (_gradstop* s = editedGradientStop()) {
        out = _property(s->a, 1, 0, 1);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// The lower value keeps its fraction of the value. A value of 0 has no fraction to keep: the
// value is written alone and the lower value only kept at or below it.
void writeKeepingRatio(_property& p, float v) {
  if (p.max > 0) {
    const float lower = v / p.max * p.min;
    if (std::isfinite(lower)) p.min = lower;
  }
  p.max = v;
  if (p.min > p.max) p.min = p.max;
}

// Two handles about 0.5: the upper never below it, the lower never above; Shift mirrors them.
void writeTwoHandle(_property& p, float v, bool upper, bool mirror) {
  if (upper) {
    p.max = std::max(0.5f, v);
    if (mirror) p.min = 1 - p.max;
  } else {
    p.min = std::min(0.5f, v);
    if (mirror) p.max = 1 - p.min;
  }
}

bool isRatioBrushType(int type) {
  return (type >= 2 && type <= 13) || (type >= 17 && type <= 22) || type == 25 || type == 27 ||
         type == 30 || type == 31;
}

// The zoom of type 128 about the middle of the main window.
void setViewZoom(_DOCUMENT& d, float v) {
  if (v < 0.01f) v = 0.01f;
  if ((v > 0.9f && v < 1) || (v > 1 && v < 1.2f)) v = 1;
  _canvas& c = d.canvas;
  const float old = c.zoom;
  if (old > 0) {
    const float mx = float(WindowWidth) / 2, my = float(WindowHeight) / 2;
    c.offsetX += (mx - c.offsetX) * (old - v) / old;
    c.offsetY += (my - c.offsetY) * (old - v) / old;
  }
  c.zoom = v;
  d.needRedraw.exchange(1);
}

// Type 159: the interface scale in percent.
void setInterfaceScale(float v) {
  if (std::fabs(v - 100) < 1) v = 100;
  irf->uiScaleValue.max = v;
  const float old = irf->uiScale;
  irf->uiScale = (v - 100) / 400 + 1;
  if (!wnd) return;
  for (int i = 0; i < irf->wndCount; i++) {
    _wnd& w = wnd[i];
    const float s = Scale(i);
    if (s > 0) {
      w.width = std::min(w.width, w.maxWidth / s);
      w.height = std::min(w.height, w.maxHeight / s);
    }
    w.redraw = 1;
  }
  if (old > 0 && irf->uiScale != old) {
    for (_marg& m : irf->marg) {
      m.width *= irf->uiScale / old;
      m.placeWnds();
    }
  }
}

// Type 130, live: the selected layers show the new opacity at once. Their opacities before the
// first live write are kept, so that the finished change records one step from the original.
void applyLayerOpacityLive(float v) {
  _DOCUMENT* d = currentDoc();
  if (!d || !currentLayer()) return;
  auto& saved = irf->savedLayerOpacities;
  d->lbundle.cnum();
  std::vector<int32_t> touched = d->lbundle.arr;
  touched.push_back(d->CL);
  for (int32_t m : touched) {
    if (!validSlot(*d, m)) continue;
    const bool known = std::any_of(saved.begin(), saved.end(), [&](const auto& s) { return s.first == m; });
    if (!known) saved.emplace_back(m, d->layers[m].opacity);
  }
  irf->layerOpacityValue.max = v;
  d->onChangeOpacityLive();
}

// Type 130, finished: every layer touched by the drag gets its original back, then the final
// value goes through the undo history, so one step undoes the whole drag (also when the bundle or
// the current layer changed meanwhile).
void finishLayerOpacity() {
  auto saved = std::move(irf->savedLayerOpacities);
  irf->savedLayerOpacities.clear();
  _DOCUMENT* d = currentDoc();
  if (!d || !d->layers) return;
  for (const auto& [slot, opacity] : saved)
    if (slot >= 0 && slot < LAYER_SLOTS) d->layers[slot].opacity = opacity;
  _layer* l = currentLayer();
  const float v = std::clamp(irf->layerOpacityValue.max, 0.0f, 1.0f);
  if (d->lbundle.cnum() > 1) {
    bool changed = false;
    for (int32_t m : d->lbundle.arr)
      if (validSlot(*d, m) && d->layers[m].opacity != v) changed = true;
    if (changed) {
      d->changeBundle_Params(0, v);
      d->timelapse.needToMakeNow();
    }
  } else if (l && l->opacity != v) {
    d->undoHistory.changeLayerOpacity(v);
    l->opacity = v;
    d->markModified();
    d->timelapse.needToMakeNow();
  }
  if (l && l->folder)
    d->rebuildRenderData_split0();
  else
    d->refresh();
}

// The colour panel's sliders: a channel of the main colour (166-168) or of the picker's point
// (169-171) or a Lab channel (226-228), then the colour goes everywhere.
void setPanelColour(int type, float v) {
  _DOCUMENT* d = currentDoc();
  if (d && d->isColorModeLAB() && type <= 168) {
    // The RGB sliders show the Lab main colour as RGB; the triple they set becomes Lab again.
    irf->pickerRgb[type - 166].max = std::clamp(v, 0.0f, 255.0f);
    _rgba rgb{uint8_t(irf->pickerRgb[0].max), uint8_t(irf->pickerRgb[1].max), uint8_t(irf->pickerRgb[2].max), 255}, lab;
    mlab.RGB2LAB_table(rgb, &lab);
    maincolor = _rgbaf{float(lab.r), float(lab.g), float(lab.b), 255};
    pickersFollowMainColor();
    irf->rgbStale = false;  // the sliders keep what the user set
    setColorForColorPicker(4, false);
    return;
  }
  if (type <= 168) {
    irf->pickerRgb[type - 166].max = v;
    float* channel[3] = {&maincolor.r, &maincolor.g, &maincolor.b};
    *channel[type - 166] = std::clamp(v, 0.0f, 255.0f);
    pickersFollowMainColor();
    setColorForColorPicker(4, false);
    return;
  }
  if (type >= 226) {
    // L (0..100), a and b (0..255): the main colour in Lab, made RGB again in an RGB document.
    irf->pickerLab[type - 226].max = v;
    const bool lab = d && d->isColorModeLAB();
    _rgba c{uint8_t(std::clamp(int(maincolor.r), 0, 255)), uint8_t(std::clamp(int(maincolor.g), 0, 255)),
            uint8_t(std::clamp(int(maincolor.b), 0, 255)), 255};
    if (!lab) mlab.RGB2LAB_table(_rgba(c), &c);
    uint8_t* channel[3] = {&c.r, &c.g, &c.b};
    *channel[type - 226] = uint8_t(std::clamp(type == 226 ? v * 2.55f : v, 0.0f, 255.0f) + 0.5f);
    if (!lab) mlab.LAB2RGB_table(_rgba(c), &c);
    maincolor = _rgbaf{float(c.r), float(c.g), float(c.b), 255};
    pickersFollowMainColor();
    setColorForColorPicker(4, false);
    return;
  }
  irf->pickerHsv[type - 169].max = v;
  if (_colorpicker* p = (wnd && !wnd[WND_COLOR_PICKER].pickers.empty()) ? &wnd[WND_COLOR_PICKER].pickers[0] : nullptr) {
    float* coord[3] = {&p->hue, &p->sat, &p->val};
    *coord[type - 169] = std::clamp(v, 0.0f, type == 169 ? 360.0f : 1.0f);
  }
  setColorForColorPicker(4, true);
  irf->rgbStale = irf->labStale = true;
}

}  // namespace

_polzun::_polzun() {
  colour = irf ? irf->themeColors[0] : themeColour(GRAY);
  fillColour = irf ? irf->themeColors[1] : themeColour(LIGHTGRAY);
  for (_button& b : buttons) b.controlIndex = -1;
}

void _polzun::setParam(float v) {
  Crumb trail("setParam");
  if (!std::isfinite(v)) return;
  const int t = typeId;
  if (t >= 183 && t <= 209) {
    // pending: the colour-correction tool (_fraw::setPolzunParam) owns these types
    return;
  }
  if (_property* p = brushProperty(t)) {
    _brush& b = *brush;
    switch (t) {
      case 0:
        if (b.size.max > 0)
          b.sizeChange(v / b.size.max, false);
        else
          b.size.max = v;
        return;
      case 1:
        if (b.opacity.max > 0)
          b.opacityChange(v / b.opacity.max);
        else
          b.opacity.max = std::min(v, b.opacity.limit);
        return;
      case 14: case 15: case 16:
        writeTwoHandle(*p, v, gtemp.upperHandle != 0, shiftHeld());
        return;
      case 35:
        p->max = v;
        return;
      default:
        break;
    }
    if (t == 5 && !(p->max > 0)) p->max = 0.0001f;
    if (t == 17 || t == 30) v = std::max(1.0f, v);
    if (isRatioBrushType(t)) writeKeepingRatio(*p, v);
    return;
  }
  if (_property* p = optionProperty(t)) {
    if (t == 245) v = std::max(400.0f, v);
    if (t == 213 || t == 214) v = std::max(p->min, v);
    p->max = v;
    return;
  }
  _DOCUMENT* d = currentDoc();
  switch (t) {
    case 127:
      if (d) d->canvas.rotateCanvasAlf(v * kPi / 180, d->canvas.rotation * kPi / 180);
      return;
    case 128:
      if (d) setViewZoom(*d, v);
      return;
    case 129:
      if (_gradstop* s = editedGradientStop()) s->a = v;
      return;
    case 130:
      if (!irf) return;
      irf->layerOpacityValue.max = v;
      applyLayerOpacityLive(v);
      return;
    case 159:
      if (irf) setInterfaceScale(v);
      return;
    case 165: case 172:
      if (irf) interfaceProperty(t)->max = std::max(0.04f, v);
      return;
    case 251:
      if (!irf) return;
      irf->qmaskOpacity.max = std::max(0.1f, v);
      if (d) d->refresh();
      return;
    case 166: case 167: case 168:
    case 169: case 170: case 171:
    case 226: case 227: case 228:
      if (irf) setPanelColour(t, v);
      return;
    default:
      // pending: 125, 126 (controller pop-up), 131-157 (panel options, fill, adjustments),
      // 160-164 and 173-182 (settings, symmetry, rulers, panel sizes, recorder, blur, colour
      // range, liquify), 210-225, 229-244 and 246-250 (lasso, refine edge, stabiliser,
      // paper texture, texture fill, autosave, kaleidoscope, export, onion skin, video, outline)
      // write into their owners once those are built.
      return;
  }
}

void _polzun::setParamMin(float v) {
  if (!std::isfinite(v)) return;
  const int t = typeId;
  const bool hasLower = (t >= 0 && t <= 22) || t == 25 || t == 27 || t == 30 || t == 31;
  if (hasLower) {
    if (_property* p = brushProperty(t)) p->min = v;
  }
  // pending: 125, the lower end of the random range of the control in the controller pop-up
}

void _polzun::calculateParam() {
  if (!readBound(typeId, prop)) {
    // pending: the colour-correction tool fills `prop` for types 183-209 (windows 58, 59)
  }
  if (!(prop.max > 0)) prop.max = 0.0001f;
  const float limit = prop.limit;
  const float r = limit > 0 ? prop.max / limit : 0;
  const float e = power > 0 ? 1 / power : 1;
  // A fractional power of a negative number keeps its sign (symmetric sliders off the centre).
  auto spow = [e](float x) { return x < 0 ? -std::pow(-x, e) : std::pow(x, e); };
  if (!symmetric) {
    knobPos = spow(r);
    lowerPos = prop.min / prop.max;
  } else {
    knobPos = 0.5f + 0.5f * spow(2 * (r - 0.5f));
    lowerPos = 0.5f - 0.5f * spow(limit > 0 ? 1 - 2 * prop.min / limit : 1);
  }
  if (!std::isfinite(knobPos)) knobPos = 0;
  if (!std::isfinite(lowerPos)) lowerPos = 0;
}

bool _polzun::onEndMove() {
  Crumb trail("onEndMove");
  const int t = typeId;
  // pending: the action recorder hears of the change (_script::changeParamWhilePlay)
  _DOCUMENT* d = currentDoc();
  if (t == 213 || t == 214) {
    if (d) d->mirrors[0].changeMaxMirrorsNumber();
  }
  if (t == 159 && irf) {
    irf->frozenUiScale = -1;
    irf->sliderDragFl = 0;
    if (wnd && window >= 0 && window < WND_COUNT) wnd[window].redraw = 1;
  }
  if (t == 245) shad.onChangedMaxBrushSize();
  if (t == 0 && brush) brush->sizeChange(1.0f, true);
  if ((t == 11 || t == 30) && brush) brush->genVors();
  // pending: 129 rebuilds the gradient's texture; 247 the onion skin; 17, 24, 26, 28, 29 the
  // brush's textures; 177 applies the blur (and returns true); window 67 its paper texture
  if (t == 130 && irf) finishLayerOpacity();
  // pending: the brush preview of windows 0, 23, 27, 28 and refine edge of window 63
  if (t == 35 && brush) {
    brush->makeCircleFade();
    brush->genVors();
    if (wnd) wnd[WND_BRUSH].redraw = 1;
  }
  if (wnd && window >= 0 && window < WND_COUNT) wnd[window].redraw = 1;
  return false;
}

int _polzun::getCtrlNum() const {
  static constexpr int kSlots[32] = {0,  1,  4,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                     16, 0,  17, 18, 19, 20, 21, 0,  0,  23, 0,  22, 0,  0,  24, 25};
  return (typeId >= 0 && typeId < 32) ? kSlots[typeId] : 0;
}

int _polzun::getIconForPolzun(const _control* c) {
  if (!c) return 1;
  const bool on[10] = {c->usePressure, c->useTiltDirection, c->useTilt,         c->useRotation,
                       c->useSpeed,    c->useRandom,        c->useFade,         c->useStrokeLength,
                       c->useDirection, c->useDistance};
  int count = 0, last = -1;
  for (int k = 0; k < 10; k++)
    if (on[k]) count++, last = k;
  if (count == 0) return 1;
  if (count > 1) return 27;
  // One source: the icon of its check button in the controller pop-up.
  if (wnd && wnd[WND_MENU_CONTROLS].cheackbtns.size() >= 10) return wnd[WND_MENU_CONTROLS].cheackbtns[size_t(last)].btn.icon;
  return 1;
}
