// What the interface does for its lists outside a list's own messages: the per-tick service of
// held arrows and tracks, the layer list's folder guides and automatic folder colours, and the
// preview textures and renaming of the library lists.
#include <algorithm>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "library/_brform.h"
#include "library/_texture.h"
#include "platform/_fps.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

extern int cd;

namespace {

// Marks window w for redraw. Indices outside 0..79 and a missing window array are ignored, so
// callers can pass toolArg without checking it first.
void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

// The hierarchy guides draw an untagged layer in the theme's white.
_rgbaf tagColour(uint32_t tag) { return tag == kDefaultColorTag ? themeColour(WHITE) : unpackColorTag(tag); }

}  // namespace

// ---- Per tick ----

void _INTERFACE::calcSheetsBtns() {
  // The colour picker shows the mask look of a mask layer: follow document and layer changes.
  static int prevDoc = -2;
  static bool prevMask = false;
  if (_DOCUMENT* d = currentDoc(); d && d->layers && d->CL >= 0 && d->CL < LAYER_SLOTS) {
    const bool mask = d->layers[d->CL].mask != 0;
    // Starting prevDoc at -2 makes the first call only record the state. After that, window 4 is
    // marked dirty only when the current document index or the current layer's mask flag differs
    // from the previous tick.
    if (prevDoc != -2 && (cd != prevDoc || mask != prevMask)) dirty(4);
    prevDoc = cd, prevMask = mask;
  }

  // Everything below runs only while a list arrow or track is held. The tool value is the only
  // thing that keeps this service going from tick to tick.
  if (tool != TOOL_LIST_BUTTON_HELD) return;
  _sheet* s = sheetOf(toolArg, sheetIndex);
  // If the list has gone, for example because its window was rebuilt, the hold is dropped and the
  // pointer falls back to plain window hovering.
  if (!s) {
    pressedFl = false;
    tool = TOOL_OVER_WINDOW;
    return;
  }
  // Releasing the button ends the hold. Both arrows lose their pressed and hover states so neither
  // stays drawn as pushed.
  if (!(wacom && (wacom->buttonDown.load() & 1))) {
    s->up.pressed = s->up.hover = s->down.pressed = s->down.hover = false;
    dirty(toolArg);
    pressedFl = false;
    tool = TOOL_OVER_WINDOW;
    return;
  }
  // An arrow scrolls half the content a second; the track pages every 0.15 s.
  const float d = 0.5f * s->contentHeight * float(FPSherz);
  // sheetControl 2 lowers the offset and 0 raises it; 1 is the track between them.
  if (sheetControl == 2) {
    s->offset -= d;
  } else if (sheetControl == 0) {
    s->offset += d;
  } else if (sheetControl == 1) {
    // The track hit tests below run with offsetX/offsetY set to the sheet's position truncated to
    // whole units. Both are zeroed again after them so later hit tests are not shifted.
    offsetX = int32_t(std::trunc(s->x)), offsetY = int32_t(std::trunc(s->y));
    sheetTimer += float(FPSherz);
    if (sheetTimer > 0.15f) {
      sheetTimer = 0;
      const _sheetbar& b = s->bar;
      const float below = b.thumbY + b.thumbH;
      // The pointer between the track's top and the thumb adds one page (the sheet's height h),
      // and the pointer below the thumb subtracts one. On the thumb itself nothing pages.
      if (mouseInRect(s->w - b.u, 0, b.u, b.thumbY, toolArg))
        s->offset += s->h;
      else if (mouseInRect(s->w - b.u, below, b.u, s->h - below, toolArg))
        s->offset -= s->h;
    }
    offsetX = offsetY = 0;
  }
  // Clamping after every step keeps a held arrow from pushing the offset past either end of the
  // content.
  s->clampOffset();
  dirty(toolArg);
}

// ---- Layer list helpers ----

std::vector<_guideline> hierarchyGuideLines(const _DOCUMENT& d, float y, float h, int layer) {
  // Walks the arrange positions from the top (numOflayers - 1) down to just above the layer's own
  // position. It collects each folder slot that contains the layer, so enclosing lists the folders
  // in that top-down order.
  std::vector<int32_t> enclosing;
  if (d.layers && layer >= 0 && layer < LAYER_SLOTS)
    for (int pos = d.numOflayers - 1; pos > d.layers[layer].arrange; pos--) {
      const int slot = d.findId(pos);
      if (slot >= 0 && slot < LAYER_SLOTS && d.layers[slot].folder && d.layerInFolder(layer, slot))
        enclosing.push_back(slot);
    }
  return hierarchyGuideLines(d, y, h, layer, enclosing.data(), int(enclosing.size()));
}

