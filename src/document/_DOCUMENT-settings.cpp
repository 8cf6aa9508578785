// Document settings: colour mode and background (with and without undo), the units of the size
// fields and the canvas-size limit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "history/_ctrlz.h"
#include "platform/_try.h"
#include "render/_shaders.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"

namespace {

constexpr int W_COLORPICKER = 4, W_NAVIGATOR = 8, W_LAYERS = 9;

void markWnd(int id) {
  if (wnd) wnd[id].redraw = 1;
}

bool isLab(int mode) { return mode == 1 || mode == 2; }

// False, with "Not enough memory" shown, when the variant's tables cannot be held.
bool buildLabTables(int mode) { return mlab.prepareForMode(mode); }

void rgbToLab(uint8_t* p) { mlab.RGB2LAB_table(p); }
void labToRgb(uint8_t* p) { mlab.LAB2RGB_table(p); }

// The preset backgrounds of a colour mode; a custom one (other presets) keeps its colour.
void presetBackground(int mode, int preset, uint8_t* bg, bool presetZeroToo) {
  if (isLab(mode)) {
    if (preset == 0) bg[0] = 255, bg[1] = 128, bg[2] = 128;
    if (preset == 1) bg[0] = 0, bg[1] = 128, bg[2] = 128;
  } else {
    if (preset == 0 && presetZeroToo) bg[0] = bg[1] = bg[2] = 255;
    if (preset == 1) bg[0] = bg[1] = bg[2] = 0;
  }
}

// Every allocated tile of every layer that is not a mask, four bytes at a time.
void convertLayers(_DOCUMENT& d, bool toLab) {
  for (int s = 0; s < LAYER_SLOTS; s++) {
    _layer& l = d.layers[s];
    if (l.arrange < 0 || l.mask || !l.tiles) continue;
    for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
      if (!l.tiles.rowExists(ty)) continue;
      for (int tx = 0; tx < TILES_PER_SIDE; tx++) {
        uint8_t* p = l.tiles.dataAt(ty * TILES_PER_SIDE + tx);
        if (!p) continue;
        for (int i = 0; i < TILE_SIZE * TILE_SIZE; i++, p += 4) toLab ? rgbToLab(p) : labToRgb(p);
      }
    }
  }
}

// After a settings change: the bundle back to the current layer, thumbnails, the underlayer and
// the panels that show colours.
void afterSettingsChange(_DOCUMENT& d, int oldMode) {
  d.lbundle.arr.assign(1, d.CL);
  bool was = shad.layerUploadsOn;
  shad.layerUploadsOn = false;
  for (int p = 0; p < d.numOflayers; p++) {
    int s = d.findId(p);
    if (s >= 0) d.layers[s].makePreviewTexture();
  }
  shad.layerUploadsOn = was;
  if (d.CL >= 0 && d.CL < LAYER_SLOTS) d.layers[d.CL].makePreviewTexture();
  // pending: with the paper texture on, doctex.makeData(texScale) rebuilds it and the underlayer.
  d.remakeUnderlayerInstant();
  d.refresh();
  mlab.changeMaincolor(oldMode, d.colorMode);
  markWnd(W_COLORPICKER), markWnd(W_NAVIGATOR), markWnd(W_LAYERS);
}

// Ten ints of a kind-24 record: old mode, preset, R, G, B; new mode, preset, R, G, B.
constexpr size_t kDocSetValues = 10;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Units and limits

float convertSmToPixels(int unit, float px, float dpi) {
  switch (unit) {
    case 0:
      return px;
    case 1:
      return dpi > 0 ? px / dpi : 0;
    case 2:
      return dpi > 0 ? px * 25.4f / dpi : 0;
    default:
      return px;
  }
}

float convertPixelsToSm(int unit, float v, float dpi) {
  switch (unit) {
    case 0:
      return v;
    case 1:
      return v * dpi;
    case 2:
      return v / 25.4f * dpi;
    default:
      return v;
  }
}

float convertSmToPixelsP(int unit, float px, float dpi, float ref) {
  if (unit == 3) return ref > 0 ? px / ref * 100 : 0;
  return convertSmToPixels(unit, px, dpi);
}

bool tooLargeCanvas(int width, int height, std::wstring& message) {
  if (opt.largeCanvas && opt.tileSize > 64) {
    if (width < 8 || height < 8 || width > 30000 || height > 30000) {
      message = L"Canvas size must be from 8 to 30000 pixels";
      return true;
    }
    return false;
  }
  if (width < 8 || height < 8 || width > 7000 || height > 7000) {
    message = L"Canvas size must be from 8 to 7000 pixels";
    return true;
  }
  return false;
}

float rescaleForDpiEdit(float pixels, float newDpi, const std::wstring& previousDpiText) {
  wchar_t* end = nullptr;
  const double old = std::wcstod(previousDpiText.c_str(), &end);
  if (end == previousDpiText.c_str() || !(old > 0) || !(newDpi > 0)) return pixels;
  const double v = pixels * (newDpi / old);
  return std::isfinite(v) && std::fabs(v) <= 1e9 ? float(v) : pixels;
}

// ---------------------------------------------------------------------------------------------
// Settings records

