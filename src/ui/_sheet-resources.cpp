// The texture library (window 14) and the tip library (window 12). List 0 of each holds the
// library's entries under folder headers in the user's order of the arrangement lists, placed by
// _reslists.h; entries and whole folders are reordered there by dragging. List 1 holds the current
// brush's own textures (14) or the current pack's forms (12), list 2 of window 12 the form packs.
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "library/_arrlist.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_texture.h"
#include "platform/_cursor.h"
#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "ui/_reslists.h"
#include "ui/_savefoldernames.h"
#include "ui/_sheet.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

constexpr int kMoveCursor = 8;
constexpr float kNear = 10;  // how near a dragged copy snaps to a place, times the window's scale
constexpr float kGrabMove = 10, kFolderGrabMove = 6;  // pointer travel that turns a press into a drag
constexpr float kPackGutter = 30;  // the list's right strip never starts a drag

// The veil over a dragged copy and the hover outline on entries.
const _rgbaf kVeil{1, 1, 1, 70.0f / 255}, kHover{1, 1, 1, 50.0f / 255};

// The window id alone decides which library this sheet serves.
bool textures(const _sheet& s) { return s.owner == WND_TEXTURES; }
bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }
void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

// Bounded by both the counter and the vector's size, so indexing never passes either.
int resourceCount(bool tex) {
  return tex ? std::min(numberOfTextures, int(texturef.size())) : std::min(numberOfBrforms, int(brformf.size()));
}
// Returns the shared base of both arrangement lists, so list code can work on either library.
_arrangelist& arrangement(bool tex) {
  return tex ? static_cast<_arrangelist&>(texarr) : static_cast<_arrangelist&>(brformsarr);
}
// Returns a reference, so an assignment through it changes the interface's current texture or
// form.
int32_t& chosen(bool tex) { return tex ? irf->curTexture : irf->curBrform; }
int entryDragState(bool tex) { return tex ? TOOL_TEXTURE_DRAG : TOOL_FORM_DRAG; }
int folderDragState(bool tex) { return tex ? TOOL_TEXTURE_FOLDER_DRAG : TOOL_FORM_FOLDER_DRAG; }

// Entry and folder drags exist only in list 0, and only while the press flag holds.
bool entryDragRunning(const _sheet& s) {
  return irf && irf->pressedFl && s.listIndex == 0 && tool == entryDragState(textures(s));
}
bool folderDragRunning(const _sheet& s) {
  return irf && irf->pressedFl && s.listIndex == 0 && tool == folderDragState(textures(s));
}

// Null when the current index is out of range. Callers skip their work then.
_brush* currentBrushOf() {
  return currentBrush >= 0 && size_t(currentBrush) < brushf.size() ? &brushf[size_t(currentBrush)] : nullptr;
}
_pack* currentPack() {
  return bfp.current >= 0 && bfp.current < bfp.count() ? &bfp.packs[size_t(bfp.current)] : nullptr;
}

// The pointer in list units.
float pointerX(const _sheet& s) { return (mousex - wnd[s.owner].x) / Scale(s.owner) - s.x; }
float pointerY(const _sheet& s) { return (mousey - wnd[s.owner].y) / Scale(s.owner) - s.y; }

// Y = -10000 marks an entry or header that layout did not place.
bool shown(const _item& e) { return e.y > -10000; }
bool shown(const _folder& f) { return f.y > -10000; }

void makeFolders(_sheet& s, const std::vector<std::wstring>& names) {
  // One header per name, tinted light grey. Layout later repaints every header dark.
  s.folders.assign(names.size(), _folder());
  for (size_t f = 0; f < names.size(); f++) {
    _folder& h = s.folders[f];
    h.name = names[f].c_str();  // the library keeps its names until the next rebuild
    h.owner = s.owner;
    h.listIndex = s.listIndex;
    h.colour = themeColour(LIGHTGRAY);
  }
}

// One entry per texture or tip: its folder, present flag and preview texture.
template <class Resource>
void makeEntries(_sheet& s, const std::vector<Resource>& resources, int tint) {
  // Uses the bounded count rather than the size of `resources`, so entries match what
  // `resourceCount` allows.
  const int n = resourceCount(textures(s));
  s.items.assign(size_t(n), _item());
  for (int i = 0; i < n; i++) {
    _item& e = s.items[size_t(i)];
    const Resource& r = resources[size_t(i)];
    e.owner = s.owner;
    e.listIndex = s.listIndex;
    e.colour = themeColour(tint);
    e.folder = r.folderIndex;
    // Absent resources are built but hidden. A zero preview texture becomes -1.
    e.visible = r.present != 0;
    e.texture = r.previewTexture ? int32_t(r.previewTexture) : -1;
  }
}