// Guide columns depend on the row height. With q = 40 / h and h = 40, q is 1, so base = 17 + 5 =
// 22, pitch = 13, and the first guide is at x = 35. With h = 20, q is 2, so base = 28, pitch =
// 6.5, and the first guide is at 34.5.
std::vector<_guideline> hierarchyGuideLines(const _DOCUMENT& d, float y, float h, int layer,
                                            const int32_t* enclosing, int n) {
  std::vector<_guideline> out;
  // A height of zero or less returns no guides, which also keeps 40 / h from dividing by zero.
  if (!d.layers || layer < 0 || layer >= LAYER_SLOTS || h <= 0) return out;
  const float q = 40 / h;
  const float base = q > 1 ? q * 5 + 18 : q * 17 + 5;
  const float pitch = h * 13 / 40;
  const _layer& row = d.layers[layer];
  int k = 0;
  for (int i = 0; i < n; i++) {
    const int slot = enclosing[i];
    // Entries that are not folders, or that sit at or below the row, are skipped without taking a
    // column, so k counts only the guides actually drawn.
    if (slot < 0 || slot >= LAYER_SLOTS || !d.layers[slot].folder || d.layers[slot].arrange <= row.arrange) continue;
    const float gx = base + pitch * float(k + 1);
    out.push_back({gx, y, gx, y + h, tagColour(d.layers[slot].colorTag)});
    k++;
  }
  // An open folder's own row gets a vertical line from its middle to its bottom and a 5-unit stub
  // at mid-height, in the column after its enclosing guides.
  if (row.folder && row.folderOpen) {
    const float gx = base + pitch * float(k + 1);
    const _rgbaf c = tagColour(row.colorTag);
    out.push_back({gx, y + h / 2, gx, y + h, c});
    out.push_back({gx, y + h / 2, gx + 5, y + h / 2, c});
  }
  return out;
}

// Each segment is drawn as a rectangle at least 1 unit wide and tall. That way the vertical lines
// (x2 equal to x1) and the horizontal stubs (y2 equal to y1) still show.
static void drawGuides(const std::vector<_guideline>& guides) {
  for (const _guideline& g : guides)
    drawRectSimple(g.x1, g.y1, std::max(1.0f, g.x2 - g.x1), std::max(1.0f, g.y2 - g.y1), g.colour, 0, 0);
}

// The unnamed x and width arguments are ignored: guide positions come only from the row's y, its
// height and the columns above.
void _INTERFACE::drawHierarchyGuides(float, float y, float, float h, int layer) {
  const _DOCUMENT* d = currentDoc();
  if (hierarchyGuidesFl && d) drawGuides(hierarchyGuideLines(*d, y, h, layer));
}

// The same guides from an enclosing list the caller already has, which skips the scan over the
// layer positions.
void _INTERFACE::drawHierarchyGuides(float y, float h, int layer, const int32_t* enclosing, int n) {
  const _DOCUMENT* d = currentDoc();
  if (hierarchyGuidesFl && d) drawGuides(hierarchyGuideLines(*d, y, h, layer, enclosing, n));
}

// Compares every ordered pair of folders, in arrange order. A later folder whose tag equals an
// earlier one's gets a random colour. For example, three red folders: the outer pass at the first
// folder recolours the third and then the second, and the first stays red. A new colour that
// clashes again is caught on a later call. It returns false without irf, since the colour comes
// from it.
bool recolourEqualFolderTags(_DOCUMENT& d) {
  if (!d.layers || !irf) return false;
  std::vector<int> folders;
  for (int pos = 0; pos < d.numOflayers; pos++) {
    const int slot = d.findId(pos);
    if (slot >= 0 && slot < LAYER_SLOTS && d.layers[slot].folder) folders.push_back(slot);
  }
  bool changed = false;
  const int n = int(folders.size());
  for (int j = 0; j < n; j++)
    for (int i = n - 1; i >= 0; i--) {
      if (i == j) continue;
      _layer& fi = d.layers[folders[size_t(i)]];
      if (fi.colorTag != d.layers[folders[size_t(j)]].colorTag) continue;
      fi.colorTag = packColorTag(irf->setFolderColorForAuto());
      changed = true;
    }
  return changed;
}

