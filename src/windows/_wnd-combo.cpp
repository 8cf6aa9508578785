// Window 44, the one drop-down list of the interface: entry lists, the name input and the small
// toggle pop-ups of the brush settings and the settings window. What it shows is `irf->combo`.
#include <algorithm>

#include "brush/_brush.h"
#include "files/_language.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_edit.h"
#include "windows/_keyboard.h"
#include "windows/_wnd-combo.h"
#include "windows/_wnd.h"

namespace {

// Nine check buttons serve the toggle pop-ups. Mode 3 uses all nine, but index 1 has no flag in
// toggleFlag and is left out of mode 3's layout, so it stays off screen.
constexpr int kToggles = 9;

// Gives an empty text while no language table is loaded.
std::wstring text(int n) { return loc ? std::wstring(loc[n]) : std::wstring(); }

_combobox& C() { return irf->combo; }

// Gives null when currentBrush is outside brushf. The brush pop-ups then find no flags and show no
// toggles.
_brush* curBrush() {
  return (currentBrush >= 0 && size_t(currentBrush) < brushf.size()) ? &brushf[size_t(currentBrush)] : nullptr;
}

// The flags the toggle buttons of modes 3, 4 and 5 flip, by toggle index; null where unused.
bool* toggleFlag(int mode, int i) {
  // Mode 5 flips interface options rather than brush settings, so it is answered before the brush
  // lookup and works with no current brush.
  if (mode == 5) {
    bool* f[4] = {&opt.shine.shineInList, &opt.shine.shineOnFastSelect, &opt.shine.shineInSelectMenu,
                  &opt.shine.shineOnSnap};
    return i < 4 ? f[i] : nullptr;
  }
  _brush* b = curBrush();
  if (!b) return nullptr;
  if (mode == 4) {
    bool* f[3] = {&b->texAffectOpacity, &b->texAffectTransparency, &b->texAffectColor};
    return i < 3 ? f[i] : nullptr;
  }
  if (mode == 3) {
    bool* f[kToggles] = {&b->syncFollowStroke, nullptr,          &b->syncOffset,
                         &b->syncAngle,        &b->syncSqueeze,  &b->syncPack,
                         &b->syncOpacity,      &b->syncTransparency, &b->syncSize};
    // Callers ask only for indices below toggleCount(3), which is nine, so i stays within the
    // table. Index 1 gives null.
    return f[i];
  }
  return nullptr;
}

// Counts match the flag tables above: 4 for mode 5, 3 for mode 4, 9 for mode 3. Any other mode has
// none.
int toggleCount(int mode) { return mode == 5 ? 4 : mode == 4 ? 3 : mode == 3 ? kToggles : 0; }

// The owner takes the answer on top of the drawing order, as the active window.
void answerOwner(unsigned msg) {
  const int owner = C().ownerWnd;
  // The list never answers itself, and an owner outside the window table is dropped.
  if (owner < 0 || owner >= irf->wndCount || owner == 44) return;
  irf->activeWnd = int16_t(owner);
  swapArrange(wnd[owner].order);
  wnd[owner].redraw = 1;
  // The owner's handler runs only after chosenIndex and comboId are set, and after the owner is
  // raised and made active.
  wnd[owner].getMessage(msg);
}

// Like answerOwner but without a message. The toggle pop-ups use it to give the input back to
// window 20 or window 0 when they close.
void raise(int id) {
  irf->activeWnd = int16_t(id);
  swapArrange(wnd[id].order);
  wnd[id].redraw = 1;
}

// The name becomes a folder beside its siblings somewhere in the profile; the owner joins it to
// its own folder with profileChildPath again when it makes the folder.
bool goodFolderName(const std::wstring& s) {
  return isValidFileName(s) && !profileChildPath(appPath(L""), s).empty();
}

}  // namespace

// Created on first use, so the name field exists even if window 44's edits were never set up.
_edit& comboNameField() {
  _wnd& w = wnd[44];
  if (w.edits.empty()) {
    w.edits.assign(1, _edit());
    w.edits[0].window = 44;
  }
  return w.edits[0];
}

// ---- _combobox ---------------------------------------------------------------------------------

static void openList(int x, int y, _rgbaf background) {
  // Without the window table or the interface nothing opens, but Set has still filled the combo
  // record.
  if (!wnd || !irf) return;
  showMenuWnd(44, x, y);
  _wnd& w = wnd[44];
  w.colors[0] = w.colors[1] = background;
  w.needsRedraw = 1;
  w.redrawAgain = 1;  // drawn again on the frame after the entries were added
}

void _combobox::Set(int owner, int width, int current, int id, int x, int y) {
  // Lists opened without a colour get the LIGHTBLACK theme background.
  Set(owner, width, current, id, x, y, themeColour(LIGHTBLACK));
}

