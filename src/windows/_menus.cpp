// The drop-down menus: building their items, the shared width rule and layout, the item looks
// (greyed, checked, shortcut labels) and the commands the items run on release.
#include "windows/_menus.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/_DOCUMENT.h"
#include "document/_seamless.h"
#include "files/_language.h"
#include "files/_savefile.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "render/_closealldocs.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_canvaspresets.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

namespace {

struct _itemdef {
  int text;      // language text
  int shortcut;  // shortcut-table entry, -1 none
  int icon;      // interface icon, -1 none
};

const _itemdef kFileItems[FILE_COUNT] = {
    {137, 46, 161}, {138, 47, 13},  {571, -1, 163}, {375, -1, 164}, {139, 36, 112},
    {140, 37, 162}, {744, 137, 150}, {745, 173, 14}, {768, -1, 198}, {141, -1, 67},
    {142, -1, 56},  {354, -1, 165}, {143, -1, 0},   {355, -1, 166}};
const _itemdef kEditItems[EDIT_COUNT] = {
    {132, 10, 77},  {133, 12, 78},  {134, 21, 167}, {623, 114, 168}, {135, 22, 169}, {136, 24, 170},
    {148, 20, 101}, {468, -1, 29},  {469, -1, 98},  {484, 83, 171},  {658, -1, 140}};
const _itemdef kImageItems[IMAGE_COUNT] = {{144, 49, 123}, {145, 48, 172}, {700, 132, 195},
                                           {146, 122, 174}, {147, 123, 173}, {713, -1, 197},
                                           {633, -1, 57}};
const _itemdef kLayerItems[LAYER_COUNT] = {
    {149, 51, 32}, {150, -1, 12}, {151, -1, 31}, {152, 52, 4},  {153, 50, 44}, {154, 16, 43},
    {426, 75, 44}, {434, 16, 154}, {295, 43, 49}, {25, 115, 152}, {530, 85, 127}};

// Dividers: an item index in the list is preceded by a rule.
const std::vector<int> kFileRules = {FILE_SAVE, FILE_EXPORT, FILE_HOTKEYS, FILE_SETTINGS, FILE_EXIT};
const std::vector<int> kEditRules = {EDIT_COPY, EDIT_TRANSFORM, EDIT_FLIP_H, EDIT_SEAMLESS};
const std::vector<int> kImageRules = {IMAGE_CANVAS_SIZE, IMAGE_DOC_SETTINGS};
const std::vector<int> kLayerRules = {LAYER_DUPLICATE, LAYER_FILL};

void buildMenu(_wnd& w, int id, const _itemdef* items, int count) {
  w.id = id;
  w.popup = 1;
  w.captionHeight = 0;
  w.colors[0] = w.initColors[0] = themeColour(LIGHTGRAY);
  w.visible = 0;
  w.bgGradient = 0.3f;
  w.keepShown = 1;
  w.resizable = 0;
  w.cheacks.assign(size_t(count), _cheack());
  for (int i = 0; i < count; i++) {
    _cheack& c = w.cheacks[size_t(i)];
    c.owner = id;
    const wchar_t* t = locText(items[i].text);
    c.caption = (t && *t) ? t : L" ";
    c.toggle = false;
    c.shortcutKey = items[i].shortcut;
    c.icon = items[i].icon;
    c.textColor = themeColour(BLACK);
    c.x = 0, c.y = -10000, c.w = 190, c.h = 16;
  }
}

_rgbaf greyed() { return darken(themeColour(DARKWHITE), 0.85f); }

// The base height of each menu before the corner allowance.
int baseHeight(int window) {
  switch (window) {
    case 7: return 320;
    case 29: return 270;
    case 25: return 167;
    case 30: return 258;
    case 31: return 271;
    case 32: return 514;
    case 55: return 125;
    case 33: return 255;
    default: return 190;
  }
}

void closeMenu(_wnd& w) { w.visible = 0; }

_DOCUMENT* currentDoc() {
  if (!doc || cd < 0 || cd > 10 || !doc[cd].layers) return nullptr;
  return &doc[cd];
}

}  // namespace