// Side lists hold a fixed number of entries, built once.
void ensureEntries(_sheet& s, int n) {
  // Rebuilt only when the count differs, so hover and other per-entry state survive each layout.
  if (int(s.items.size()) == n) return;
  s.items.assign(size_t(n), _item());
  for (_item& e : s.items) e.owner = s.owner, e.listIndex = s.listIndex, e.colour = themeColour(RBLACK);
}

void place(std::vector<_item>& items, const std::vector<_resrect>& at) {
  // Copies rectangles pairwise. Entries beyond `at` keep their old places.
  for (size_t i = 0; i < items.size() && i < at.size(); i++)
    items[i].x = at[i].x, items[i].y = at[i].y, items[i].w = at[i].w, items[i].h = at[i].h;
}

// A tip as the library shows it: a grey form as a mask, a colour one as it is.
void drawForm(float x, float y, float w, float h, int form, float alpha, int owner) {
  // An index out of range draws nothing.
  if (form < 0 || form >= resourceCount(false)) return;
  const _brform& b = brformf[size_t(form)];
  if (!b.previewTexture) {
    // pending: the background loader's animated icon while the form's preview is still being made
    drawRectSimple(x, y, w, h, _rgbaf{1, 1, 1, 0.1f}, 0, 0);
    return;
  }
  // A one-channel preview is drawn as a mask in theme black. `alpha` scales the colour's own alpha
  // in both branches.
  if (b.channels == 1) {
    _rgbaf c = themeColour(RBLACK);
    c.a *= alpha;
    shirf.drawOnebpptex(x, y, w, h, b.previewTexture, c, Scale(owner));
  } else {
    _rgbaf c = themeColour(RWHITE);
    c.a *= alpha;
    drawRectTexturedGlint(x, y, w, h, c, b.previewTexture);
  }
}

void frame(const _item& e, float lineWidth) { drawRectSimple(e.x, e.y, e.w, e.h, themeColour(SHINE), lineWidth, 0); }

// The chosen entry's frame (its folder open) and the current folder's tint and side capsule.
void markChoice(const _sheet& s, int chosenEntry, float lineWidth, float folderAlpha) {
  // The chosen entry is framed only if it was placed. The folder tint and capsule need the current
  // folder's header to be placed.
  if (chosenEntry >= 0 && size_t(chosenEntry) < s.items.size() && shown(s.items[size_t(chosenEntry)]))
    frame(s.items[size_t(chosenEntry)], lineWidth);
  const int f = irf->cursheetgroup;
  if (f < 0 || size_t(f) >= s.folders.size() || !shown(s.folders[size_t(f)])) return;
  const _folder& h = s.folders[size_t(f)];
  _rgbaf tint = themeColour(RWHITE);
  tint.a = folderAlpha;
  drawRectSimple(h.x, h.y, h.w, h.h, tint, 0, 0);
  shirf.drawCapsuleVert(h.x, h.y, 3, h.h, themeColour(SHINE));
}

void drawDropLine(const _resdrop& d) {
  // Nothing is drawn while no target is set.
  if (d.target >= 0) drawRectSimple(d.lineX, d.lineY, d.lineW, d.lineH, themeColour(RED), 0, 0);
}

