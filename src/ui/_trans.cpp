// Copies of controls in the user panels: transfer, slots and redraw coupling (see _trans.h).
#include "ui/_trans.h"

#include <algorithm>

#include "brush/_brush.h"
#include "platform/_globalFUNC.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"  // fastwnd
#include "windows/_wnd.h"

namespace {

// Every loop over the user panels in this file walks these entries.
constexpr int kPanels[3] = {WND_CUSTOM1, WND_CUSTOM2, WND_CUSTOM3};

// Every index into wnd below goes through this check, which is also false while the window array
// is not allocated.
bool validWnd(int w) { return wnd && w >= 0 && w < WND_COUNT; }

// A panel built with its slots and tables.
bool builtPanel(int w) {
  // The redraw and reload passes need this check before they index buttons up to CUSTOM_BUTTONS -
  // 1 and the source tables up to CUSTOM_TABLE - 1.
  return validWnd(w) && isCustomWnd(w) && wnd[w].buttons.size() >= CUSTOM_BUTTONS &&
         wnd[w].customIndex.size() >= CUSTOM_TABLE && wnd[w].customWnd.size() >= CUSTOM_TABLE;
}

// Returns the lowest disabled index in [from, to), with the range cut at the vector's size.
// Returns -1 when every slot is taken. Example: buttons 4..49 with 4 and 5 enabled gives 6.
template <class T>
int firstFree(const std::vector<T>& v, int from, int to) {
  for (int i = from; i < to && i < int(v.size()); i++)
    if (!v[size_t(i)].enabled) return i;
  return -1;
}

// Counts the enabled slots in [from, to). The range is cut at the vector's size, so a short vector
// counts fewer.
template <class T>
int inUse(const std::vector<T>& v, int from, int to) {
  int n = 0;
  for (int i = from; i < to && i < int(v.size()); i++) n += v[size_t(i)].enabled ? 1 : 0;
  return n;
}

}  // namespace

// The panels are marked dirty before anything else, so their drop feedback is redrawn even when
// nothing was carried.
void _trans::onLbuttonUp() {
  for (int p : kPanels)
    if (validWnd(p)) wnd[p].redraw = 1;
  const int state = tool;
  const bool carrying = state == TOOL_CARRY_PICKER || state == TOOL_CARRY_SLIDER || state == TOOL_CARRY_BRUSH ||
                        state == TOOL_CARRY_BUTTON || state == TOOL_CARRY_CHECK || state == TOOL_CARRY_TOGGLE;
  // Only the six carry states lead to an add. Any other release, or a missing interface, only
  // clears the pressed copy.
  if (!carrying || !irf) {
    pressKind = -1;  // a pressed copy counts until the release
    return;
  }
  // A drop counts only inside the whole rectangle of the panel being customised, and only when
  // that panel is built. Elsewhere nothing is added, but the carry still ends below.
  const int t = irf->customFillWnd;
  if (builtPanel(t) && irf->mouseInRect(0, 0, wnd[t].width, wnd[t].height, t)) {
    switch (state) {
      case TOOL_CARRY_PICKER: addColorpicker(); break;
      case TOOL_CARRY_SLIDER: addPolzun(); break;
      case TOOL_CARRY_BRUSH: addBrushbtn(); break;
      case TOOL_CARRY_BUTTON: addButton(); break;
      case TOOL_CARRY_CHECK: addCheack(); break;
      case TOOL_CARRY_TOGGLE: addCheackbtn(); break;
      default: break;
    }
  }
  irf->pressedFl = false;
  // This reset must follow the switch, because addColorpicker reads the carried size from
  // pressKind and pressIndex.
  pressKind = -1;
  // The carried image goes with the drop, wherever it landed.
  tool = maintool;
}

namespace {

// Where a copy lands: the pointer minus the grab, in the panel's own units.
void dropPlace(const _trans& t, int panel, float& x, float& y) {
  // Turns screen pixels into panel units. Example: pointer x 300, panel x 100, grab 20 and scale 2
  // give (300 - 100 - 20) / 2 = 90.
  const _wnd& P = wnd[panel];
  const float s = Scale(panel);
  x = (mousex - P.x - float(t.grabX)) / s;
  y = (mousey - P.y - float(t.grabY)) / s;
}

}  // namespace