// ---- Rules ----

int menuTitleButton(int window) {
  switch (window) {
    case 7: return 3;
    case 29: return 4;
    case 25: return 5;
    case 30: return 6;
    case 31: return 7;
    case 32: return 8;
    case 55: return 31;
    case 33: return 9;
    default: return -1;
  }
}

_menustate currentMenuState() {
  _menustate s;
  if (_DOCUMENT* d = currentDoc()) {
    s.undoNum = d->undoHistory.num;
    s.undoTop = d->undoHistory.top;
    // An empty record at the position means there is nothing to redo, whatever `top` says.
    const _ctrlz& h = d->undoHistory;
    if (!h.inUse(h.num) || h.buf[size_t(h.num)].empty()) s.undoTop = s.undoNum - 1;
    s.selection = d->selectOn != 0;
    s.kaleidoscope = d->kalei.enabled != 0;
  }
  // pending: the program's and the system's image clipboards once copy and paste exist
  s.clipboard = false;
  s.seamless = seaml.on != 0;
  s.greyscale = false;  // pending: the interface's black-and-white view switch
  return s;
}

bool editItemEnabled(int item, const _menustate& s) {
  switch (item) {
    case EDIT_UNDO: return s.undoNum > 0;
    case EDIT_REDO: return s.undoNum <= s.undoTop;
    case EDIT_COPY:
    case EDIT_COPY_MERGED:
    case EDIT_CUT: return s.selection;
    case EDIT_PASTE: return s.clipboard;
    default: return true;
  }
}

bool editItemChecked(int item, const _menustate& s) {
  if (item == EDIT_SEAMLESS) return s.seamless;
  if (item == EDIT_KALEIDOSCOPE) return s.kaleidoscope;
  return false;
}

bool imageItemChecked(int item, const _menustate& s) { return item == IMAGE_GREYSCALE && s.greyscale; }

// ---- Shortcut labels ----

bool shortcutKeys(int entry, int keys[4]) {
  for (int k = 0; k < 4; k++) keys[k] = KEY_NONE;
  if (!keyb || entry < 0 || entry >= SHORTCUT_SLOTS) return false;
  const _definekeybase& d = keyb->entries[entry].keys;
  for (int k = 0; k < 4; k++) keys[k] = d.key[k];
  return true;
}

// The names of the entry's keys joined with "+"; keys without a name are left out. Read from the
// table at every drawing, so a redefined shortcut shows at once.
std::wstring shortcutLabel(int entry) {
  int keys[4];
  if (entry < 0 || !shortcutKeys(entry, keys)) return L"";
  std::wstring label;
  for (int k = 0; k < 4; k++) {
    if (keys[k] == KEY_NONE) continue;
    const wchar_t* name = nullptr;
    _keyboard::intToWchart(keys[k], name);
    if (std::wstring(name) == L"11") continue;
    label += (label.empty() ? L"" : L"+") + std::wstring(name);
  }
  return label;
}

int getMenuWndWidth(int window) {
  if (!wnd || window < 0 || window > 79) return 190;
  const _wnd& w = wnd[window];
  if (w.cheacks.empty()) return 190;
  // Texts are measured in the menu's own font and scale.
  const int saved = irf ? irf->currentWindow : -1;
  if (irf) irf->currentWindow = window;
  float largest = 0;
  for (const _cheack& c : w.cheacks) {
    float need = std::trunc(getTextLengthW(c.caption)) + c.x + c.h + 2 + 16;
    int keys[4];
    if (c.shortcutKey >= 0 && shortcutKeys(c.shortcutKey, keys))
      for (int k = 0; k < 4; k++)
        if (keys[k] != KEY_NONE) need += 20;
    largest = std::max(largest, need);
  }
  if (irf) irf->currentWindow = saved;
  return largest <= 140 ? 190 : int(largest) + 50;
}