// The entry or folder header under a screen point of the list, -1 none.
int entryAt(const _sheet& s, bool atPress) {
  // Only entries are tested, in index order, and the first hit wins. `atPress` tests the point
  // where the button went down.
  for (size_t i = 0; i < s.items.size(); i++) {
    const _item& e = s.items[i];
    if (!e.visible || !shown(e)) continue;
    if (atPress ? irf->startMouseInRect(e.x, e.y, e.w, e.h, s.owner) : irf->mouseInRect(e.x, e.y, e.w, e.h, s.owner))
      return int(i);
  }
  return -1;
}
// The header whose grip (right of its icon, `rightMargin` short of its end) holds the press.
int headerGrippedAtPress(const _sheet& s, float rightMargin) {
  for (size_t f = 0; f < s.folders.size(); f++) {
    const _folder& h = s.folders[f];
    if (!h.enabled || !shown(h)) continue;
    // The grip starts h + 3 past the header's left edge and stops `rightMargin` short of its end.
    // Example: x = 0, w = 300, h = 24, margin 30 gives x = 27 and width 243.
    if (irf->startMouseInRect(h.x + h.h + 3, h.y, h.w - h.h - 3 - rightMargin, h.h, s.owner)) return int(f);
  }
  return -1;
}
// Both overloads test the pointer's current position.
bool over(const _sheet& s, const _folder& h) { return irf->mouseInRect(h.x, h.y, h.w, h.h, s.owner); }
bool over(const _sheet& s, const _item& e) { return irf->mouseInRect(e.x, e.y, e.w, e.h, s.owner); }

}  // namespace

// ---- Building the lists ----

void _sheet::initForTextures() {
  makeEntries(*this, texturef, RWHITE);
  makeFolders(*this, texFolderNames);
  _saveFolderNames::restore(folders, saveFolderNames.textures);
}

void _sheet::initForBrforms(bool keepFolders) {
  makeEntries(*this, brformf, BLACK);
  // The folders are kept only when asked to and when their count still matches the names.
  if (!keepFolders || folders.size() != brformFolderNames.size()) makeFolders(*this, brformFolderNames);
  _saveFolderNames::restore(folders, saveFolderNames.brforms);
}

void _sheet::initForBfpacks() {
  items.assign(bfp.packs.size(), _item());
  for (size_t j = 0; j < items.size(); j++) {
    _item& e = items[j];
    e.owner = owner, e.listIndex = listIndex;
    e.colour = themeColour(RBLACK);
    e.folder = j == 0 ? -1 : bfp.packs[j].folderIndex;  // the current brush's own pack has no folder
    e.visible = j == 0 || bfp.packs[j].present != 0;
  }
  folders.assign(bfp.folders.size(), _folder());
  for (size_t f = 0; f < folders.size(); f++) {
    _folder& h = folders[f];
    h.name = bfp.folders[f].name.c_str();
    h.owner = owner, h.listIndex = listIndex;
    h.colour = themeColour(LIGHTGRAY);
    // Folders marked absent are built but disabled.
    h.enabled = bfp.folders[f].present != 0;
  }
}

// ---- List 0: the libraries ----

float _sheet::layoutItemsForResources(float u) {
  const bool tex = textures(*this);
  _arrangelist& arr = arrangement(tex);
  const std::vector<std::wstring>& names = tex ? texFolderNames : brformFolderNames;
  // A change in the resource or folder count rebuilds entries and folders before layout.
  if (int(items.size()) != resourceCount(tex) || folders.size() != names.size()) {
    if (tex)
      initForTextures();
    else
      initForBrforms(false);
  }
  arr.proverka();
  // An entry moved into another folder follows it.
  for (size_t i = 0; i < items.size(); i++) items[i].folder = tex ? texturef[i].folderIndex : brformf[i].folderIndex;
  std::vector<bool> open(folders.size());
  // The open flags are copied so `displayOrder` can leave out the entries of closed folders.
  // Invisible entries are filtered out by the lambda.
  for (size_t f = 0; f < folders.size(); f++) open[f] = folders[f].open;
  const std::vector<_resfolder> order =
      displayOrder(arr, open, [&](int id) { return size_t(id) < items.size() && items[size_t(id)].visible; });
  // View mode is clamped to 0..2 before it picks the texture shape.
  resShape = tex ? textureShape(std::clamp(irf->texViewMode, 0, 2), w, u) : brformShape(w, u);
  const _reslayout l = layoutResources(resShape, order, int(items.size()), int(folders.size()), offset);
  place(items, l.entries);
  for (size_t f = 0; f < folders.size(); f++) {
    const _resrect& r = l.folders[f];
    folders[f].x = r.x, folders[f].y = r.y, folders[f].w = r.w, folders[f].h = r.h;
    folders[f].colour = themeColour(DARKBLACK);
  }
  contentHeight = l.contentHeight;

  // A drag: the edges scroll, and the place the copy would land is worked out for the drawing
  // and the drop.
  resDrop = _resdrop();
  // The snap distance grows with scale. Example: scale 2 gives 20.
  const float D = kNear * Scale(owner), px = pointerX(*this), py = pointerY(*this);
  const int g = dropGroup;
  if (entryDragRunning(*this) && g >= 0 && size_t(g) < items.size()) {
    // The copy is centred vertically on the pointer, so its top is py - h/2.
    const float top = py - l.entries[size_t(g)].h / 2;
    calcSdvigOnSwap(top, D, l.entries[size_t(g)].h);
    resDrop = dropPlaceForEntry(resShape, l, order, g, px, py, top, D);
  } else if (folderDragRunning(*this) && g >= 0 && size_t(g) < folders.size()) {
    const float top = py - l.folders[size_t(g)].h / 2;
    calcSdvigOnSwap(top, D, l.folders[size_t(g)].h);
    resDrop = dropPlaceForFolder(resShape, l, order, g, top, D);
  }
  // During a drag, the target, its kind and its side are stored on every layout. `dropResource`
  // relies on this by calling `layout` at release.
  if (entryDragRunning(*this) || folderDragRunning(*this)) {
    dropTarget = resDrop.target;
    irf->toolArg = resDrop.kind;
    irf->dropSide = resDrop.after ? 1 : 0;
  }
  return l.contentHeight;
}