void _combobox::Set(int owner, int width, int current, int id, int x, int y, _rgbaf background) {
  // Set starts a fresh entry list: mode 0, no entries and no dividers. The owner adds the entries
  // after this call.
  listMode = 0;
  currentIndex = current;
  itemCount = 0;
  std::fill(std::begin(separatorAfter), std::end(separatorAfter), uint8_t(0));
  ownerWnd = owner;
  listWidth = width;
  comboId = id;
  // A name input still typing in window 44 is ended by leaving the text tool, so its field no
  // longer takes keys.
  if (irf && tool == TOOL_TEXT_INPUT && irf->activeWnd == 44) tool = TOOL_OVER_WINDOW;
  openList(x, y, background);
}

void _combobox::addItem(const wchar_t* t) { addItemIcon(t, -1, _rgbaf{-1, 0, 0, 0}); }

void _combobox::addItemIcon(const wchar_t* t, int icon) { addItemIcon(t, icon, _rgbaf{-1, 0, 0, 0}); }

void _combobox::addItemIcon(const wchar_t* t, int icon, _rgbaf colour) {
  // Entries past kMaxItems, or past window 44's check items, are dropped without notice.
  if (itemCount >= kMaxItems || !wnd) return;
  _wnd& w = wnd[44];
  if (size_t(itemCount) >= w.cheacks.size()) return;
  _cheack& c = w.cheacks[size_t(itemCount)];
  c.caption = t ? t : L"";
  c.icon = icon;
  c.itemColor = colour;
  itemCount++;
}

void _combobox::addRazdelitel() {
  // Marks the entry added last. Called before any entry, it does nothing.
  if (itemCount > 0) separatorAfter[itemCount - 1] = 1;
}

void _combobox::SetNewfolder(int owner, int x, int y, int id) { SetNewfolder(owner, x, y, id, L""); }

void _combobox::SetNewfolder(int owner, int x, int y, int id, const wchar_t* t) {
  // Mode 1 is the name input. Opening 100 units left of x puts the 200-wide window's centre at x.
  listMode = 1;
  comboId = id;
  ownerWnd = owner;
  _edit& field = comboNameField();
  field.text = field.committed = t ? t : L"";
  openList(x - 100, y, themeColour(LIGHTBLACK));
  // Field 0 of window 44 takes the keys at once, with the given text preset.
  irf->startInputText(44, 0);
}

// ---- Window 44 ----------------------------------------------------------------------------------

void _wnd::createObj_Combobox() {
  popup = 1;
  captionHeight = 0;
  keepShown = 1;
  resizable = 0;
  visible = 0;
  colors[0] = colors[1] = themeColour(LIGHTWHITE);
  colors[2] = themeColour(GRAY);
  // One check item per possible entry, filled in the order addItem is called.
  cheacks.assign(_combobox::kMaxItems, _cheack());
  for (_cheack& c : cheacks) {
    c.caption.clear();
    c.icon = -1;
    c.itemColor = _rgbaf{-1, 0, 0, 0};
    c.owner = 44;
    c.toggle = false;
  }
  edits.assign(1, _edit());
  edits[0].window = 44;
  edits[0].frameColour = themeColour(LIGHTWHITE);
  buttons.assign(2, _button());
  buttons[0].caption = L"OK";
  buttons[1].caption = text(82);
  for (_button& b : buttons) {
    b.owner = 44, b.icon = -1, b.showCaption = true, b.centredCaption = true;
  }
  cheackbtns.assign(kToggles, _cheackbtn());
  // Mode 3's captions. drawObjects_Combobox sets the captions again for each mode on every layout
  // pass.
  const int captions[kToggles] = {681, 12, 15, 17, 19, 40, 9, 13, 7};
  for (int i = 0; i < kToggles; i++) {
    cheackbtns[size_t(i)].owner = 44;
    cheackbtns[size_t(i)].caption = text(captions[i]);
  }
}