void equateDocsets(_docset* dst, _docset* src) {
  if (!dst || !src) return;
  std::memcpy(dst->bgColor, src->bgColor, 4);
  dst->bgPreset = src->bgPreset;
  dst->colorMode = src->colorMode;
  // pending: the paper-texture settings (nine ints, seven floats) once _doctex holds them.
}

void equateDocsets(_docset* dst) {
  if (!dst || !doc) return;
  const _DOCUMENT& d = doc[cd];
  std::memcpy(dst->bgColor, d.bgColor, 4);
  dst->bgPreset = d.bgPreset;
  dst->colorMode = d.colorMode;
}

void equateDocsets_cd(_docset* src) {
  if (!src || !doc) return;
  _DOCUMENT& d = doc[cd];
  std::memcpy(d.bgColor, src->bgColor, 4);
  d.bgPreset = src->bgPreset;
  d.colorMode = src->colorMode;
}

void equateDocsets_cd_texonly(_docset*) {
  // pending: copies the paper-texture settings into the current document's doctex.
}

// ---------------------------------------------------------------------------------------------
// Applying settings

void _DOCUMENT::confirmDocSet(_docset set, bool fill) {
  Crumb crumb("confirmDocSet");
  bgPreset = set.bgPreset;
  std::memcpy(bgColor, set.bgColor, 4);
  colorMode = set.colorMode;
  if (isLab(colorMode) && !buildLabTables(colorMode)) colorMode = 0;
  presetBackground(colorMode, bgPreset, bgColor, true);
  if (fill && underlayer) {
    fillBufferByBgc(underlayer);
    canvas.docPutx1 = 0, canvas.docPuty1 = 0;
    canvas.docPutx2 = canvas.docWidth, canvas.docPuty2 = canvas.docHeight;
    needRedraw.exchange(1);
    shad.copyUnderlayerToTextures(-1, 0, 0, 0);
  }
}

void _DOCUMENT::changeDocSet(_docset set, bool withUndo, bool convertBg) {
  Crumb crumb("changeDocSet");
  if (!layers) return;
  // pending: the paper texture also counts as a change (_doctex::compare against the settings
  // the interface saved before the change).
  if (std::memcmp(set.bgColor, bgColor, 3) == 0 && set.bgPreset == bgPreset && set.colorMode == colorMode) return;
  // The tables come first: without them the document keeps its mode and nothing is recorded.
  if (set.colorMode != colorMode && isLab(set.colorMode) && !buildLabTables(set.colorMode)) return;
  const int oldMode = colorMode, oldPreset = bgPreset;
  const uint8_t oldBg[3] = {bgColor[0], bgColor[1], bgColor[2]};

  lbundle.arr.clear();
  for (int p = 0; p < numOflayers; p++) lbundle.arr.push_back(findId(p));
  if (withUndo) undoHistory.makeBufBundle(0, 0, canvas.docWidth, canvas.docHeight, CTRLZ_DOC_SETTINGS, lbundle.arr);

  if (set.colorMode != oldMode) {
    if (isLab(set.colorMode) != isLab(oldMode)) {
      if (withUndo) undoHistory.addBufBundle(true);
      convertLayers(*this, !isLab(oldMode));
      if (withUndo) undoHistory.addBufBundle(false);
    }
    colorMode = set.colorMode;
  }
  std::memcpy(bgColor, set.bgColor, 4);
  bgPreset = set.bgPreset;
  if (convertBg && isLab(oldMode) != isLab(colorMode)) isLab(oldMode) ? labToRgb(bgColor) : rgbToLab(bgColor);
  presetBackground(colorMode, bgPreset, bgColor, false);

  if (withUndo && undoHistory.buf && undoHistory.num > 0) {
    _ctrlzbuf& b = undoHistory.buf[undoHistory.num - 1];
    if (b.type == CTRLZ_DOC_SETTINGS) {
      const int32_t v[kDocSetValues] = {oldMode, oldPreset, oldBg[0], oldBg[1], oldBg[2],
                                        colorMode, bgPreset, bgColor[0], bgColor[1], bgColor[2]};
      b.extra.assign(reinterpret_cast<const uint8_t*>(v), reinterpret_cast<const uint8_t*>(v) + sizeof v);
      // pending: the eighteen texture ints and fourteen texture floats, old then present.
    }
  }
  afterSettingsChange(*this, oldMode);
}

void _DOCUMENT::applyDocSetRecord(const int32_t* v, bool undo) {
  const int oldMode = colorMode;
  const int32_t* s = undo ? v : v + 5;
  colorMode = std::clamp(s[0], 0, 2);
  if (isLab(colorMode)) buildLabTables(colorMode);
  bgPreset = s[1];
  for (int c = 0; c < 3; c++) bgColor[c] = uint8_t(std::clamp(s[2 + c], 0, 255));
  afterSettingsChange(*this, oldMode);
}

void _ctrlz::change_DocSet(int r, bool undo) {
  _DOCUMENT* owner = docOf(this);
  if (!buf || r < 0 || r >= CTRLZ_RECORDS || !owner || !owner->layers) return;
  _DOCUMENT& d = *owner;
  _ctrlzbuf& b = buf[r];
  // the converted pixels first, then the settings they belong to
  removeBufBundle(r, undo);
  if (b.extra.size() < kDocSetValues * sizeof(int32_t)) return;
  int32_t v[kDocSetValues];
  std::memcpy(v, b.extra.data(), sizeof v);
  d.applyDocSetRecord(v, undo);
}