void _sheet::drawItemsForTextures(float) {
  const _resshape& s = resShape;
  const int view = std::clamp(irf->texViewMode, 0, 2);
  // Headers are drawn first, then entries. Entries below the sheet's height are skipped.
  for (_folder& f : folders) f.draw();
  for (size_t i = 0; i < items.size(); i++) {
    const _item& e = items[i];
    if (!shown(e) || e.y > h) continue;
    const std::wstring& name = texturef[i].name;
    // Row view: a full-width band with a divider, the preview square at the left and the name
    // after it.
    if (s.rows) {
      drawRectSimple(0, e.y, s.rowWidth, s.cell + 1, themeColour(LIGHTGRAY), 0, 0);
      drawRazdelitel(s.cell, e.y, s.rowWidth, e.y, themeColour(DARKGRAY), 1);
      shirf.drawTexpreview(0, e.y, s.cell - 1, s.cell - 2, int(i), 1);
      drawText(15 + s.cell, e.y + s.cell / 2 + 4, 1, themeColour(BLACK), name);
    } else {
      shirf.drawTexpreview(e.x, e.y, e.w, e.h, int(i), 1);
      if (view == 1) {
        // View 1 labels the cell with its name. Example: e.w = 100 gives m = 10, and a cell of 100
        // leaves room = 80. The label box is the text width + 7, capped at room.
        const float m = std::trunc(e.w / 10), room = s.cell - 2 * m;
        drawRectSimple(e.x + m - 3, e.y + s.cell - m / 1.5f - 11, std::min(room, getTextLengthW(name) + 7), 14,
                       themeColour(BLACK), 0, 0);
        drawTextFit(e.x + m, e.y + s.cell - m / 1.5f, 1, themeColour(GRAY), name, room);
      }
    }
    if (e.hover) drawRectSimple(e.x, e.y, e.w, e.h, kHover, 1, 0);
  }
  markChoice(*this, irf->curTexture, 3, 0.07f);

  const float px = pointerX(*this), py = pointerY(*this);
  const int g = dropGroup;
  // The dragged texture is drawn at 0.6 alpha. Row view places it at x = 0 with a veil across the
  // rest of the row; grid view centres it on the pointer.
  if (entryDragRunning(*this) && g >= 0 && size_t(g) < items.size()) {
    const _item& e = items[size_t(g)];
    const float top = py - e.h / 2;
    if (s.rows) {
      shirf.drawTexpreview(0, top, e.h, e.h, g, 0.6f);
      drawRectSimple(e.h, top, w - e.h, e.h, kVeil, 0, 0);
    } else {
      shirf.drawTexpreview(px - e.w / 2, top, e.w, e.h, g, 0.6f);
    }
  } else if (folderDragRunning(*this) && g >= 0 && size_t(g) < folders.size()) {
    drawRectSimple(0, py - folders[size_t(g)].h / 2, w, folders[size_t(g)].h, kVeil, 0, 0);
  }
  if (entryDragRunning(*this) || folderDragRunning(*this)) drawDropLine(resDrop);
}