// Runs at most once per 0.1 s of accumulated tick time. Window 9 is redrawn only when some tag
// actually changed.
void _INTERFACE::calcAutoFoldsColors() {
  if (!autoFolderColorsFl) return;
  autoFolderTimer += float(FPSherz);
  if (autoFolderTimer < 0.1f) return;
  autoFolderTimer = 0;
  if (_DOCUMENT* d = currentDoc(); d && recolourEqualFolderTags(*d)) dirty(9);
}

// The hue is random in 0..359 and the saturation is fixed at 0.75. The brightness is (150..249) /
// 255, about 0.59..0.98, so automatic folder colours are never dark. Alpha is fully opaque.
_rgba _INTERFACE::setFolderColorForAuto() {
  _hsb hsb;
  hsb.h = float(uiRand() % 360);
  hsb.s = 0.75f;
  hsb.b = float(uiRand() % 100 + 150) / 255.0f;
  _rgba c;
  HSV2RGB(c, hsb);
  c.a = 255;
  return c;
}

// ---- Library lists ----

void _INTERFACE::makeTexturesForTexturef() {
  // The loop is bounded by both the declared count and the vector's size. Only loaded entries get
  // a texture, made for their own index.
  for (int i = 0; i < numberOfTextures && size_t(i) < texturef.size(); i++)
    if (texturef[size_t(i)].loaded) texturef[size_t(i)].makeTexture(i);
}

void _INTERFACE::makeTexturesForBrforms() {
  for (int i = 0; i < numberOfBrforms && size_t(i) < brformf.size(); i++)
    if (brformf[size_t(i)].loaded) brformf[size_t(i)].makeTexture(i);
}

void _INTERFACE::startRenameTexture(int index) {
  _sheet* s = sheetOf(WND_TEXTURES, 0);
  if (!s || !wnd || index < 0 || size_t(index) >= s->items.size() || size_t(index) >= texturef.size() ||
      wnd[WND_TEXTURES].edits.empty())
    return;
  const _item& e = s->items[size_t(index)];
  // An item whose y is at or below -10000 is not renamed.
  if (e.y <= -10000) return;
  // The pointer in the window's units: only a double click on the shown name renames.
  const float S = Scale(WND_TEXTURES);
  // Converts the pointer to the window's own units: subtract the window's origin, then divide by
  // its scale. A window at x = 100 with scale 2 and the pointer at 300 gives px = 100.
  const float px = (mousex - wnd[WND_TEXTURES].x) / S, py = (mousey - wnd[WND_TEXTURES].y) / S;
  const auto in = [&](float x, float y, float w, float h) { return x <= px && px <= x + w && y <= py && py <= y + h; };
  const float ex = s->x + e.x, ey = s->y + e.y;
  float fx = 0, fy = 0, fw = 0;
  // With e.h = 40 and e.w = 300, the name is hit-tested in a 200 × 20 box right of the 40-unit
  // thumbnail. The field starts at ex + 55 with width 300 − 80 + 20 = 240.
  if (texViewMode == 2) {  // rows: the name beside the thumbnail
    if (!in(ex + e.h, ey + e.h / 2 - 10, 200, 20)) return;
    fx = ex + e.h + 15, fy = ey + e.h / 2 - 9, fw = e.w - 2 * e.h + 20;
  } else if (texViewMode == 1) {  // grid with names: the strip along the cell's bottom
    // With e.h = 100, m = 10, so the field sits at ex + 7, about ey + 79.3, with width e.w − 20.
    const float m = std::trunc(e.h / 10);
    if (!in(ex, ey + e.h - 20, e.w, 20)) return;
    fx = ex + m - 3, fy = ey + e.h - m / 1.5f - 14, fw = e.w - 2 * m;
  } else {
    return;  // the plain grid shows no names
  }
  // The window's first edit field is reused as the rename box. It is moved over the shown name and
  // loaded with the texture's current name in both text and committed before input starts on it.
  _edit& field = wnd[WND_TEXTURES].edits[0];
  field.x = fx, field.y = fy, field.w = fw, field.h = 1.6f * uiFontSize;
  field.text = field.committed = texturef[size_t(index)].name;
  startInputText(WND_TEXTURES, 0);
}
