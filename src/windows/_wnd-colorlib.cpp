// The colour library panel (window 62): the library's list of named colours and folders, the row
// of buttons under it (new colour, new folder, delete, move up and down, shortcut, grid view, the
// library menu), the rename field, and the recent colours above the list when they are shown.
#include <algorithm>

#include "files/_language.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_collibsheet.h"
#include "windows/_collib.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"
#include "windows/_wnd-colorlib.h"

namespace {

// The menu's entries (interface texts), in the order of their answers (COLLIB_MENU_...).
constexpr int kMenuTexts[] = {424, 554, 139, 555, 377, 537};
constexpr int kAddOrReplace[] = {611, 612};

// The list takes the window between the recent colours (when shown) and the button row.
void placeList(_wnd& W) {
  _sheet& s = W.sheets[0];
  const float S = PANEL_SIDE_INSET, G = PANEL_LIST_INDENT;
  s.x = S + G;
  s.y = W.captionHeight + (reccol.shownInLibrary ? 28 : 8);
  s.w = W.width - 2 * S - 2 * G + 1;
  s.h = std::max(0.0f, W.height - s.y - 32 - PANEL_BOTTOM_INSET);
}

// The bottom row, all 16 x 16.
void placeButtons(_wnd& W) {
  const float y = W.height - 24 - PANEL_BOTTOM_INSET, t = PANEL_SIDE_INSET + PANEL_INDENT;
  const auto at = [&](int i, float x) {
    _button& b = W.buttons[size_t(i)];
    b.x = x, b.y = y, b.w = b.h = 16;
  };
  for (int i = COLLIB_BTN_NEW_COLOR; i <= COLLIB_BTN_DOWN; i++) at(i, t + 20 * float(i - COLLIB_BTN_NEW_COLOR));
  at(COLLIB_BTN_SHORTCUT, W.buttons[COLLIB_BTN_DOWN].x + 20);
  at(COLLIB_BTN_GRID, W.width - t - 36);
  at(COLLIB_BTN_MENU, W.width - t - 16);
  W.buttons[COLLIB_BTN_GRID].pressed = !W.sheets[0].gridView;
}

void openMenu(int comboId, float dy, std::initializer_list<int> texts) {
  irf->combo.Set(WND_COLORLIB, 200, -1, comboId, int(mousex - 100), int(mousey - dy));
  for (int t : texts) irf->combo.addItem(locText(t));
}

// An answer of one of the library's drop-down lists.
void menuChosen(int comboId, int chosen) {
  switch (comboId) {
    case COLLIB_MENU_MAIN:
      switch (chosen) {
        case COLLIB_MENU_RENAME: collibStartRename(collib.current); break;
        case COLLIB_MENU_OPEN: openMenu(COLLIB_MENU_LOAD, 20, {kAddOrReplace[0], kAddOrReplace[1]}); break;
        case COLLIB_MENU_SAVE: collib.save(1); break;
        case COLLIB_MENU_IMPORT_ASE: openMenu(COLLIB_MENU_ASE, 20, {kAddOrReplace[0], kAddOrReplace[1]}); break;
        case COLLIB_MENU_FACTORY: collib.load(1); break;
        case COLLIB_MENU_UNGROUP: collib.ungroup(); break;
        default: break;
      }
      break;
    case COLLIB_MENU_ASE:
      if (chosen == 0 || chosen == 1) collib.importAse(chosen);
      break;
    case COLLIB_MENU_LOAD:
      if (chosen == 0 || chosen == 1) collib.load(chosen + 2);
      break;
    default: break;
  }
}

}  // namespace

bool collibMenuOffersUngroup() {
  return collib.current >= 0 && collib.current < collib.getSize() && collib.colors[size_t(collib.current)].folder;
}