void _sheet::drawItemsForBrforms(float) {
  for (_folder& f : folders) f.draw();
  for (size_t i = 0; i < items.size(); i++) {
    const _item& e = items[i];
    if (!shown(e) || e.y > h) continue;
    drawForm(e.x, e.y, e.w, e.h, int(i), 1, owner);
    if (e.hover) drawRectSimple(e.x, e.y, e.w, e.h, kHover, 1, 0);
  }
  const int n = int(items.size());
  // The current form index is clamped into range before marking, and is -1 when the list is empty.
  markChoice(*this, n > 0 ? std::clamp(irf->curBrform, 0, n - 1) : -1, 2, 0.2f);

  const float px = pointerX(*this), py = pointerY(*this);
  const int g = dropGroup;
  if (entryDragRunning(*this) && g >= 0 && size_t(g) < items.size()) {
    const _item& e = items[size_t(g)];
    // The dragged form follows the pointer, centred, at 0.7 alpha.
    drawForm(px - e.w / 2, py - e.h / 2, e.w, e.h, g, 0.7f, owner);
  } else if (folderDragRunning(*this) && g >= 0 && size_t(g) < folders.size()) {
    drawRectSimple(0, py - folders[size_t(g)].h / 2, w, folders[size_t(g)].h, kVeil, 0, 0);
  }
  if (entryDragRunning(*this) || folderDragRunning(*this)) drawDropLine(resDrop);
}

// ---- List 1: the brush's own textures (14), the current pack's forms (12) ----

float _sheet::layoutItemsForTextures_pack(float u) {
  // pending: drawn only while the Textures window serves the brush (its mode value 0)
  ensureEntries(*this, kOwnTextureEntries);
  const _brush* b = currentBrushOf();
  const int k = b ? int(b->ownTextures.names.size()) : 0;
  // The width is at least 1. Only the first k of the fixed entries are filled.
  const _reslayout l = layoutSquares(std::max(1.0f, w - u), int(items.size()), k, offset);
  place(items, l.entries);
  // Entries layout did not place become invisible, so they take no hover or press.
  for (size_t i = 0; i < items.size(); i++) items[i].visible = shown(items[i]);
  return l.contentHeight;
}

void _sheet::drawItemsForTextures_pack(float) {
  _brush* b = currentBrushOf();
  if (!b) return;
  _texselfpack& own = b->ownTextures;
  // Draws no more textures than there are entries.
  const int k = std::min(int(own.names.size()), int(items.size()));
  for (int i = 0; i < k; i++) {
    const _item& e = items[size_t(i)];
    shirf.drawTexpreview(e.x, e.y, e.w, e.h, own.getTexId(i), 1);
    if (e.hover) drawRectSimple(e.x, e.y, e.w, e.h, kHover, 1, 0);
  }
  // The brush's own slot is clamped into the drawn range before it is framed.
  if (k > 0) frame(items[size_t(std::clamp(int(own.slot), 0, k - 1))], 3);
}

float _sheet::layoutItemsForBrformsPack(float u) {
  ensureEntries(*this, kPackFormEntries);
  const _pack* p = currentPack();
  // The pack's count is clamped to 0..`maxForms`.
  const int k = p ? std::clamp(int(p->count), 0, _pack::maxForms) : 0;
  const _reslayout l = layoutSquares(std::max(1.0f, w - u), int(items.size()), k, offset);
  place(items, l.entries);
  for (size_t i = 0; i < items.size(); i++) items[i].visible = shown(items[i]);
  return l.contentHeight;
}

void _sheet::drawItemsForBrformsPack(float) {
  const _pack* p = currentPack();
  if (!p) return;
  const int k = std::min({int(items.size()), std::clamp(int(p->count), 0, _pack::maxForms)});
  for (int i = 0; i < k; i++) {
    const _item& e = items[size_t(i)];
    drawRectSimple(e.x, e.y, e.w, e.h, themeColour(RBLACK), 1, 0);
    drawForm(e.x, e.y, e.w, e.h, p->slots[i], 1, owner);
    if (e.hover) drawRectSimple(e.x, e.y, e.w, e.h, kHover, 1, 0);
  }
  // The selection is framed only when it falls among the drawn forms.
  if (p->selected >= 0 && p->selected < k) frame(items[size_t(p->selected)], 2);
}

// ---- List 2 of window 12: the packs ----

