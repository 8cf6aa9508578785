// The drop-down menus: building their items, the shared width rule and layout, the item looks
// (greyed, checked, shortcut labels) and the commands the items run on release.
#include "windows/_menus.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_clipboard.h"
#include "document/_seamless.h"
#include "files/_fastexport.h"
#include "files/_language.h"
#include "files/_savefile.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/_update.h"
#include "windows/_closealldocs.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_canvaspresets.h"
#include "windows/_commands.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

// Shared setup for drop-down windows and lists: a popup with no caption bar, hidden until opened,
// kept shown and not resizable.
void popupLook(_wnd& w, int id, int background) {
  w.id = id;
  w.popup = 1;
  w.captionHeight = 0;
  w.colors[0] = w.initColors[0] = themeColour(background);
  w.visible = 0;
  w.keepShown = 1;
  w.resizable = 0;
}

namespace {

// One menu item. Its shortcut entry both labels the item and links it to the key table's command
// of the same number.
struct _itemdef {
  int text;      // language text
  int shortcut;  // shortcut-table entry, -1 none
  int icon;      // interface icon, -1 none
};

// Indexed by the FILE_ item constants. For example, New carries entry 46, which runCommand also
// answers with newDocumentCommand.
const _itemdef kFileItems[FILE_COUNT] = {
    {137, 46, 161}, {138, 47, 13},  {571, -1, 163}, {375, -1, 164}, {139, 36, 112},
    {140, 37, 162}, {744, 137, 150}, {745, 173, 14}, {768, -1, 198}, {141, -1, 67},
    {142, -1, 56},  {354, -1, 165}, {143, -1, 0},   {355, -1, 166}};
const _itemdef kEditItems[EDIT_COUNT] = {
    {132, 10, 77},  {133, 12, 78},  {134, 21, 167}, {623, 114, 168}, {135, 22, 169}, {136, 24, 170},
    {148, 20, 101}, {468, 120, 29}, {469, 121, 98},  {484, 83, 171},  {658, -1, 140}};
const _itemdef kImageItems[IMAGE_COUNT] = {{144, 49, 123}, {145, 48, 172}, {700, 132, 195},
                                           {146, 122, 174}, {147, 123, 173}, {713, -1, 197},
                                           {633, -1, 57}};
const _itemdef kLayerItems[LAYER_COUNT] = {
    {149, 51, 32}, {150, -1, 12}, {151, -1, 31}, {152, 52, 4},  {153, 50, 44}, {154, 16, 43},
    {426, 75, 44}, {434, 16, 154}, {295, 43, 49}, {25, 115, 152}, {530, 85, 127}};

// Dividers: an item index in the list is preceded by a rule.
const std::vector<int> kFileRules = {FILE_SAVE, FILE_EXPORT, FILE_HOTKEYS, FILE_SETTINGS, FILE_EXIT};
// Each list holds item indices that get a divider drawn above them (the first item never gets
// one).
const std::vector<int> kEditRules = {EDIT_COPY, EDIT_TRANSFORM, EDIT_FLIP_H, EDIT_SEAMLESS};
const std::vector<int> kImageRules = {IMAGE_CANVAS_SIZE, IMAGE_DOC_SETTINGS};
const std::vector<int> kLayerRules = {LAYER_DUPLICATE, LAYER_FILL};

// Items are check boxes with toggling turned off. They are parked at y -10000 until layoutMenu
// positions them, and start 190 wide, which is getMenuWndWidth's default.
void buildMenu(_wnd& w, int id, const _itemdef* items, int count) {
  popupLook(w, id, LIGHTGRAY);
  w.bgGradient = 0.3f;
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

// Text colour for items that are greyed out (not enabled).
_rgbaf greyed() { return darken(themeColour(DARKWHITE), 0.85f); }

// The base height of each menu before the corner allowance.
int baseHeight(int window) {
  // Base height per menu window. layoutMenu adds a quarter of the interface corner size. Unknown
  // windows get 190.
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

// Closing a menu only hides its window.
void closeMenu(_wnd& w) { w.visible = 0; }

}  // namespace

// ---- Rules ----

int menuTitleButton(int window) {
  // Matches the bar's kTitles table: menu window to bar button. -1 leaves layoutMenu's x
  // unchanged.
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

// A snapshot of everything the enable and check rules read. Without a document, the document
// fields keep their defaults.
_menustate currentMenuState() {
  _menustate s;
  if (_DOCUMENT* d = currentDoc()) {
    s.document = true;
    s.undoNum = d->undoHistory.num;
    s.undoTop = d->undoHistory.top;
    // An empty record at the position means there is nothing to redo, whatever `top` says.
    const _ctrlz& h = d->undoHistory;
    // Example: num 3 and top 5, with the record at 3 unused or empty, gives undoTop 2. Then
    // undoNum <= undoTop fails and Redo is greyed.
    if (!h.inUse(h.num) || h.buf[size_t(h.num)].empty()) s.undoTop = s.undoNum - 1;
    s.selection = d->selectEnable != 0;
    s.hideSelection = d->hideSelection != 0;
    s.quickMask = d->quickMaskOn();
    s.kaleidoscope = d->kalei.enabled != 0;
    s.guides = d->guideMode != -1;
    s.snap = d->guides.snapToGuides != 0;
    s.colorMode = d->colorMode;
    s.mirrored = d->viewMirrored != 0;
  }
  // Paste is offered when either the program's own clipboard or the OS clipboard holds data.
  s.clipboard = clip.hasData || isOsClipboardExist();
  s.seamless = seaml.on != 0;
  if (irf) s.greyscale = irf->greyscaleView != 0, s.panelsHidden = !irf->panelsFl;
  if (irf) s.autoHideSelection = irf->autoHideSelection;
  s.helpAddress = !helpPageAddress.empty();
  s.updateAddress = updateCheckAvailable();
  return s;
}

int menuItemCount(int window) {
  switch (window) {
    case 7: return FILE_COUNT;
    case 29: return EDIT_COUNT;
    case 25: return IMAGE_COUNT;
    case 30: return LAYER_COUNT;
    case 31: return SELECT_COUNT;
    case 32: return VIEW_COUNT;
    case 33: return OTHER_COUNT;
    case 55: return FILTER_COUNT;
    default: return 0;
  }
}

// The state-based half of the enable test. File needs a document only for Place, Save, Save As and
// Export, and every Layer item needs one.
bool menuItemRule(int window, int item, const _menustate& s) {
  switch (window) {
    case 7: return (item != FILE_PLACE && item != FILE_SAVE && item != FILE_SAVE_AS && item != FILE_EXPORT) || s.document;
    case 30: return s.document;
    case 29:
      switch (item) {
        case EDIT_UNDO: return s.document && s.undoNum > 0;
        // Redo is enabled while the position has not passed the adjusted top.
        case EDIT_REDO: return s.document && s.undoNum <= s.undoTop;
        case EDIT_COPY:
        case EDIT_COPY_MERGED:
        case EDIT_CUT: return s.selection;
        case EDIT_PASTE: return s.clipboard;
        case EDIT_TRANSFORM: return s.document;
        case EDIT_FLIP_H:
        case EDIT_FLIP_V:
          // pending: a selection is flipped through the free transform; until that exists only
          // whole layers flip, so the items grey while a selection is active
          return s.document && !s.selection;
        default: return true;
      }
    case 31:
      switch (item) {
        case SELECT_DESELECT:
        case SELECT_INVERT:
        case SELECT_HIDE:
        case SELECT_REFINE:
        case SELECT_FORM:
        case SELECT_TEXTURE: return s.selection;
        case SELECT_AUTOHIDE: return true;
        default: return s.document;
      }
    // Only Reset view and Flip view need a document. Panel and workspace items are always allowed
    // here.
    case 32: return (item != VIEW_RESET && item != VIEW_FLIP) || s.document;
    case 33:
      if (item == OTHER_HELP) return s.helpAddress;
      if (item == OTHER_UPDATE) return s.updateAddress;
      if (item == OTHER_GUIDES || item == OTHER_SNAP) return s.document;
      return true;
    // Colour correction is allowed only in colour mode 0.
    case 55: return item != FILTER_COLOR_CORRECTION || s.colorMode == 0;
    default: return true;
  }
}

// The build-based half of the enable test: whether this program carries out the item's command.
bool menuItemBuilt(int window, int item) {
  switch (window) {
    case 7:
      switch (item) {
        // pending: the quick-export settings window 74
        case FILE_EXPORT_SETTINGS:
        // pending: the time-lapse video window 75, the hot-key editor 21, the settings window 20
        case FILE_VIDEO:
        case FILE_HOTKEYS:
        case FILE_SETTINGS:
        // FILE_TABLET is also skipped by layoutMenu and menuChoice, so it is never drawn or
        // clickable.
        case FILE_TABLET: return false;  // never shown on this platform
        default: return true;
      }
    case 29:
      switch (item) {
        case EDIT_UNDO:
        case EDIT_REDO:
        case EDIT_FLIP_H:
        case EDIT_FLIP_V:
        case EDIT_COPY:
        case EDIT_COPY_MERGED:
        case EDIT_PASTE:
        case EDIT_CUT:
        case EDIT_TRANSFORM: return true;
        // pending: seamless mode and the kaleidoscope, each enabled by its owner
        default: return false;
      }
    // pending: colour balance, hue and saturation, canvas size, image size, the rotation list
    // (_DOCUMENT::imageRotate) and the document-properties window
    case 25: return item == IMAGE_GREYSCALE;
    case 30:
      switch (item) {
        case LAYER_NEW:
        case LAYER_FOLDER:
        case LAYER_MASK:
        case LAYER_DELETE:
        case LAYER_DUPLICATE:
        case LAYER_MERGE_DOWN:
        case LAYER_MERGE_NEW:
        case LAYER_APPLY_MASK:
        case LAYER_FILL:
        case LAYER_CLEAR: return true;
        // pending: invert (_DOCUMENT::invert)
        default: return false;
      }
    case 31:
      switch (item) {
        case SELECT_DESELECT:
        case SELECT_RESELECT:
        case SELECT_INVERT:
        case SELECT_ALL:
        case SELECT_HIDE:
        case SELECT_AUTOHIDE:
        case SELECT_QUICK_MASK: return true;
        // pending: refine edge, brush form and texture from the selection, colour range
        default: return false;
      }
    case 32:
      // pending: the other panels and workspaces, each enabled once its window is built
      return item == VIEW_RESET || item == VIEW_FLIP || item == VIEW_TOOLS || item == VIEW_OPTIONS_BAR ||
             item == VIEW_KEY_PRESETS ||
             item == VIEW_HIDE_PANELS || item == VIEW_PICKER || item == VIEW_SWATCHES ||
             item == VIEW_LAYERS || item == VIEW_NAVIGATOR || item == VIEW_REFERENCE ||
             item == VIEW_LIBRARY || item == VIEW_COLOR_LIBRARY || item == VIEW_PALETTE || item == VIEW_PANEL_1 || item == VIEW_PANEL_2 || item == VIEW_PANEL_3;
    case 33:
      // pending: statistics, animation settings and the layout files
      return item == OTHER_HELP || item == OTHER_ABOUT || item == OTHER_UPDATE || item == OTHER_RESET ||
             item == OTHER_GUIDES || item == OTHER_SNAP;
    // pending: blur, sharpen, lightness to alpha, liquify and colour correction
    case 55: return false;
    default: return false;
  }
}

// An item is enabled only when it is both built and allowed by the current state.
bool menuItemEnabled(int window, int item, const _menustate& s) {
  return menuItemBuilt(window, item) && menuItemRule(window, item, s);
}

// The result becomes the check box's pressed look.
bool menuItemChecked(int window, int item, const _menustate& s) {
  switch (window) {
    case 29: return (item == EDIT_SEAMLESS && s.seamless) || (item == EDIT_KALEIDOSCOPE && s.kaleidoscope);
    case 25: return item == IMAGE_GREYSCALE && s.greyscale;
    case 31:
      return (item == SELECT_HIDE && s.hideSelection) || (item == SELECT_AUTOHIDE && s.autoHideSelection) ||
             (item == SELECT_QUICK_MASK && s.quickMask);
    case 32:
      if (item == VIEW_FLIP) return s.mirrored;
      if (item == VIEW_HIDE_PANELS) return s.panelsHidden;
      // A panel item is checked while its window is visible.
      if (const int w = viewItemWindow(item); w >= 0) return wnd && wnd[w].visible;
      return false;
    case 33: return (item == OTHER_GUIDES && s.guides) || (item == OTHER_SNAP && s.snap);
    default: return false;
  }
}

namespace {
// Gives " n" for a 0-based value in range, counting from 1, and an empty string otherwise. For
// example, preset 0 becomes " 1", and 3 with count 3 gives nothing.
std::wstring numberSuffix(int value, int count) {
  return value >= 0 && value < count ? L" " + std::to_wstring(value + 1) : std::wstring();
}
}  // namespace

std::wstring workspaceSuffix(int index) { return numberSuffix(index, 6); }
std::wstring keyPresetSuffix(int preset) { return numberSuffix(preset, 3); }

// The options reset deletes the options file, ignoring failure because the error is caught in ec,
// and asks for a restart. The shortcuts reset rebuilds the default table, saves it into the
// current preset file and reloads it.
void runReset(int kind) {
  if (kind == RESET_OPTIONS) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(wstringToString(appPath(L"Data/opt.dat"))), ec);
    MessageBoxW(0, L"Please restart Tessaro to take effect", L"Tessaro", 0);
  } else if (kind == RESET_SHORTCUTS && keyb) {
    keyb->init();
    keyb->saveKeybPreset();
    keyb->loadKeybPreset();
  }
}

// Does nothing while a modal list is open. Returns whether any of the eight menus was visible and
// closed.
bool closeOpenMenus() {
  if (!wnd || !irf || irf->modalFl) return false;
  static constexpr int kMenus[] = {7, 25, 29, 30, 31, 32, 33, 55};
  bool closed = false;
  for (int n : kMenus)
    if (wnd[n].visible) closeMenu(wnd[n]), closed = true;
  // The pointer was over the menu: it is over the canvas or a panel again.
  if (closed && std::find(std::begin(kMenus), std::end(kMenus), irf->activeWnd) != std::end(kMenus)) {
    irf->activeWnd = -1;
    tool = maintool;
  }
  return closed;
}

// The size comes from the default canvas preset. A non-positive width or height falls back to 1024
// or 768, and the new document is centred only when newDoc succeeds.
void newDocumentCommand() {
  // pending: the new-document window (5); until it exists a default-size document opens
  if (tooManyDocuments()) return;
  int w = 0, h = 0;
  canvpres.getDefaultWH(w, h);
  if (newDoc(w > 0 ? w : 1024, h > 0 ? h : 768, canvpres.getDefaultList().docName)) doc[cd].centerCanvas();
}

// ---- Shortcut labels ----

bool shortcutKeys(int entry, int keys[4]) {
  // All four places are set to KEY_NONE first, so a false return leaves the caller an empty
  // combination.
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

// Width rule: caption width plus the item's x and height, plus 18, plus 20 for each assigned
// shortcut key. Example: a caption of 100, x 0, h 16 and two keys gives 134 + 40 = 174, so 224.
// Menus whose widest need is 140 or less stay 190.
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
  // Width follows the widest item. x aligns with the menu's title on the bar, and y sits 2 below
  // the bar, both in screen units via the scales.
  width = float(getMenuWndWidth(id));
  const int title = menuTitleButton(id);
  if (wnd && title >= 0 && size_t(title) < wnd[6].buttons.size())
    x = Scale(6) * wnd[6].buttons[size_t(title)].x;
  y = Scale(6) * (wnd ? wnd[6].height : 20) + 2;
  height = float((irf ? irf->cornerSize : 0) / 4 + base);
  if (measuring) return;
  drawZagibForMenu(width, height);
  const _menustate s = currentMenuState();
  // The File menu shows only items before FILE_TABLET. Other menus show all their items.
  const int shown = std::min(id == 7 ? int(FILE_TABLET) : int(cheacks.size()), int(cheacks.size()));
  float next = 6;
  for (int i = 0; i < shown; i++) {
    _cheack& c = cheacks[size_t(i)];
    // A divider takes 7 units before the item.
    if (i > 0 && std::find(rules.begin(), rules.end(), i) != rules.end()) {
      drawRazdelitel(3, next, width - 6, next, colors[0], 1);
      next += 7;
    }
    // Look and check state are recomputed at every drawing from a fresh state snapshot.
    c.textColor = menuItemEnabled(id, i, s) ? themeColour(BLACK) : greyed();
    c.pressed = menuItemChecked(id, i, s);
    c.x = 0, c.y = next, c.w = width, c.h = 16;
    c.draw();
    const std::wstring label = shortcutLabel(c.shortcutKey);
    if (!label.empty()) {
      const float lw = getTextLengthW(label) * 0.9f;
      // The x works out to c.w - lw - 10.8, so the label ends 10.8 units from the right edge, in a
      // slightly darker item colour.
      drawText(c.w - 0.9f * (lw / 0.9f + 12), c.y + 12, 0.9f, darken(c.textColor, 0.9f), label);
    }
    // The next item starts 6 units below this one, truncated to whole units.
    next = std::trunc(c.y + c.h + 6);
  }
}

// Returns the index of the item the message hit, only if that item is enabled. A hit on a greyed
// item returns -1 and stops the scan.
int _wnd::menuChoice(unsigned msg) {
  const _menustate s = currentMenuState();
  const int n = std::min(menuItemCount(id), int(cheacks.size()));
  for (int i = 0; i < n; i++) {
    if (id == 7 && i == FILE_TABLET) continue;
    if (!cheacks[size_t(i)].getMessage(msg)) continue;
    return menuItemEnabled(id, i, s) ? i : -1;
  }
  return -1;
}

namespace {

// A drop-down list opened beside item `item` of menu `m`, answering to the menu as list `listId`.
void openSubList(const _wnd& m, int item, int listId, int current) {
  // The list is placed at the menu's right edge, level with the item's top, in screen units
  // through the menu's scale.
  const float s = Scale(m.id);
  irf->combo.Set(m.id, 200, current, listId, int(m.x + s * m.width), int(m.y + s * m.cheacks[size_t(item)].y));
}

// After a sub-list answered: the menu stays only while the pointer is over it.
void closeUnlessPointed(_wnd& m) {
  // Used after a sub-list answers: the menu stays open only while the pointer is over it.
  if (!irf->mouseInRect(0, 0, m.width, m.height, m.id)) closeMenu(m);
}

}  // namespace

// ---- File ----

void _wnd::createObj_Menu_File() { buildMenu(*this, 7, kFileItems, FILE_COUNT); }

void _wnd::drawObjects_Menu_File() { layoutMenu(baseHeight(7), kFileRules); }

void _wnd::getMessage_Menu_File(unsigned msg) {
  const int i = menuChoice(msg);
  if (i < 0) return;
  if (i == FILE_RECENT) {
    // The list opens at the menu's right edge, level with the bottom of the item; the menu
    // stays open beneath it.
    const _cheack& c = cheacks[size_t(i)];
    // The list opens at the menu's right edge, level with the bottom of the Recent item, converted
    // by the File menu's scale.
    const float s = Scale(7);
    showMenuWnd(69, int(x + s * width), int(y + s * (c.y + c.h)));
    return;
  }
  if (i == FILE_EXPORT) {
    // The menu stays open: one export after another.
    fastexport.doExport(0, false, true);
    return;
  }
  closeMenu(*this);
  switch (i) {
    case FILE_NEW: newDocumentCommand(); break;
    case FILE_OPEN: LoadFile(); break;
    case FILE_PLACE: placeImageDialog(); break;
    case FILE_SAVE: SaveFileInBackground(); break;
    case FILE_SAVE_AS: SaveAsFile(); break;
    // The language window opens at a fixed spot.
    case FILE_LANGUAGE: showMenuWnd(42, 400, 30); break;
    case FILE_EXIT: _closealldocs::start(); break;
    default: break;
  }
}

// ---- Edit ----

void _wnd::createObj_Menu_Edit() { buildMenu(*this, 29, kEditItems, EDIT_COUNT); }

void _wnd::drawObjects_Menu_Edit() { layoutMenu(baseHeight(29), kEditRules); }

void _wnd::getMessage_Menu_Edit(unsigned msg) {
  const int i = menuChoice(msg);
  if (i < 0) return;
  closeMenu(*this);
  switch (i) {
    case EDIT_UNDO: ctrlz(); break;
    case EDIT_REDO: ctrly(); break;
    case EDIT_COPY: setClipBoard(false, false); break;
    case EDIT_COPY_MERGED: setClipBoard(false, true); break;
    case EDIT_PASTE: getClipBoard(); break;
    case EDIT_CUT: setClipBoard(true, false); break;
    case EDIT_TRANSFORM: freeTransformCommand(); break;
    case EDIT_FLIP_H:
    case EDIT_FLIP_V:
      // Flips the current document with the same call the flip shortcuts use.
      if (_DOCUMENT* d = currentDoc()) d->Flip(i == EDIT_FLIP_H, true);
      break;
    default: break;
  }
}

// ---- Image ----

void _wnd::createObj_Menu_Image() { buildMenu(*this, 25, kImageItems, IMAGE_COUNT); }

void _wnd::drawObjects_Menu_Image() { layoutMenu(baseHeight(25), kImageRules); }

void _wnd::getMessage_Menu_Image(unsigned msg) {
  const int i = menuChoice(msg);
  if (i < 0) return;
  // Clicking Greyscale switches the greyscale view flag instead of closing the menu.
  if (i == IMAGE_GREYSCALE) {
    // The menu stays open with the item's check following the switch.
    irf->greyscaleView = irf->greyscaleView ? 0 : 1;
    redraw = 1;
    return;
  }
  closeMenu(*this);
}

// ---- Layer ----

void _wnd::createObj_Menu_Layer() { buildMenu(*this, 30, kLayerItems, LAYER_COUNT); }

void _wnd::drawObjects_Menu_Layer() { layoutMenu(baseHeight(30), kLayerRules); }

void _wnd::getMessage_Menu_Layer(unsigned msg) {
  const int i = menuChoice(msg);
  if (i < 0) return;
  closeMenu(*this);
  switch (i) {
    case LAYER_NEW: newLayer(); break;
    case LAYER_FOLDER: newFolder(); break;
    case LAYER_MASK: newMaskLayer(); break;
    case LAYER_DELETE: deleteLayer(); break;
    case LAYER_DUPLICATE: duplicateCommand(false); break;
    case LAYER_MERGE_DOWN:
    // Apply mask and Merge down both run mergeCommand.
    case LAYER_APPLY_MASK: mergeCommand(); break;
    case LAYER_MERGE_NEW:
      if (_DOCUMENT* d = currentDoc()) d->ctrlAltShiftE();
      break;
    case LAYER_CLEAR: clearCurrentLayerContent(); break;
    case LAYER_FILL:
      if (_DOCUMENT* d = currentDoc()) d->fillAll(false);
      break;
    default: break;
  }
}

// ---- Selection ----

namespace {

// Indexed by the SELECT_ constants. Deselect, Reselect, Invert, All, Hide and Quick mask carry
// entries 18, 162, 23, 25, 7 and 161, the same numbers runCommand answers.
const _itemdef kSelectionItems[SELECT_COUNT] = {
    {160, 18, 100}, {810, 162, 203}, {161, 23, 153}, {162, 25, 155}, {163, 7, 156},  {165, -1, 157},
    {581, 113, 160}, {807, 161, 31}, {420, 159, 158}, {697, 160, 193}, {465, 130, 159}};
const std::vector<int> kSelectionRules = {SELECT_HIDE, SELECT_QUICK_MASK, SELECT_FORM, SELECT_COLOR_RANGE};

const _itemdef kOtherItems[OTHER_COUNT] = {
    {155, -1, 178}, {156, -1, 179}, {159, -1, 180}, {703, -1, 194}, {787, -1, 199},
    {157, 32, 105}, {158, 53, 86},  {377, -1, 107}, {378, -1, 12},  {379, -1, 112}};
const std::vector<int> kOtherRules = {OTHER_STATISTICS, OTHER_ANIMATION, OTHER_GUIDES, OTHER_RESET,
                                      OTHER_LOAD_UI};

const _itemdef kFilterItems[FILTER_COUNT] = {
    {457, -1, 175}, {460, -1, 176}, {644, -1, 177}, {470, 81, 119}, {493, 82, 122}};
const std::vector<int> kFilterRules = {FILTER_LIQUIFY, FILTER_COLOR_CORRECTION};

// The entries of the reset list that this build can carry out, in list order.
const struct {
  int text;
  int kind;
} kResetEntries[] = {{622, RESET_OPTIONS}, {386, RESET_SHORTCUTS}};

}  // namespace

void _wnd::createObj_Menu_Selection() { buildMenu(*this, 31, kSelectionItems, SELECT_COUNT); }
void _wnd::drawObjects_Menu_Selection() { layoutMenu(baseHeight(31), kSelectionRules); }
void _wnd::getMessage_Menu_Selection(unsigned msg) {
  const int i = menuChoice(msg);
  _DOCUMENT* d = currentDoc();
  // Without a document, only Auto-hide may go on. Every other branch below uses d.
  if (i < 0 || (!d && i != SELECT_AUTOHIDE)) return;
  if (i == SELECT_HIDE || i == SELECT_AUTOHIDE) {
    // The menu stays open with the item's check following the switch.
    if (i == SELECT_HIDE) d->hideSelection = d->hideSelection ? 0 : 1;
    else irf->autoHideSelection = !irf->autoHideSelection;
    redraw = 1;
    return;
  }
  closeMenu(*this);
  switch (i) {
    case SELECT_DESELECT:
      deselectCommand();
      break;
    case SELECT_RESELECT: d->Reselect(); break;
    case SELECT_INVERT: d->selectionInvert(); break;
    case SELECT_ALL: d->selectAll(); break;
    case SELECT_QUICK_MASK:
      d->qmask.toggle();
      break;
    default: break;
  }
}

// ---- Other ----

void _wnd::createObj_Menu_Other() { buildMenu(*this, 33, kOtherItems, OTHER_COUNT); }
void _wnd::drawObjects_Menu_Other() { layoutMenu(baseHeight(33), kOtherRules); }

void _wnd::getMessage_Menu_Other(unsigned msg) {
  // Answer from the reset list (list 0). The modal flag and the layout lock are released, and the
  // reset runs only for an in-range row.
  if (msg == MSG_COMBO_CHOSEN) {
    const _combobox& c = irf->combo;
    irf->modalFl = false;
    if (c.comboId == 0 && c.chosenIndex >= 0 && c.chosenIndex < int(std::size(kResetEntries))) {
      irf->lockFl = false;  // a reset releases the layout lock
      runReset(kResetEntries[c.chosenIndex].kind);
    }
    // The menu is made active again under the pointer, then closed unless the pointer is still
    // over it.
    visible = 1;
    irf->activeWnd = int16_t(id);
    irf->currentWindow = id;
    tool = 4;
    closeUnlessPointed(*this);
    return;
  }
  const int i = menuChoice(msg);
  if (i < 0) return;
  if (i == OTHER_RESET) {
    // Opens the reset list with no current row. Rows are added in kResetEntries order.
    openSubList(*this, i, 0, -1);
    for (const auto& e : kResetEntries) irf->combo.addItem(locText(e.text));
    return;
  }
  closeMenu(*this);
  switch (i) {
    case OTHER_HELP: ShellExecute(0, L"open", helpPageAddress); break;
    // The About window opens at its own stored position.
    case OTHER_ABOUT: showMenuWnd(40, int(wnd[40].x), int(wnd[40].y)); break;
    case OTHER_UPDATE: CheackVersion(true); break;
    case OTHER_GUIDES: guidesOnOff(); break;
    case OTHER_SNAP: snapToGuidesOnOff(); break;
    default: break;
  }
}

// ---- Filters ----

void _wnd::createObj_Menu_Filters() { buildMenu(*this, 55, kFilterItems, FILTER_COUNT); }
void _wnd::drawObjects_Menu_Filters() { layoutMenu(baseHeight(55), kFilterRules); }
// Closes the menu on any enabled hit and runs nothing.
void _wnd::getMessage_Menu_Filters(unsigned msg) {
  // Every filter waits for its owner (menuItemBuilt) and so never gets here enabled.
  if (menuChoice(msg) >= 0) closeMenu(*this);
}

// ---- View ----

namespace {

// Panel items carry shortcut entries 93..109. viewPanelOfEntry finds them by these numbers.
const _itemdef kViewItems[VIEW_COUNT] = {
    {166, 0, 90},   {167, 8, 29},   {168, 93, 142}, {169, 94, 90},  {170, 95, 57},  {171, 96, 55},
    {172, 97, 90},  {173, 98, 47},  {174, 99, 53},  {175, 100, 2},  {176, 101, 80}, {177, 102, 48},
    {178, 103, 87}, {179, 105, 88}, {439, 106, 113}, {556, 104, 181}, {180, 107, 83}, {181, 108, 84},
    {182, 109, 85}, {183, -1, 107}, {189, -1, 107}, {192, 127, 59}};
const std::vector<int> kViewRules = {VIEW_PANEL_SWITCHES, VIEW_WORKSPACES, VIEW_KEY_PRESETS,
                                     VIEW_HIDE_PANELS};

}  // namespace

int viewItemWindow(int item) {
  // Maps each item from VIEW_PANEL_SWITCHES to VIEW_PANEL_3, in order, to the window it shows or
  // hides.
  static const int kWindows[] = {16, 15, 18, 0, 9, 4, 8, 1, 22, 11, 36, 37, 53, 62, 23, 27, 28};
  if (item < VIEW_PANEL_SWITCHES || item > VIEW_PANEL_3) return -1;
  return kWindows[item - VIEW_PANEL_SWITCHES];
}

// For a key that belongs to a panel item, returns the window only while that item is enabled. A
// greyed item or a non-panel entry gives -1, and runCommand then goes on to its switch.
int viewPanelOfEntry(int entry) {
  for (int i = VIEW_PANEL_SWITCHES; i <= VIEW_PANEL_3; i++)
    if (kViewItems[i].shortcut == entry) return menuItemEnabled(32, i, currentMenuState()) ? viewItemWindow(i) : -1;
  return -1;
}

void _wnd::createObj_Menu_View() { buildMenu(*this, 32, kViewItems, VIEW_COUNT); }

void _wnd::drawObjects_Menu_View() {
  // Example: key preset 1 gives text 189 followed by " 2".
  if (!measuring && irf && cheacks.size() >= VIEW_COUNT) {
    // The numbers follow the current workspace and key preset at every drawing.
    cheacks[VIEW_WORKSPACES].caption = locText(183) + workspaceSuffix(irf->workspaceIndex);
    cheacks[VIEW_KEY_PRESETS].caption = locText(189) + keyPresetSuffix(irf->keybPreset);
  }
  layoutMenu(baseHeight(32), kViewRules);
}

// Returns the caption text of the first View item that maps to the window. A window with no View
// item gets an empty string.
std::wstring viewMenuName(int window) {
  for (int i = 0; i < VIEW_COUNT; i++)
    if (viewItemWindow(i) == window) {
      const wchar_t* t = locText(kViewItems[i].text);
      return t ? t : L"";
    }
  return L"";
}

void _wnd::getMessage_Menu_View(unsigned msg) {
  // Answer from the key-preset list. The preset is switched only when a different one was chosen.
  if (msg == MSG_COMBO_CHOSEN) {
    const _combobox& c = irf->combo;
    irf->modalFl = false;
    if (c.comboId == 0 && c.chosenIndex >= 0 && c.chosenIndex != irf->keybPreset && keyb)
      keyb->switchPreset(c.chosenIndex);
    closeUnlessPointed(*this);
    return;
  }
  const int i = menuChoice(msg);
  if (i < 0) return;
  if (i == VIEW_KEY_PRESETS) {
    // The list marks the current preset and offers the three presets, numbered from 1.
    openSubList(*this, i, 0, irf->keybPreset);
    for (int k = 0; k < 3; k++) irf->combo.addItem((locText(189) + keyPresetSuffix(k)).c_str());
    return;
  }
  closeMenu(*this);
  _DOCUMENT* d = currentDoc();
  if (i == VIEW_RESET) {
    if (d) d->centerCanvas();
  } else if (i == VIEW_FLIP) {
    if (d) d->canvas.reverseCanvas();
  } else if (i == VIEW_HIDE_PANELS) {
    // Hide panels switches the flag that the menu bar and the check mark read.
    irf->panelsFl = !irf->panelsFl;
  } else if (const int n = viewItemWindow(i); n >= 0) {
    irf->wndEnableDisable(n);
  }
}