void _trans::addButton() {
  const int t = irf->customFillWnd;
  _wnd& P = wnd[t];
  // The count covers slots 0..49, the title bar and switch slots included, so the warning shows
  // once 49 of them are enabled.
  if (inUse(P.buttons, 0, CUSTOM_FIRST_BRUSH) >= CUSTOM_FIRST_BRUSH - 1) {
    MessageBoxW(0, L"You cannot add more than 50 buttons", L"Warning", 0);
  } else if (validWnd(srcWnd) && srcIndex >= 0 && size_t(srcIndex) < wnd[srcWnd].buttons.size()) {
    // The search starts at CUSTOM_FIRST_BUTTON, so the title bar and switch slots are never
    // overwritten. If no slot is free, nothing is added and no message shows.
    const int slot = firstFree(P.buttons, CUSTOM_FIRST_BUTTON, CUSTOM_FIRST_BRUSH);
    if (slot >= 0) {
      _button& b = P.buttons[size_t(slot)];
      b = wnd[srcWnd].buttons[size_t(srcIndex)];
      b.owner = t;
      b.enabled = true;
      // The source tables let presses on the copy and the redraw coupling find the source control.
      P.customIndex[size_t(slot)] = srcIndex;
      P.customWnd[size_t(slot)] = srcWnd;
      dropPlace(*this, t, b.x, b.y);
    }
  }
  // srcWnd is cleared on every path, including after the warning or a failed slot search, so a
  // later release cannot add the same control again.
  srcWnd = -1;
}

void _trans::addBrushbtn() {
  const int t = irf->customFillWnd;
  _wnd& P = wnd[t];
  // Brush slots are 50..99, and the warning shows once 49 of them are in use.
  if (inUse(P.buttons, CUSTOM_FIRST_BRUSH, CUSTOM_BUTTONS) >= CUSTOM_BUTTONS - CUSTOM_FIRST_BRUSH - 1) {
    MessageBoxW(0, L"You cannot add more than 50 brushes", L"Warning", 0);
  } else if (const int slot = firstFree(P.buttons, CUSTOM_FIRST_BRUSH, CUSTOM_BUTTONS); slot >= 0) {
    _button& b = P.buttons[size_t(slot)];
    b.enabled = true;
    b.owner = t;
    b.toggle = true;
    b.icon = -1;
    b.pressed = false;
    b.w = b.h = CUSTOM_BRUSH_SIDE;
    b.controlIndex = slot;
    P.customIndex[size_t(slot)] = srcIndex;
    P.customWnd[size_t(slot)] = srcWnd;
    dropPlace(*this, t, b.x, b.y);
  }
  srcWnd = -1;
}

namespace {

// A check item or check button: the first free slot of `slots` takes a copy of the source's.
template <class C>
void addCheckCopy(const _trans& t, std::vector<C> _wnd::*slots, int tableBase) {
  // The member pointer lets check items and check buttons share this code. tableBase (100 or 150)
  // puts their table entries after the buttons' entries, so a check button in slot 3 records at
  // 153.
  const int p = irf->customFillWnd;
  _wnd& P = wnd[p];
  const int slot = firstFree(P.*slots, 0, CUSTOM_SLOTS);
  // Returns without recording anything when the first CUSTOM_SLOTS slots are full or the source
  // index is out of range. The callers clear srcWnd either way.
  if (slot < 0 || !validWnd(t.srcWnd) || t.srcIndex < 0 || size_t(t.srcIndex) >= (wnd[t.srcWnd].*slots).size()) return;
  C& c = (P.*slots)[size_t(slot)];
  c = (wnd[t.srcWnd].*slots)[size_t(t.srcIndex)];
  c.owner = p;
  c.enabled = true;
  P.customIndex[size_t(tableBase + slot)] = t.srcIndex;
  P.customWnd[size_t(tableBase + slot)] = t.srcWnd;
  dropPlace(t, p, c.x, c.y);
}

}  // namespace

void _trans::addCheack() {
  addCheckCopy(*this, &_wnd::cheacks, 100);
  srcWnd = -1;
}

void _trans::addCheackbtn() {
  addCheckCopy(*this, &_wnd::cheackbtns, 150);
  srcWnd = -1;
}

void _trans::addPolzun() {
  const int t = irf->customFillWnd;
  _wnd& P = wnd[t];
  if (validWnd(srcWnd) && srcIndex >= 0 && size_t(srcIndex) < wnd[srcWnd].polzuns.size()) {
    const _polzun& src = wnd[srcWnd].polzuns[size_t(srcIndex)];
    // A copied slider edits its type's setting: one copy of a type per panel.
    const bool present = std::any_of(P.polzuns.begin(), P.polzuns.end(),
                                     [&](const _polzun& p) { return p.enabled && p.typeId == src.typeId; });
    // If an enabled copy of the same typeId is already in the panel, slot stays -1 and nothing is
    // added. Slider copies write no source-table entry.
    const int slot = present ? -1 : firstFree(P.polzuns, 0, CUSTOM_SLOTS);
    if (slot >= 0) {
      _polzun& p = P.polzuns[size_t(slot)];
      p = src;
      p.window = int16_t(t);
      // The slider's own buttons are re-owned too, so their messages reach the panel.
      for (_button& b : p.buttons) b.owner = t;
      p.customCopy = 1;
      p.enabled = 1;
      p.fillColour = themeColour(LIGHTGRAY);
      dropPlace(*this, t, p.x, p.y);
    }
  }
  srcWnd = -1;
}