float _sheet::layoutItemsForBrformsPack2(float u) {
  // A change in the pack or folder count rebuilds the list.
  if (items.size() != bfp.packs.size() || folders.size() != bfp.folders.size()) initForBfpacks();
  std::vector<_packfolderrow> f(folders.size());
  for (size_t g = 0; g < f.size(); g++) f[g] = {folders[g].open, folders[g].enabled};
  std::vector<_packrow> p(items.size());
  for (size_t j = 0; j < p.size(); j++) p[j] = {items[j].folder, items[j].visible};
  const _reslayout l = layoutPacks(std::max(1.0f, w - u), f, p, offset);
  place(items, l.entries);
  for (size_t g = 0; g < folders.size(); g++) {
    const _resrect& r = l.folders[g];
    folders[g].x = r.x, folders[g].y = r.y, folders[g].w = r.w, folders[g].h = r.h;
  }
  return l.contentHeight;
}

void _sheet::drawItemsForBrformsPack2(float) {
  for (_folder& f : folders) f.draw();
  for (size_t j = 0; j < items.size(); j++) {
    const _item& e = items[j];
    if (!shown(e) || e.y > h) continue;
    drawRectSimple(e.x, e.y, e.w, e.h, themeColour(RBLACK), 1, 0);
    // Entry 0 is labelled as the current brush; the other entries show their pack names.
    drawText(3, e.y + 14, 1, themeColour(RBLACK), j == 0 ? std::wstring(L"Current brush") : bfp.packs[j].name);
    if (e.hover) drawRectSimple(e.x, e.y, e.w, e.h, kHover, 1, 0);
  }
  // The current pack's outline is drawn one unit short on each side.
  if (bfp.current >= 0 && size_t(bfp.current) < items.size() && shown(items[size_t(bfp.current)])) {
    const _item& e = items[size_t(bfp.current)];
    drawRectSimple(e.x, e.y, e.w - 1, e.h - 1, themeColour(SHINE), 2, 0);
  }
  const int f = irf->cursheetgroup;
  if (f >= 0 && size_t(f) < folders.size() && shown(folders[size_t(f)])) {
    const _folder& hd = folders[size_t(f)];
    _rgbaf tint = themeColour(RWHITE);
    tint.a = 0.2f;
    drawRectSimple(hd.x, hd.y, hd.w, hd.h, tint, 0, 0);
    shirf.drawCapsuleVert(hd.x, hd.y, 3, hd.h, themeColour(SHINE));
  }
}

// ---- Choices ----

void _sheet::chooseResource(int index) {
  // Out-of-range indices are ignored. In list 0 the choice also makes the entry's folder current.
  if (index < 0 || size_t(index) >= items.size()) return;
  const bool tex = textures(*this);
  if (listIndex == 0) {
    chosen(tex) = index;
    irf->cursheetgroup = items[size_t(index)].folder;
    // pending: the background loader completes the chosen texture or form first
  } else if (listIndex == 1 && tex) {
    if (_brush* b = currentBrushOf()) b->ownTextures.slot = index;
  } else if (listIndex == 1) {
    // A form slot is selected only when it is below the pack's count.
    if (_pack* p = currentPack(); p && index < p->count) p->selected = index;
  } else if (listIndex == 2) {
    bfp.current = index;
    // Choosing a pack scrolls the forms list back to its top.
    if (_sheet* forms = sheetOf(owner, 1)) forms->offset = 0;
    // pending: the background loader completes the pack's forms
  }
  dirty(owner);
}

// ---- Dragging in list 0 ----

bool _sheet::getMessage_forTextures(unsigned msg) { return getMessage_forResources(msg); }
bool _sheet::getMessage_forBrforms(unsigned msg) { return getMessage_forResources(msg); }

void _sheet::startResourceDrag(int state, int dragged) {
  // `dropGroup` holds the dragged entry or folder index for the whole drag. `wp` is disarmed, and
  // the press point is reset to the press start.
  tool = state;
  irf->pressedFl = true;
  irf->wp.armed = false;
  pressX = mousestartx, pressY = mousestarty;
  dropGroup = dragged;
  resDrop = _resdrop();
  setMyCursor(unsigned(irf->cursors[kMoveCursor]));
  dirty(owner);
}

