// The swatches list (window 36): 100 stored colours and the grids mixed from ten of them, in
// four folders. A click picks a colour; a click on a corner swatch, or a Ctrl- or Shift-click on
// any stored one, stores the main colour there and the mixed grids follow.
#include <algorithm>
#include <cstring>

#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "files/_language.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "ui/_sheet.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

constexpr int kEntries = 1500;
constexpr float kCell = 14;  // narrowest column
// Entry ranges of the computed cells, by group.
constexpr int kGridFirst[4] = {0, 100, 500, 1000};
constexpr int kGridLast[4] = {89, 499, 999, 1499};
// The blend mode of each row of group 3.
constexpr int kRowModes[11] = {BM_NORMAL,    BM_VIVIDLIGHT, BM_LINEARDODGE, BM_SCREEN,
                               BM_COLORDODGE, BM_LIGHTEN,   BM_OVERLAY,     BM_COLORBURN,
                               BM_DARKEN,    BM_MULTIPLY,   BM_DIFFERENCE};

int groupOf(int i) {
  if (i < 90) return 0;
  if (i < 94) return 1;
  if (i < 98) return 2;
  if (i < 100) return 3;
  if (i < 500) return 1;
  if (i < 1000) return 2;
  return 3;
}

_rgbaf bytesColour(const uint8_t* c) { return _rgbaf{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1}; }

// Column fraction of column o of n; a single column sits at the left end.
float fraction(int o, int n) { return n > 1 ? float(o) / float(n - 1) : 0.0f; }

bool labDocument() { return doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].colorMode != 0; }

}  // namespace

void _sheet::initForSwatches() {
  items.assign(kEntries, _item());
  for (int i = 0; i < kEntries; i++) {
    _item& it = items[size_t(i)];
    it.texture = -2;
    it.colour = _rgbaf{float(uiRand() % 255) / 255, float(uiRand() % 255) / 255, float(uiRand() % 255) / 255, 1};
    it.owner = owner;
    it.listIndex = listIndex;
    it.folder = groupOf(i);
  }
  folders.assign(4, _folder());
  for (int f = 0; f < 4; f++) {
    _folder& F = folders[size_t(f)];
    F.owner = owner;
    F.listIndex = listIndex;
    F.name = locText(242 + f);
  }
}

float _sheet::layoutItemsForSwatches(float u) {
  for (_item& it : items) it.y = -10000;  // only what this layout places can be hit
  if (folders.size() < 4 || items.size() < kEntries) return 0;
  const float wp = w - u;
  const int n = std::max(1, int(wp / kCell));
  const float d = wp / float(n);
  float s = 0;
  for (int g = 0; g < 4; g++) {
    _folder& F = folders[size_t(g)];
    F.x = 0, F.y = offset + s, F.w = wp, F.h = d / 2 + 8;
    s += F.h;
    if (!F.open) continue;
    int k = 0;
    // Cell k of the group, in entry `e`, coloured c.
    const auto place = [&](int e, const _rgbaf& c) {
      _item& it = items[size_t(e)];
      it.x = float(k % n) * d;
      it.y = float(k / n) * d + offset + s;
      it.w = it.h = d + 1;
      it.colour = c;
      k++;
    };
    const auto swatch = [](int e) { return swat.rgb[e]; };
    if (g == 0) {
      for (int e = 0; e <= kGridLast[0]; e++) place(e, bytesColour(swatch(e)));
    } else {
      const int rows = g == 3 ? 11 : n;
      for (int r = 0; r < rows; r++) {
        const float q = fraction(r, n);
        uint8_t left[3], right[3];
        if (g == 2)
          for (int c = 0; c < 3; c++) {
            left[c] = uint8_t(swatch(94)[c] * (1 - q) + swatch(96)[c] * q);
            right[c] = uint8_t(swatch(95)[c] * (1 - q) + swatch(97)[c] * q);
          }
        for (int o = 0; o < n; o++) {
          // Each group draws only entries of its own range, however wide the list.
          const int e = kGridFirst[g] + r * n + o;
          if (e > kGridLast[g]) break;
          const float t = fraction(o, n), v = 1 - t;
          int corner = -1;
          if (g == 1 || g == 2) {
            const int base = g == 1 ? 90 : 94;
            if (r == 0 && o == 0) corner = base;
            else if (r == 0 && o == n - 1) corner = base + 1;
            else if (r == n - 1 && o == 0) corner = base + 2;
            else if (r == n - 1 && o == n - 1) corner = base + 3;
          } else if (r == 0 && o == 0) {
            corner = 98;
          } else if (r == 0 && o == n - 1) {
            corner = 99;
          }
          if (corner >= 0) {
            place(corner, bytesColour(swatch(corner)));
            continue;
          }
          _rgbaf c{0, 0, 0, 1};
          if (g == 1) {
            float m[3];
            for (int ch = 0; ch < 3; ch++)
              m[ch] = swatch(90)[ch] * v * (1 - q) + swatch(91)[ch] * t * (1 - q) +
                      swatch(92)[ch] * v * q + swatch(93)[ch] * t * q;
            c = _rgbaf{m[0] / 255, m[1] / 255, m[2] / 255, 1};
          } else {
            uint8_t px[3];
            const uint8_t* src = g == 2 ? left : swatch(98);
            std::memcpy(px, g == 2 ? right : swatch(99), 3);
            // The explicit mode leaves the shared blend-mode global to the painting code.
            blend(src, px, v, t, g == 2 ? int(BM_COLORDODGE) : kRowModes[r], 0);
            c = bytesColour(px);
          }
          place(e, c);
        }
      }
    }
    s += float((k - 1) / n + 1) * d;
  }
  return s;
}

float _sheet::drawItemsForSwatches(float u) {
  for (_folder& F : folders) F.draw();
  for (_item& it : items)
    if (it.y > -10000) it.draw();
  // The editable corners of the mixed grids are framed.
  static const int kCorners[] = {90, 91, 92, 93, 94, 95, 96, 97, 98, 99};
  if (!notRealDrawFl && folders.size() >= 4 && items.size() >= kEntries)
    for (int e : kCorners) {
      const _item& it = items[size_t(e)];
      if (!folders[size_t(groupOf(e))].open || it.y <= -10000) continue;
      drawRectSimple(it.x, it.y, it.w, it.h, themeColour(DARKWHITE), 2, 0);
    }
  return contentHeight;
}

void _sheet::chooseSwatch(int index) {
  if (index < 0 || size_t(index) >= items.size()) return;
  const bool modifier = keyb && (keyb->keyDown(KEY_CMD) || keyb->keyDown(KEY_SHIFT));
  if ((index >= 90 && index <= 99) || (index < 100 && modifier)) {
    uint8_t c[3] = {uint8_t(std::clamp(int(maincolor.r), 0, 255)), uint8_t(std::clamp(int(maincolor.g), 0, 255)),
                    uint8_t(std::clamp(int(maincolor.b), 0, 255))};
    if (labDocument()) mlab.LAB2RGB_table(c);
    std::memcpy(swat.rgb[index], c, 3);
    if (wnd) wnd[owner].redraw = 1;
    return;
  }
  const _rgbaf& col = items[size_t(index)].colour;
  uint8_t c[3] = {uint8_t(std::clamp(int(col.r * 255), 0, 255)), uint8_t(std::clamp(int(col.g * 255), 0, 255)),
                  uint8_t(std::clamp(int(col.b * 255), 0, 255))};
  if (labDocument()) mlab.RGB2LAB_table(c);
  colorDop(c);
}