// ---- Layout ----

void _wnd::layoutMenu(int base, const std::vector<int>& rules) {
  width = float(getMenuWndWidth(id));
  const int title = menuTitleButton(id);
  if (wnd && title >= 0 && size_t(title) < wnd[6].buttons.size())
    x = Scale(6) * wnd[6].buttons[size_t(title)].x;
  y = Scale(6) * (wnd ? wnd[6].height : 20) + 2;
  height = float((irf ? irf->cornerSize : 0) / 4 + base);
  if (measuring) return;
  drawZagibForMenu(width, height);
  const int shown = std::min(id == 7 ? int(FILE_TABLET) : int(cheacks.size()), int(cheacks.size()));
  float next = 6;
  for (int i = 0; i < shown; i++) {
    _cheack& c = cheacks[size_t(i)];
    if (i > 0 && std::find(rules.begin(), rules.end(), i) != rules.end()) {
      drawRazdelitel(3, next, width - 6, next, colors[0], 1);
      next += 7;
    }
    c.x = 0, c.y = next, c.w = width, c.h = 16;
    c.draw();
    const std::wstring label = shortcutLabel(c.shortcutKey);
    if (!label.empty()) {
      const float lw = getTextLengthW(label) * 0.9f;
      drawText(c.w - 0.9f * (lw / 0.9f + 12), c.y + 12, 0.9f, darken(c.textColor, 0.9f), label);
    }
    next = std::trunc(c.y + c.h + 6);
  }
}

// ---- File ----

void _wnd::createObj_Menu_File() { buildMenu(*this, 7, kFileItems, FILE_COUNT); }

void _wnd::drawObjects_Menu_File() { layoutMenu(baseHeight(7), kFileRules); }

void _wnd::getMessage_Menu_File(unsigned msg) {
  for (int i = 0; i < FILE_TABLET && size_t(i) < cheacks.size(); i++) {
    if (!cheacks[size_t(i)].getMessage(msg)) continue;
    switch (i) {
      case FILE_NEW: {
        closeMenu(*this);
        // pending: the new-document window (5); until it exists a default-size document opens
        if (!tooManyDocuments()) {
          int w = 0, h = 0;
          canvpres.getDefaultWH(w, h);
          if (newDoc(w > 0 ? w : 1024, h > 0 ? h : 768, canvpres.getDefaultList().docName))
            doc[cd].centerCanvas();
        }
        break;
      }
      case FILE_OPEN:
        closeMenu(*this);
        LoadFile();
        break;
      case FILE_PLACE:
        closeMenu(*this);
        // pending: the chooser of images to place into the current document
        break;
      case FILE_RECENT: {
        // The list opens at the menu's right edge, level with the bottom of the item; the menu
        // stays open beneath it.
        const _cheack& c = cheacks[size_t(i)];
        const float s = Scale(7);
        showMenuWnd(69, int(x + s * width), int(y + s * (c.y + c.h)));
        break;
      }
      case FILE_SAVE:
        closeMenu(*this);
        SaveFileInBackground();
        break;
      case FILE_SAVE_AS:
        closeMenu(*this);
        SaveAsFile();
        break;
      case FILE_EXPORT:
        // pending: quick export; the menu stays open so it can be repeated
        break;
      case FILE_EXPORT_SETTINGS:
      case FILE_VIDEO:
      case FILE_HOTKEYS:
      case FILE_SETTINGS:
      case FILE_LANGUAGE:
        closeMenu(*this);
        // pending: the windows these items open (74, 75, 21, 20, 42)
        break;
      case FILE_EXIT:
        closeMenu(*this);
        _closealldocs::start();
        break;
      default:
        break;
    }
    return;
  }
}

// ---- Edit ----

void _wnd::createObj_Menu_Edit() { buildMenu(*this, 29, kEditItems, EDIT_COUNT); }