void _sheet::dropResource() {
  // Whether this is an entry drag is read before `tool` is cleared below, because
  // `entryDragRunning` depends on it.
  const bool tex = textures(*this), entry = entryDragRunning(*this);
  layout();  // the place under the pointer of the release
  const _resdrop d = resDrop;
  const int g = dropGroup;
  irf->pressedFl = false;
  tool = TOOL_OVER_WINDOW;
  setMyCursor(unsigned(irf->cursors[0]));
  resDrop = _resdrop();
  dropTarget = -1, dropGroup = -1;
  dirty(owner);
  // A release with no target only ends the drag.
  if (d.target < 0) return;
  const bool any = irf->listScrolling == LIST_SCROLL_BARS;
  if (entry) {
    // The swap moves the chosen entry, so in bars mode the dragged entry is chosen first when it
    // differs.
    if (any && g != chosen(tex)) takeResult(g, MSG_LBUTTON_UP);
    if (tex)
      texarr.swapTextures(chosen(tex), d.target, d.kind == 1, d.after);
    else
      brformsarr.swapBrforms(chosen(tex), d.target, d.kind == 1, d.after);
  } else {
    // Likewise, a folder drag in bars mode makes the dragged folder current before it is moved.
    if (any) irf->cursheetgroup = g;
    if (tex)
      texarr.swapTexturesFolder(irf->cursheetgroup, d.target);
    else
      brformsarr.swapBrformsFolder(irf->cursheetgroup, d.target);
  }
}