void _wnd::getMessage_Combobox(unsigned msg) {
  if (!irf || buttons.size() < 2) return;
  // Lays out the controls of the current mode before hit-testing them. The measuring flag makes
  // drawObjects_Combobox stop after the layout, and the flag's earlier value is restored.
  const bool wasMeasuring = measuring;
  measuring = true;
  drawObjects_Combobox();  // the layout the controls are hit-tested in
  measuring = wasMeasuring;
  _combobox& c = C();
  const int mode = c.listMode;
  // While the list is shown the dispatch turns no press into an outside press; the list takes
  // a press beside itself as one, or it could never be closed that way.
  if (msg == MSG_LBUTTON_DOWN && visible && !irf->mouseInRect(0, 0, width, height, 44)) msg = MSG_PRESSED_OUTSIDE;

  if (mode == 3 || mode == 4 || mode == 5) {
    const int n = toggleCount(mode);
    for (int i = 0; i < n; i++) {
      bool* f = toggleFlag(mode, i);
      if (!f) continue;
      _cheackbtn& t = cheackbtns[size_t(i)];
      // Loads the flag into the button first, so the press flips the flag's present value even
      // when it was changed elsewhere.
      t.state = *f;
      if (!t.getMessage(msg)) continue;
      *f = t.state;
      // Index 8 is syncSize. For a doubled brush, the partner brush (when it is another brush)
      // runs genVors again.
      if (mode == 3 && i == 8) {
        _brush* b = curBrush();
        if (b && b->doubleBrushOn && b->partnerIndex >= 0 && size_t(b->partnerIndex) < brushf.size() &&
            b->partnerIndex != currentBrush)
          brushf[size_t(b->partnerIndex)].genVors();
      }
    }
    // The pop-up closes only on OK or a press outside it. Any other message ends here, after the
    // toggles.
    if (!buttons[0].getMessage(msg) && msg != MSG_PRESSED_OUTSIDE) return;
    if (mode == 5) {
      raise(20);
    } else {
      if (mode == 4) {
        _brush* b = curBrush();
        // If all three texture flags were cleared, OK switches opacity back on, so it shows ticked
        // the next time.
        if (b && !b->texAffectOpacity && !b->texAffectTransparency && !b->texAffectColor)
          b->texAffectOpacity = true;  // one of the three always acts
      }
      raise(0);
      irf->modalFl = false;
      // pending: the brush preview images are rebuilt (window 19)
    }
    visible = 0;
    return;
  }

  if (mode == 1) {
    _edit& field = comboNameField();
    // Return is the OK button's: the field keeps its text while the name is checked.
    const bool enter = (msg == MSG_KEY_DOWN && (irf->lastKey == 36 || irf->lastKey == 76));
    if (!enter) field.getMessage(msg);
    if (buttons[0].getMessage(msg) || enter) {
      // With a bad name the input stays open. If the text tool has ended, the typed text becomes
      // the committed text and typing starts again.
      if (!goodFolderName(field.text)) {
        MessageBoxW(0, L"Wrong folder name", L"Tessaro", 0);
        if (tool != TOOL_TEXT_INPUT) {
          field.committed = field.text;
          irf->startInputText(44, 0);
        }
        return;
      }
      // The owner gets MSG_INPUT_DONE for OK and Cancel alike. It tells them apart by chosenIndex:
      // 0 for OK, -1 for Cancel or a press outside.
      c.chosenIndex = 0;
      if (field.isActive()) field.confirm(false);
      visible = 0;
      answerOwner(MSG_INPUT_DONE);
      return;
    }
    if (buttons[1].getMessage(msg) || msg == MSG_PRESSED_OUTSIDE) {
      c.chosenIndex = -1;
      if (field.isActive()) field.confirm(true);
      visible = 0;
      answerOwner(MSG_INPUT_DONE);
    }
    return;
  }

  // Mode 0: the entry list.
  for (int i = 0; i < c.itemCount && size_t(i) < cheacks.size(); i++) {
    if (!cheacks[size_t(i)].getMessage(msg)) continue;
    c.chosenIndex = i;
    visible = 0;
    answerOwner(MSG_COMBO_CHOSEN);
    return;
  }
  // A press outside still answers the owner, with -1, which the owner has to ignore.
  if (msg == MSG_PRESSED_OUTSIDE) {
    c.chosenIndex = -1;
    visible = 0;
    answerOwner(MSG_COMBO_CHOSEN);
  }
}

// Worked example: 5 entries with one divider give 22*5 + 10 + 7 = 127.
float comboListHeight(const _combobox& c) {
  int dividers = 0;
  for (int i = 0; i < c.itemCount; i++) dividers += c.separatorAfter[i] ? 1 : 0;
  return 22.0f * float(c.itemCount) + 10 + 7.0f * float(dividers);
}