void _wnd::drawObjects_Menu_Edit() {
  if (!measuring) {
    const _menustate s = currentMenuState();
    for (int i = 0; i < EDIT_COUNT && size_t(i) < cheacks.size(); i++) {
      _cheack& c = cheacks[size_t(i)];
      c.textColor = editItemEnabled(i, s) ? themeColour(BLACK) : greyed();
      c.pressed = editItemChecked(i, s);
    }
  }
  layoutMenu(baseHeight(29), kEditRules);
}

void _wnd::getMessage_Menu_Edit(unsigned msg) {
  const _menustate s = currentMenuState();
  for (int i = 0; i < EDIT_COUNT && size_t(i) < cheacks.size(); i++) {
    if (!cheacks[size_t(i)].getMessage(msg)) continue;
    if (!editItemEnabled(i, s)) return;
    closeMenu(*this);
    switch (i) {
      case EDIT_UNDO: ctrlz(); break;
      case EDIT_REDO: ctrly(); break;
      case EDIT_KALEIDOSCOPE:
        if (_DOCUMENT* d = currentDoc()) d->kalei.enabled = d->kalei.enabled ? 0 : 1;
        if (wnd) wnd[18].redraw = 1;
        break;
      default:
        // pending: copy, copy merged, paste, cut, free transform, flips and seamless mode once
        // the clipboard, the transform and the seamless switch exist
        break;
    }
    return;
  }
}

// ---- Image ----

void _wnd::createObj_Menu_Image() { buildMenu(*this, 25, kImageItems, IMAGE_COUNT); }

void _wnd::drawObjects_Menu_Image() {
  if (!measuring) {
    const _menustate s = currentMenuState();
    for (int i = 0; i < IMAGE_COUNT && size_t(i) < cheacks.size(); i++) cheacks[size_t(i)].pressed = imageItemChecked(i, s);
  }
  layoutMenu(baseHeight(25), kImageRules);
}

void _wnd::getMessage_Menu_Image(unsigned msg) {
  for (int i = 0; i < IMAGE_COUNT && size_t(i) < cheacks.size(); i++) {
    if (!cheacks[size_t(i)].getMessage(msg)) continue;
    if (i == IMAGE_GREYSCALE || i == IMAGE_ROTATE) {
      // pending: the black-and-white view switch and the rotation list; the menu stays open
      return;
    }
    closeMenu(*this);
    // pending: colour balance, hue and saturation, canvas and image size and the document
    // settings window once they exist
    return;
  }
}

// ---- Layer ----

void _wnd::createObj_Menu_Layer() { buildMenu(*this, 30, kLayerItems, LAYER_COUNT); }

void _wnd::drawObjects_Menu_Layer() { layoutMenu(baseHeight(30), kLayerRules); }

void _wnd::getMessage_Menu_Layer(unsigned msg) {
  for (int i = 0; i < LAYER_COUNT && size_t(i) < cheacks.size(); i++) {
    if (!cheacks[size_t(i)].getMessage(msg)) continue;
    closeMenu(*this);
    switch (i) {
      case LAYER_NEW: newLayer(); break;
      case LAYER_FOLDER: newFolder(); break;
      case LAYER_MASK: newMaskLayer(); break;
      case LAYER_DELETE: deleteLayer(); break;
      default:
        // pending: duplicate, merge, merge into a new layer, fill, invert and clear once the
        // layer stack has them
        break;
    }
    return;
  }
}

// ---- Selection, View, Other, Filters ----
// pending: the items of these four menus; until then they open empty