void _wnd::createObj_Colorlib() {
  caption = locText(556) ? locText(556) : L"";
  x = 890, y = 550, width = 200, height = 300;
  minWidth = 180, minHeight = 200;
  visible = 0;
  createStandart(COLLIB_BTN_COUNT);
  const int icons[COLLIB_BTN_COUNT] = {0, 0, 0, 32, 12, 4, 102, 103, 61, 14, 67};
  for (int i = COLLIB_BTN_NEW_COLOR; i < COLLIB_BTN_COUNT; i++) {
    _button& b = buttons[size_t(i)];
    b.icon = icons[i];
    b.w = b.h = 16;
  }
  buttons[COLLIB_BTN_GRID].toggle = true;
  // pending: the keyboard's key definition for a library entry (state 83) of the hot-key editor;
  // until it exists the shortcut button stays off
  buttons[COLLIB_BTN_SHORTCUT].enabled = false;
  sheets.assign(1, _sheet());
  _sheet& s = sheets[0];
  s.owner = WND_COLORLIB;
  s.listIndex = 0;
  s.init();
  edits.assign(1, _edit());
  _edit& field = edits[0];
  field.window = WND_COLORLIB;
  field.fieldIndex = 0;
  field.text = field.committed = L"Untitled";
  field.x = -2000;
  placeList(*this);
  placeButtons(*this);
  collib.reinitSheet();
}

void _wnd::getMessage_Colorlib(unsigned msg) {
  Crumb trail("getMessage_Colorlib");
  if (!irf || sheets.empty() || edits.empty() || buttons.size() < COLLIB_BTN_COUNT) return;
  _edit& field = edits[0];
  if (tool == TOOL_TEXT_INPUT) {
    field.getMessage(msg);
    if (field.x != -2000) return;
  }
  if (reccol.shownInLibrary) reccol.getMessage(PANEL_SIDE_INSET + PANEL_LIST_INDENT, captionHeight + 8, id, msg);
  // One library operation per message: each changes the list under the pointer.
  static void (_collib::*const kOps[])() = {nullptr, nullptr, &_collib::deleteCLC, &_collib::moveLayerAbove,
                                             &_collib::moveLayerBelow};
  for (int i = COLLIB_BTN_NEW_COLOR; i <= COLLIB_BTN_DOWN; i++) {
    if (!buttons[size_t(i)].getMessage(msg)) continue;
    if (i == COLLIB_BTN_NEW_COLOR || i == COLLIB_BTN_NEW_FOLDER)
      collib.newColor(i == COLLIB_BTN_NEW_FOLDER ? 1 : 0);
    else
      (collib.*kOps[i - COLLIB_BTN_NEW_COLOR])();
    redraw = 1;
    return;
  }
  if (buttons[COLLIB_BTN_GRID].getMessage(msg)) {
    sheets[0].gridView = !sheets[0].gridView;
    redraw = 1;
  }
  if (buttons[COLLIB_BTN_SHORTCUT].getMessage(msg) && !fastwnd.isEnableIdw(WND_COLORLIB)) {
    tool = TOOL_DEFINE_COLOR_KEY;
    irf->pressedFl = true;
    collib.keyEntry = collib.current;
    redraw = 1;
  }
  if (buttons[COLLIB_BTN_MENU].getMessage(msg)) {
    openMenu(COLLIB_MENU_MAIN, 100, {kMenuTexts[0], kMenuTexts[1], kMenuTexts[2], kMenuTexts[3], kMenuTexts[4]});
    if (collibMenuOffersUngroup()) irf->combo.addItem(locText(kMenuTexts[5]));
  }
  if (msg == MSG_COMBO_CHOSEN) {
    irf->modalFl = false;
    const int comboId = irf->combo.comboId, chosen = irf->combo.chosenIndex;
    menuChosen(comboId, chosen);
    redraw = 1;
    if (comboId == COLLIB_MENU_MAIN && chosen == COLLIB_MENU_RENAME) return;
  }
  getMessageStandart(msg);
  if (!rolled) {
    placeList(*this);
    sheets[0].getMessage(msg);
  }
  irf->offsetX = irf->offsetY = 0;
}

void _wnd::drawObjects_Colorlib() {
  if (measuring || !irf || sheets.empty() || edits.empty() || buttons.size() < COLLIB_BTN_COUNT) return;
  if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
  drawCaption();
  if (rolled && !fastwnd.isEnableIdw(id)) return;
  const float S = PANEL_SIDE_INSET;
  drawRect(S, captionHeight, width - 2 * S, height - captionHeight - PANEL_BOTTOM_INSET, colors[0], 0, 0);
  if (reccol.shownInLibrary) reccol.draw(S + PANEL_LIST_INDENT, captionHeight + 8, width);
  placeList(*this);
  sheets[0].draw();
  placeButtons(*this);
  for (int i = COLLIB_BTN_NEW_COLOR; i < COLLIB_BTN_COUNT; i++) buttons[size_t(i)].drawByState();
  edits[0].draw();
}