void _wnd::drawObjects_Combobox() {
  if (!irf) return;
  const _combobox& c = C();
  const int mode = c.listMode;
  const float I = 10;  // layout indent
  // Off-screen controls are neither drawn nor hit.
  for (_button& b : buttons) b.y = -10000;
  for (_cheackbtn& t : cheackbtns) t.y = -10000;
  for (size_t i = size_t(std::max(0, c.itemCount)); i < cheacks.size(); i++) cheacks[i].y = -10000;
  _edit& nameField = comboNameField();
  nameField.y = -10000;
  // Centres the 55-wide OK button at the given y.
  auto okBelow = [&](float bottom) {
    buttons[0].x = width / 2 - 55.0f / 2, buttons[0].y = bottom, buttons[0].w = 55, buttons[0].h = 18;
  };
  // Stacks the chosen check buttons 5 units apart, adding 8 before each flagged one, and returns
  // the y below the last. In mode 5: 15, 34, 53, 72, then 91, so OK sits at 94.
  auto stack = [&](const int* order, int n, float y0, float h, const bool* gapBefore) {
    float y = y0;
    for (int k = 0; k < n; k++) {
      if (gapBefore && gapBefore[k]) y += 8;
      _cheackbtn& t = cheackbtns[size_t(order[k])];
      t.x = I, t.y = y, t.w = width - 2 * I, t.h = h;
      y += h + 5;
    }
    return y;
  };

  if (mode == 5) {
    width = 180, height = 125;
    const int order[4] = {0, 1, 2, 3};
    const int caps[4] = {656, 294, 435, 657};
    for (int k = 0; k < 4; k++) cheackbtns[size_t(k)].caption = text(caps[k]);
    okBelow(stack(order, 4, 15, 14, nullptr) + 3);
  } else if (mode == 4) {
    width = 150, height = 110;
    const int order[3] = {0, 1, 2};
    cheackbtns[0].caption = text(9);
    cheackbtns[1].caption = text(13);
    cheackbtns[2].caption = text(83) + L" (" + text(38) + L")";
    okBelow(stack(order, 3, 15, 14, nullptr) + 3);
  } else if (mode == 3) {
    width = 150, height = 220;
    // Index 1 is left out. It keeps the off-screen y set above.
    const int order[8] = {0, 2, 3, 4, 5, 6, 7, 8};
    const int caps[kToggles] = {681, 12, 15, 17, 19, 40, 9, 13, 7};
    for (int k = 0; k < kToggles; k++) cheackbtns[size_t(k)].caption = text(caps[k]);
    const bool gaps[8] = {false, true, false, false, true, true, false, true};
    // Worked example: the gaps put the last button at 176, so the stack returns 193. OK goes at
    // min(196, 220 - 24) = 196.
    okBelow(std::min(stack(order, 8, 25, 12, gaps) + 3, height - 24));
  } else if (mode == 1) {
    width = 200, height = 100;
    nameField.x = 20, nameField.y = 40, nameField.w = 160, nameField.h = 16;
    buttons[0].x = width / 2 - 65, buttons[0].y = height - 28, buttons[0].w = 55, buttons[0].h = 18;
    buttons[1].x = width / 2 + 10, buttons[1].y = height - 28, buttons[1].w = 55, buttons[1].h = 18;
  } else {
    // Width comes from Set. Entries are 16 high, one every 22 units from y 7, plus 7 after a
    // divider.
    width = float(c.listWidth);
    height = comboListHeight(c);
    float y = 7;
    for (int i = 0; i < c.itemCount && size_t(i) < cheacks.size(); i++) {
      _cheack& e = cheacks[size_t(i)];
      e.x = 0, e.y = y, e.w = width, e.h = 16;
      y += 22;
      if (c.separatorAfter[i]) y += 7;
    }
  }
  // A measuring pass stops here, with the layout done and nothing drawn.
  if (measuring) return;

  if (mode == 3 || mode == 4 || mode == 5) {
    if (mode == 3) {
      // Mode 3 has a centred title at the top.
      const std::wstring t = text(423);
      drawText(width / 2 - getTextLengthW(t) / 2, 15, 1, themeColour(BLACK), t);
    }
    for (int i = 0; i < toggleCount(mode); i++) {
      bool* f = toggleFlag(mode, i);
      if (!f) continue;
      cheackbtns[size_t(i)].state = *f;
      cheackbtns[size_t(i)].draw();
    }
    buttons[0].draw();
  } else if (mode == 1) {
    drawText(20, 30, 1, themeColour(BLACK), text(419));
    nameField.draw();
    buttons[0].draw();
    buttons[1].draw();
  } else {
    for (int i = 0; i < c.itemCount && size_t(i) < cheacks.size(); i++) {
      cheacks[size_t(i)].draw();
      // No divider is drawn after the last entry. The line sits 6.5 units below the entry, within
      // the 7-unit divider gap.
      if (c.separatorAfter[i] && i + 1 < c.itemCount) {
        const float ly = cheacks[size_t(i)].y + 16 + 6.5f;
        drawRazdelitel(4, ly, width - 4, ly, themeColour(GRAY), 1);
      }
    }
    // pending: the canvas presets' colour and texture swatches beside the entries (window 5)
  }
}