void _trans::addColorpicker() {
  const int t = irf->customFillWnd;
  _wnd& P = wnd[t];
  // Only picker 0 is used on both sides, so the panel's one picker is overwritten rather than a
  // new one being added.
  if (validWnd(srcWnd) && !wnd[srcWnd].pickers.empty() && !P.pickers.empty()) {
    _colorpicker& c = P.pickers[0];
    c = wnd[srcWnd].pickers[0];
    c.window = t;
    // pressKind and pressIndex carry the picker's width and height.
    const float s = Scale(t);
    // Half the carried width and height are added back here. With grab 10 and width 40, the point
    // lands 10 px right of the pointer before scaling.
    c.cx = (mousex - P.x - float(grabX - pressKind / 2)) / s;
    c.cy = (mousey - P.y - float(grabY - pressIndex / 2)) / s;
    c.enabled = 1;
  }
  srcWnd = -1;
}

// ---- Redraw coupling ----

bool _trans::cusRedraw(int id) {
  // Custom panels are skipped as sources, so panels never mark each other.
  if (!validWnd(id) || isCustomWnd(id)) return false;
  bool marked = false;
  for (int p : kPanels) {
    if (!builtPanel(p)) continue;
    _wnd& P = wnd[p];
    // A panel shows window id when any table entry names id. It also does when an enabled slider
    // copy shares a typeId with one of id's sliders, since slider copies leave no table entry.
    bool shows = std::find(P.customWnd.begin(), P.customWnd.end(), id) != P.customWnd.end();
    for (const _polzun& s : wnd[id].polzuns)
      for (const _polzun& c : P.polzuns) shows = shows || (c.enabled && c.typeId == s.typeId);
    if (shows) P.redraw = 1, marked = true;
  }
  return marked;
}

void _trans::cusRedrawBack(int id) {
  if (!builtPanel(id) || !irf) return;
  const _wnd& P = wnd[id];
  // Walks windows below both wndCount and WND_COUNT. Hidden windows, and those already flagged
  // changedHidden, are skipped.
  for (int w = 0; w < irf->wndCount && w < WND_COUNT; w++) {
    if (w == id || !wnd[w].visible || wnd[w].changedHidden) continue;
    bool source = std::find(P.customWnd.begin(), P.customWnd.end(), w) != P.customWnd.end();
    for (const _polzun& s : wnd[w].polzuns)
      for (const _polzun& c : P.polzuns) source = source || (c.enabled && c.typeId == s.typeId);
    // contentChanged is set with redraw, so the source redraws its content and not only its frame.
    if (source) wnd[w].redraw = 1, wnd[w].contentChanged = 1;
  }
}

void _trans::cusRedrawAllWnds() {
  if (!wnd || !irf) return;
  for (int w = 0; w < irf->wndCount && w < WND_COUNT; w++) {
    if (isCustomWnd(w)) continue;
    _wnd& W = wnd[w];
    if (!W.visible && W.redraw && !fastwnd.isEnableIdw(w)) {
      // A hidden window is drawn when it shows again; its copies are refreshed once now.
      W.redraw = 0;
      W.changedHidden = 1;
      cusRedraw(w);
    } else if (W.redraw) {
      cusRedraw(w);
    }
  }
  // This pass runs after the forward pass, so a panel dirtied this frame by one source also
  // dirties its other shown sources.
  for (int p : kPanels)
    if (validWnd(p) && wnd[p].redraw && wnd[p].visible) cusRedrawBack(p);
}

// ---- Brush buttons across a reload ----

void _trans::reloadBrushesPush() {
  for (int p : kPanels) {
    if (!builtPanel(p)) continue;
    _wnd& P = wnd[p];
    for (int s = CUSTOM_FIRST_BRUSH; s < CUSTOM_BUTTONS; s++) {
      const int b = P.customIndex[size_t(s)];
      // Before the reload, each enabled brush button's brush index is replaced by that brush's
      // wri. Indices that are not valid stay as they are.
      if (P.buttons[size_t(s)].enabled && brushf.validIndex(b)) P.customIndex[size_t(s)] = brushf[size_t(b)].wri;
    }
  }
}

void _trans::reloadBrushesPop() {
  // After the reload, each stored wri is looked up among the first min(numberOfBrushes, size)
  // brushes, and brushes of category -1 are skipped. The first match becomes the index again.
  const int n = std::min(numberOfBrushes, int(brushf.size()));
  for (int p : kPanels) {
    if (!builtPanel(p)) continue;
    _wnd& P = wnd[p];
    for (int s = CUSTOM_FIRST_BRUSH; s < CUSTOM_BUTTONS; s++) {
      if (!P.buttons[size_t(s)].enabled) continue;
      const int id = P.customIndex[size_t(s)];
      int found = -1;
      for (int i = 0; i < n && found < 0; i++)
        if (brushf[size_t(i)].category != -1 && brushf[size_t(i)].wri == id) found = i;
      if (found >= 0) {
        P.customIndex[size_t(s)] = found;
      } else {
        // If no brush matches, the button is disabled and its source window cleared.
        P.buttons[size_t(s)].enabled = false;
        P.customWnd[size_t(s)] = -1;
      }
    }
  }
}