bool _sheet::getMessage_forResources(unsigned msg) {
  // Only list 0 reacts, and nothing reacts while the list itself is scrolling.
  if (listIndex != 0 || tool == TOOL_LIST_SCROLL) return false;
  const bool tex = textures(*this);
  // A running drag takes every message, and a release drops it.
  if (entryDragRunning(*this) || folderDragRunning(*this)) {
    dirty(owner);
    if (msg == MSG_LBUTTON_UP) dropResource();
    return true;
  }
  // A press on a folder ends with the button's release.
  if (!held() || msg == MSG_LBUTTON_UP) folderPressed = false;
  const int option = irf->listScrolling;
  const bool inside = pointerInList();
  const int chosenEntry = chosen(tex);
  const bool chosenShown =
      chosenEntry >= 0 && size_t(chosenEntry) < items.size() && items[size_t(chosenEntry)].visible &&
      shown(items[size_t(chosenEntry)]);
  const bool onChosen = chosenShown && over(*this, items[size_t(chosenEntry)]);
  const bool resting = tool == TOOL_LIST_ENTRY_REST;
  const int current = irf->cursheetgroup;
  const _folder* currentHeader =
      current >= 0 && size_t(current) < folders.size() && shown(folders[size_t(current)]) ? &folders[size_t(current)]
                                                                                          : nullptr;

  // With scroll bars only the whole list, short of its right strip, offers the move cursor.
  if (option == LIST_SCROLL_BARS && !irf->pressedFl && inside && irf->mouseInRect(0, 0, w - kPackGutter, h, owner)) {
    tool = TOOL_LIST_ENTRY_REST;
    irf->pressedFl = true;
    setMyCursor(unsigned(irf->cursors[kMoveCursor]));
  }

  // Entries: hover, and the choice on a release or a right press.
  int hovered = -1;
  for (size_t i = 0; i < items.size(); i++) {
    _item& e = items[i];
    const bool closed = e.folder >= 0 && size_t(e.folder) < folders.size() && !folders[size_t(e.folder)].open;
    // Entries that are hidden, in a closed folder, unplaced or outside the list lose their hover.
    if (!e.visible || closed || !inside || !shown(e)) {
      if (e.hover) e.hover = false, dirty(owner);
      continue;
    }
    const bool hit = e.getMessage(msg);
    // The first hovered entry is the one later checks use.
    if (e.hover && hovered < 0) hovered = int(i);
    // A release or a right press on an entry chooses it and ends handling.
    if (hit && (msg == MSG_LBUTTON_UP || msg == MSG_RBUTTON_DOWN)) {
      takeResult(int(i), msg);
      return false;
    }
  }
  // A double click renames the chosen entry, in the texture library only.
  if (msg == MSG_LBUTTON_DBLCLK && tex && chosenShown) irf->startRenameTexture(chosenEntry);

  switch (option) {
    case LIST_SCROLL_DRAG:
      // A long press on the chosen entry, or on a folder's header, arms the drag.
      if (msg == MSG_LBUTTON_DOWN && hovered >= 0) {
        pressY = -1000;
        if (hovered == chosenEntry) {
          const _item& e = items[size_t(hovered)];
          irf->wp.set(x + e.x, y + e.y, e.w, e.h, owner);
        }
      }
      // A press on a header's grip arms `wp` on the header, makes that folder current and records
      // the press y.
      if (msg == MSG_LBUTTON_DOWN && hovered < 0) {
        const int f = headerGrippedAtPress(*this, 0);
        if (f >= 0) {
          const _folder& hd = folders[size_t(f)];
          irf->wp.set(x + hd.x, y + hd.y, hd.w, hd.h, owner);
          irf->cursheetgroup = f;
          irf->listPressY = mousey;
          pressY = -1000;
        }
      }
      // A long press marks the chosen entry or the current header. A later move with the button
      // held, inside the list and with no other press active, starts the drag.
      if (msg == MSG_LONG_PRESS && onChosen) pressX = mousex, pressY = mousey, entryPressed = true;
      if (msg == MSG_LONG_PRESS && currentHeader && over(*this, *currentHeader)) folderPressed = true;
      if (msg == MSG_MOUSE_MOVE && held() && inside && !irf->pressedFl) {
        if (entryPressed && onChosen) {
          startResourceDrag(entryDragState(tex), chosenEntry);
          return true;
        }
        if (folderPressed && currentHeader && over(*this, *currentHeader)) {
          startResourceDrag(folderDragState(tex), current);
          return true;
        }
      }
      break;

    case LIST_SCROLL_DRAG_AND_BARS: {
      // The chosen entry shows the move cursor; moving it with the button held drags it.
      if (hovered >= 0 && hovered == chosenEntry && !irf->pressedFl) {
        tool = TOOL_LIST_ENTRY_REST;
        irf->pressedFl = true;
        setMyCursor(unsigned(irf->cursors[kMoveCursor]));
      }
      // Any pointer movement at all, after a press that began on the chosen entry, marks it
      // pressed.
      if (held() && chosenShown && entryAt(*this, true) == chosenEntry && (mousex != mousestartx || mousey != mousestarty))
        entryPressed = true;
      const int f = held() && (!irf->pressedFl || resting) ? headerGrippedAtPress(*this, 0) : -1;
      if (f >= 0) {
        pressY = -1000;
        irf->cursheetgroup = f;
        // A header is marked pressed after more than 6 scaled units of vertical travel.
        if (std::fabs(mousey - mousestarty) > kFolderGrabMove * ScaleFactor()) folderPressed = true;
      }
      if (msg == MSG_MOUSE_MOVE && held() && inside) {
        if (entryPressed && onChosen) {
          startResourceDrag(entryDragState(tex), chosenEntry);
          return true;
        }
        const int cur = irf->cursheetgroup;
        if (folderPressed && cur >= 0 && size_t(cur) < folders.size() && over(*this, folders[size_t(cur)])) {
          startResourceDrag(folderDragState(tex), cur);
          return true;
        }
      }
      break;
    }

    default: {
      // Any entry or folder pressed and moved is dragged; a dropped entry is chosen.
      if (tool != TOOL_LIST_ENTRY_REST || !held()) break;
      const int e = entryAt(*this, true);
      // Travel is measured as a straight-line distance. Example: at scale 1, a move of (6, 8) is
      // exactly 10, which is not above the threshold, so no drag starts.
      if (e >= 0 && std::hypot(mousex - mousestartx, mousey - mousestarty) > kGrabMove * ScaleFactor())
        entryPressed = true;
      if (msg == MSG_MOUSE_MOVE && entryPressed && e >= 0 && inside) {
        startResourceDrag(entryDragState(tex), e);
        return true;
      }
      // The header grip stops 30 units short of the right strip here.
      const int f = headerGrippedAtPress(*this, kPackGutter);
      if (f < 0) break;
      pressY = -1000;
      if (std::fabs(mousey - mousestarty) > kFolderGrabMove * ScaleFactor()) folderPressed = true;
      if (msg == MSG_MOUSE_MOVE && folderPressed && inside) {
        startResourceDrag(folderDragState(tex), f);
        return true;
      }
      break;
    }
  }
  return false;
}