void _wnd::createObj_Menu_Selection() { buildMenu(*this, 31, nullptr, 0); }
void _wnd::getMessage_Menu_Selection(unsigned) {}
void _wnd::drawObjects_Menu_Selection() { layoutMenu(baseHeight(31), {}); }
void _wnd::createObj_Menu_Other() { buildMenu(*this, 33, nullptr, 0); }
void _wnd::getMessage_Menu_Other(unsigned) {}
void _wnd::drawObjects_Menu_Other() { layoutMenu(baseHeight(33), {}); }
void _wnd::createObj_Menu_Filters() { buildMenu(*this, 55, nullptr, 0); }
void _wnd::getMessage_Menu_Filters(unsigned) {}
void _wnd::drawObjects_Menu_Filters() { layoutMenu(baseHeight(55), {}); }

// ---- View ----

namespace {

const _itemdef kViewItems[VIEW_COUNT] = {
    {166, 0, 90},   {167, 8, 29},   {168, 93, 142}, {169, 94, 90},  {170, 95, 57},  {171, 96, 55},
    {172, 97, 90},  {173, 98, 47},  {174, 99, 53},  {175, 100, 2},  {176, 101, 80}, {177, 102, 48},
    {178, 103, 87}, {179, 105, 88}, {439, 106, 113}, {556, 104, 181}, {180, 107, 83}, {181, 108, 84},
    {182, 109, 85}, {183, -1, 107}, {189, -1, 107}, {192, 127, 59}};
const std::vector<int> kViewRules = {VIEW_PANEL_SWITCHES, VIEW_WORKSPACES, VIEW_KEY_PRESETS,
                                     VIEW_HIDE_PANELS};

}  // namespace

int viewItemWindow(int item) {
  static const int kWindows[] = {16, 15, 18, 0, 9, 4, 8, 1, 22, 11, 36, 37, 53, 62, 23, 27, 28};
  if (item < VIEW_PANEL_SWITCHES || item > VIEW_PANEL_3) return -1;
  return kWindows[item - VIEW_PANEL_SWITCHES];
}

void _wnd::createObj_Menu_View() {
  buildMenu(*this, 32, kViewItems, VIEW_COUNT);
  // pending: the current workspace and key preset numbers follow these captions once they exist
  cheacks[VIEW_WORKSPACES].caption += L" 1";
  cheacks[VIEW_KEY_PRESETS].caption += L" 1";
}

void _wnd::drawObjects_Menu_View() {
  if (!measuring && wnd && cheacks.size() >= VIEW_COUNT) {
    for (int i = 0; i < VIEW_COUNT; i++) {
      const int w = viewItemWindow(i);
      cheacks[size_t(i)].pressed = w >= 0 && wnd[w].visible;
    }
    const _DOCUMENT* d = currentDoc();
    cheacks[VIEW_FLIP].pressed = d && d->viewMirrored;
    cheacks[VIEW_HIDE_PANELS].pressed = irf && !irf->panelsFl;
  }
  layoutMenu(baseHeight(32), kViewRules);
}

void _wnd::getMessage_Menu_View(unsigned msg) {
  for (int i = 0; i < VIEW_COUNT && size_t(i) < cheacks.size(); i++) {
    if (!cheacks[size_t(i)].getMessage(msg)) continue;
    if (i == VIEW_WORKSPACES || i == VIEW_KEY_PRESETS) {
      // pending: the workspace and key-preset lists open beside the item; the menu stays open
      return;
    }
    closeMenu(*this);
    if (i == VIEW_RESET) {
      if (_DOCUMENT* d = currentDoc()) d->centerCanvas();
    } else if (i == VIEW_FLIP) {
      // pending: the view's mirror flip once the canvas view has it
    } else if (i == VIEW_HIDE_PANELS) {
      if (irf) irf->panelsFl = !irf->panelsFl;
    } else if (const int n = viewItemWindow(i); n >= 0 && wnd) {
      // pending: the interface's panel switch (packs and docking places); until then the panel
      // opens on top or closes where it stands
      _wnd& p = wnd[n];
      if (p.visible) {
        p.visible = 0;
      } else {
        p.visible = 1;
        p.setAnim(0);
        p.redraw = 1;
        swapArrange(p.order);
      }
      wnd[16].redraw = 1;
    }
    return;
  }
}
