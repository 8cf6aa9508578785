// Text fields: typing, caret and selection by keys and pointer, confirming with each window's
// apply, the slider entry box and the clipboard.
#include "ui/_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "document/_DOCUMENT.h"
#include "library/_arrlist.h"
#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/_thread.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_polzun.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }
// False when no keyboard object exists.
bool keyHeld(int k) { return keyb && keyb->keyDown(k); }
bool isReturnCode(int code) { return code == 36 || code == 76; }  // Return, keypad Enter

// Does nothing without the window table or for a window outside 0..79, so a field with window -1
// can call it.
void redrawWindow(int window) {
  if (wnd && window >= 0 && window < 80) wnd[window].redraw = 1;
}

// Accepts digits, minus and point anywhere and any number of times. confirm later takes whatever
// number _wtof reads from the text.
bool numericChar(wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'-' || c == L'.'; }

// Windows whose fields Tab walks through.
bool tabWalks(int window) { return window == WND_FILE_NEW || window == WND_CANVASRESIZE || window == WND_IMAGERESIZE; }

// The pointer in the window's units, as the hit tests see it.
float pointerX(int window) {
  // The same conversion as the colour picker's. A window index outside 0..79 uses 0 as its origin.
  const float s = Scale(window);
  const float wx = (wnd && window >= 0 && window < 80) ? wnd[window].x : 0;
  return (mousex - wx) / s - float(irf ? irf->offsetX : 0);
}

// Both ends are clamped into the text with from <= to. For "abc", from 2 and to 9 measure just
// "c", and from beyond the end measures an empty string.
float widthOf(const std::wstring& t, int from, int to) {
  from = std::clamp(from, 0, int(t.size()));
  to = std::clamp(to, from, int(t.size()));
  return getTextLengthW(t.substr(size_t(from), size_t(to - from)));
}

// The window's own use of a confirmed text.
void applyToWindow(_edit& e) {
  // Only windows 9, 14 and 62 use the text; every other window leaves it as typed. Setting x to
  // -2000 places the field far off to the left of the window.
  const int window = e.window;
  switch (window) {
    case 9: {  // the layer rename field
      e.x = -2000;
      if (!doc || cd < 0 || cd >= DOC_SLOTS || !doc[cd].layers) break;
      _DOCUMENT& d = doc[cd];
      if (d.CL < 0 || d.CL >= LAYER_SLOTS) break;
      _layer& l = d.layers[d.CL];
      // Only a changed name is written and marks the document modified. The LayerEdit object lives
      // only for the assignment, inside its own braces.
      if (l.name != e.text) {
        {
          // a background save may be copying the name this very moment
          _savepsdthread::LayerEdit hold(mthr.savepsd, d.docIndex, d.CL);
          l.name = e.text;
        }
        d.markModified();
      }
      // The script record is added whether or not the name changed.
      if (script) {
        script->iparams.assign({31});
        script->addRecord(8);
      }
      // pending: a text layer keeps a typed name (its name-set-by-hand flag) once text layers exist
      d.needRedraw.exchange(1);
      break;
    }
    case 14:  // a texture's name becomes its file name
      // Only a changed name is checked. A name that is not a valid file name, or a rename the
      // texture list refuses, puts the last committed text back.
      if (e.text != e.committed && !isValidFileName(e.text)) {
        MessageBoxW(0, L"Wrong texture name", L"Tessaro", 0);
        e.text = e.committed;
      } else if (e.text != e.committed && !texarr.renameTexture(irf->curTexture, e.text)) {
        e.text = e.committed;  // a refused rename puts the shown name back
      }
      e.x = -2000;
      break;
    case 62:  // the colour-library rename field: the current entry takes the name
      e.x = -2000;
      // Without a current entry in range, the typed name goes nowhere.
      if (collib.current >= 0 && collib.current < collib.getSize()) collib.colors[size_t(collib.current)].name = e.text;
      break;
    default:
      // pending: window 18 (text size), 74 (quick export), 11 (brush name), 12 (form pack name)
      // and 58 (colour mask) take their text once they are built
      break;
  }
  // pending: confirmEditForDpi recomputes the new-document window's dependent fields
}

}  // namespace

// Field -55 is the window's slider entry box. It is tied to the window on each lookup, because
// _editpolz starts with no window. Other negative or out-of-range indexes give null.
_edit* findEdit(int window, int field) {
  if (!wnd || window < 0 || window >= 80) return nullptr;
  _wnd& W = wnd[window];
  if (field == -55) {
    W.editpolz.window = window;
    return &W.editpolz;
  }
  if (field < 0 || size_t(field) >= W.edits.size()) return nullptr;
  return &W.edits[size_t(field)];
}

// ---- _edit ------------------------------------------------------------------------------------

_edit::_edit() : frameColour(irf ? irf->themeColors[0] : themeColour(LIGHTWHITE)) {}

// A field is active only when the text input tool is on, the shared toolArg equals its index and
// its window is the active one.
bool _edit::isActive() const {
  return tool == TOOL_TEXT_INPUT && irf && irf->toolArg == fieldIndex && irf->activeWnd == window;
}

// Three units of padding, shifted by the scroll that draw keeps so the caret stays visible.
float _edit::textX() const { return x + 3 + scroll; }

// Returns the first character whose right edge is at or past the pointer, so the caret goes before
// the character under the pointer. With two characters 6 units wide and tx 0, px 4 gives 0, px 8
// gives 1 and px 13 gives 2. Each step measures the prefix again.
int _edit::getPosByCoords() const {
  const float px = pointerX(window);
  const float tx = textX();
  const int n = length();
  if (px > tx + widthOf(text, 0, n)) return n;
  if (px < tx) return 0;
  for (int k = 0; k < n; k++)
    if (px <= tx + widthOf(text, 0, k + 1)) return k;
  return n;
}

// Moves whichever selection end the caret is on by a word. In "ab cd ef" with caret 0, going right
// finds the space at 2 and sets selEnd 3, after it. Going left from 5 finds the space at 2 and
// sets selStart 2, on it. A shrinking end never passes the other end.
void _edit::getSpaceIndex(bool right) {
  const int n = length();
  if (right) {
    if (caret == selEnd) {
      const size_t i = caret + 1 <= n ? text.find(L' ', size_t(caret + 1)) : std::wstring::npos;
      selEnd = i == std::wstring::npos ? n : int(i) + 1;
      caret = selEnd;
    } else if (caret == selStart) {
      const size_t i = text.find(L' ', size_t(selStart));
      selStart = (i == std::wstring::npos || int(i) >= selEnd) ? selEnd : int(i) + 1;
      caret = selStart;
    }
  } else {
    if (caret == selStart) {
      const size_t i = caret > 0 ? text.rfind(L' ', size_t(caret - 1)) : std::wstring::npos;
      selStart = i == std::wstring::npos ? 0 : int(i);
      caret = selStart;
    } else if (caret == selEnd) {
      const size_t i = selEnd > 0 ? text.rfind(L' ', size_t(selEnd - 1)) : std::wstring::npos;
      selEnd = (i == std::wstring::npos || int(i) < selStart) ? selStart : int(i);
      caret = selEnd;
    }
  }
}

// Clamping first keeps erase within the text. An empty selection erases nothing but still
// collapses the caret onto selStart.
void _edit::deleteSelection() {
  const int n = length();
  selStart = std::clamp(selStart, 0, n);
  selEnd = std::clamp(selEnd, selStart, n);
  text.erase(size_t(selStart), size_t(selEnd - selStart));
  caret = selEnd = selStart;
}

// Inserts at the clamped caret and leaves an empty selection after the new character. paste calls
// this once per character.
void _edit::insertAt(wchar_t c) {
  caret = std::clamp(caret, 0, length());
  text.insert(size_t(caret), 1, c);
  caret++;
  selStart = selEnd = caret;
}

// A press is handled whether or not the field is active; every other message needs an active
// field.
void _edit::getMessage(unsigned msg) {
  if (!irf || !wnd) return;
  const bool active = isActive();
  const bool inside = irf->mouseInRect(x, y, w, h, window);
  const int n = length();

  if (msg == MSG_LBUTTON_DOWN) {
    if (active) {
      if (!inside) {
        confirm(false);  // a press elsewhere ends the editing
        return;
      }
      caret = getPosByCoords();
      selStart = selEnd = selAnchor = caret;
      redrawWindow(window);
      return;
    }
    // The slider box is never started by a press; start() does it. Any other active field of this
    // window is confirmed first. committed is what Escape or an empty text restores.
    if (!inside || fieldIndex == -55) return;
    if (tool == TOOL_TEXT_INPUT && irf->activeWnd == window && irf->toolArg != fieldIndex)
      if (_edit* other = findEdit(window, irf->toolArg)) other->confirm(false);
    committed = text;
    irf->startInputText(window, fieldIndex);
    return;
  }
  if (!active) return;

  switch (msg) {
    case MSG_MOUSE_MOVE:
      // The selection spans from the anchor set at the press to the pointer, in either direction.
      if (inside && held()) {
        const int p = getPosByCoords();
        selAnchor = std::clamp(selAnchor, 0, n);
        selStart = std::min(p, selAnchor), selEnd = std::max(p, selAnchor);
        caret = p;
        redrawWindow(window);
      }
      return;
    // Clearing bit 0 of the button mask stops the following moves from acting as a drag.
    case MSG_LBUTTON_DBLCLK:
      if (!inside) return;
      selStart = 0;
      selEnd = caret = selAnchor = n;
      // The moves that follow must not select again from the anchor.
      if (wacom) wacom->buttonDown.fetch_and(~1);
      redrawWindow(window);
      return;
    case MSG_CHAR: {
      // Return confirms. With the command key only Ctrl+A acts, and any other command character
      // types nothing.
      const wchar_t c0 = wchar_t(irf->lastChar);
      if (c0 == L'\r' || c0 == L'\n') {
        confirm(false);
        return;
      }
      if (keyHeld(KEY_CMD)) {
        if (keyHeld(40)) {  // Ctrl+A
          selStart = 0;
          selEnd = caret = n;
          redrawWindow(window);
        }
        return;
      }
      if (keyb && keyb->typedKind == 3) return;  // the key typed a backspace
      // Tab becomes a space. Control characters, 127 and UTF-16 surrogate halves are dropped, so
      // characters outside the basic plane are never typed. A typed character replaces the
      // selection.
      const wchar_t c = c0 == L'\t' ? L' ' : c0;
      if (c < 32 || c == 127 || (c >= 0xD800 && c <= 0xDFFF)) return;
      if (numeric && !numericChar(c)) return;
      deleteSelection();
      insertAt(c);
      caretVisible = 1;
      redrawWindow(window);
      return;
    }
    case MSG_KEY_DOWN:
      break;
    default:
      return;
  }

  // Key down, wherever the pointer is.
  if (isReturnCode(irf->lastKey)) {
    confirm(false);
    return;
  }
  const int key = _keyboard::mapCode(irf->lastKey).key;
  const bool cmd = keyHeld(KEY_CMD), shift = keyHeld(KEY_SHIFT);
  // Escape passes true, so confirm restores committed instead of parsing.
  if (key == KEY_ESC) {
    confirm(true);
    return;
  }
  // Tab confirms this field and opens the next one, wrapping around. With 3 fields, from 0 and
  // Shift gives ((-1) % 3 + 3) % 3 = 2.
  if (key == KEY_TAB && tabWalks(window)) {
    if (keyb) keyb->pressed[KEY_TAB] = 0;
    const int count = int(wnd[window].edits.size());
    const int from = fieldIndex;
    confirm(false);
    if (count <= 0 || from < 0) return;
    const int next = ((shift ? from - 1 : from + 1) % count + count) % count;
    _edit& t = wnd[window].edits[size_t(next)];
    t.committed = t.text;
    irf->startInputText(window, next);
    return;
  }
  // With the command key, these three key codes copy, cut or paste through the interface's shared
  // buffer. The key then still goes through the editing switch below.
  if (cmd && key == 42) irf->copypaste.copy(this);
  if (cmd && key == 63) irf->copypaste.cut(this);
  if (cmd && key == 61) irf->copypaste.paste(this);

  caretVisible = 1;
  // Without a selection, both ends are moved onto the caret so the cases below start from it.
  if (selStart == selEnd) selStart = selEnd = caret;
  const int len = length();
  const int old = caret;
  switch (key) {
    // Shift moves the selection end the caret is on by one. Without Shift the selection collapses
    // and the caret moves one character left.
    case 19:  // Left
      if (shift && !cmd) {
        if (caret == selStart) caret = selStart = std::max(0, selStart - 1);
        else if (caret == selEnd) caret = selEnd = std::max(selStart, selEnd - 1);
      } else if (shift && cmd) {
        if (caret == selStart || caret == selEnd) getSpaceIndex(false);
      } else {
        selStart = selEnd = old;
        caret = std::max(0, old - 1);
      }
      break;
    case 21:  // Right
      if (shift && !cmd) {
        if (caret == selEnd) caret = selEnd = std::min(len, selEnd + 1);
        else if (caret == selStart) caret = selStart = std::min(selEnd, selStart + 1);
      } else if (shift && cmd) {
        if (caret == selStart || caret == selEnd) getSpaceIndex(true);
      } else {
        selStart = selEnd = old;
        caret = std::min(len, old + 1);
      }
      break;
    case 4:  // Backspace
      if (selStart == selEnd) {
        if (caret > 0 && caret <= len) {
          text.erase(size_t(caret - 1), 1);
          caret--;
          selStart = selEnd = caret;
        }
      } else {
        deleteSelection();
      }
      break;
    // Delete removes the character after the caret and leaves the caret where it is.
    case 28:  // Del
      if (selStart == selEnd) {
        if (caret >= 0 && caret < len) text.erase(size_t(caret), 1);
      } else {
        deleteSelection();
      }
      break;
    // Shift+Home selects from 0 to the old caret, replacing any earlier selection; End does the
    // same toward the end.
    case 18:  // Home
      caret = 0;
      if (shift) selStart = 0, selEnd = old;
      else selStart = selEnd = 0;
      break;
    case 17:  // End
      caret = len;
      if (shift) selStart = old, selEnd = len;
      else selStart = selEnd = len;
      break;
    default:
      break;
  }
  redrawWindow(window);
}

// A numeric field's text is parsed, a non-finite value becomes minValue, and the result is
// clamped. It is then written as an integer or with two decimals, cut to 9 characters, and number
// keeps the clamped value. With maxValue 100 and integer set, "250.5" becomes "100". Empty or
// escaped text goes back to committed before the window applies it.
void _edit::confirm(bool escape) {
  if (numeric && !text.empty() && !escape) {
    float v = float(_wtof(text));
    if (!std::isfinite(v)) v = minValue;
    v = std::clamp(v, minValue, maxValue);
    wchar_t buf[32];
    if (integer)
      std::swprintf(buf, 32, L"%d", int(v));
    else
      std::swprintf(buf, 32, L"%.2f", double(v));
    text = std::wstring(buf).substr(0, 9);
    number = v;
  }
  if (text.empty() || escape) text = committed;
  applyToWindow(*this);
  if (irf) {
    irf->pressedFl = false;
    irf->toolArg = -1;
  }
  redrawWindow(window);
  tool = TOOL_OVER_WINDOW;
}

void _edit::draw() {
  if (notRealDrawFl || !irf) return;
  const bool active = isActive();
  _rgbaf fill = frameColour, tc = themeColour(BLACK);
  if (active) fill = irf->themeColors[1], tc = themeColour(BLACK);
  drawRectRamkaPh(x, y, w, h, fill, 1, 1, irf->frameParams[0]);
  if (!caption.empty()) drawText(float(captionX), y + 14, 1, tc, caption);

  // Keep the caret inside the field while typing.
  if (!active || text.empty()) {
    scroll = 0;
  } else {
    if (widthOf(text, 0, length()) < w - 5) scroll = 0;
    for (int i = 0; i < 1000; i++) {
      const float d = widthOf(text, 0, caret) + scroll;
      if (d > 5 && d < w - 5) break;
      scroll += d < 10 ? 1 : -1;
    }
    if (std::fabs(scroll) < 5) scroll = 0;
    for (int i = 0; i < 1000 && scroll < 0 && widthOf(text, 0, length()) + scroll < w - 5; i++) scroll += 1;
  }
  // The selection rectangle is clipped to the field's sides.
  if (active && selStart != selEnd) {
    float sx = x + scroll + widthOf(text, 0, selStart) + 3;
    float sw = widthOf(text, selStart, selEnd) + 1;
    const float left = std::max(sx, x), right = std::min(sx + sw, x + w);
    if (right > left) drawRectSimple(left, y + 1, right - left, h - 2, themeColour(SELECTION), 0, 0);
  }
  const bool box = fieldIndex == -55;
  drawTextFit(x + scroll + (box ? 2 : 3), y + (box ? 11 : 14), 1, tc, text, w - (box ? 2 : 3) - scroll);
  if (active && caretVisible) {
    // Clamped here because the text may have been shortened since the caret last moved.
    caret = std::clamp(caret, 0, length());
    const float cx = x + scroll + widthOf(text, 0, caret) + 3;
    drawRazdelitelVert(cx, y, cx, y + h, themeColour(BLACK), 1);
  }
}

// ---- _editpolz --------------------------------------------------------------------------------

_editpolz::_editpolz() {
  // Index -55 is what findEdit and isActive use to recognise the slider entry box.
  fieldIndex = -55;
  numeric = 1;
  captionX = 10;
  sliderType = -1;
}

namespace {
// Returns the first slider with the type. Only when asked does it fall back to the window's first
// slider if none matches.
_polzun* sliderOfType(int window, int type, bool firstWhenNone) {
  if (!wnd || window < 0 || window >= 80) return nullptr;
  std::vector<_polzun>& ps = wnd[window].polzuns;
  for (_polzun& p : ps)
    if (p.typeId == type) return &p;
  return (firstWhenNone && !ps.empty()) ? &ps[0] : nullptr;
}
}  // namespace

void _editpolz::start(int type) {
  sliderType = type;
  _polzun* p = sliderOfType(window, type, true);
  if (!p || !irf) return;
  integer = p->integerText;
  x = float(p->valueRect[0]), y = float(p->valueRect[1]);
  w = float(p->valueRect[2] - p->valueRect[0]), h = float(p->valueRect[3] - p->valueRect[1]);
  text.clear();
  if (!p->symmetric && !(p->valueOffset > 0)) {
    const float v = p->prop.limit <= 1 ? p->prop.max * 100 : p->prop.max;
    std::unique_ptr<wchar_t[]> s(floatToChar(v, p->integerText));
    if (s) text = s.get();
  }
  committed = text;
  irf->startInputText(window, -55);
}

// The press is released first, so every early return still ends the editing. The percent form is
// divided back by 100, the offset is added, and the value is clamped to 1e-6..limit. Typing 35 on
// a slider with limit 1 writes 0.35. calculateParam runs before setParam.
void _editpolz::confirm(bool escape) {
  if (irf) {
    irf->pressedFl = false;
    irf->toolArg = -1;
  }
  redrawWindow(window);
  tool = TOOL_OVER_WINDOW;
  if (escape || text.empty()) return;
  float v = float(_wtof(text));
  if (!std::isfinite(v)) return;
  if (integer) v = std::trunc(v);
  _polzun* p = sliderOfType(window, sliderType, false);
  if (!p) return;
  p->calculateParam();
  if (p->prop.limit <= 1) v /= 100;
  v += p->valueOffset;
  v = std::clamp(v, 1e-6f, std::max(1e-6f, p->prop.limit));
  if (wnd) wnd[WND_COLOR_RANGE].redraw = 0;  // the colour-range softness recalculates on this write
  p->setParam(v);
  p->onEndMove();
}

// Draws the box only while it is the active field of its own window.
void _editpolz::drawactive() {
  if (tool == TOOL_TEXT_INPUT && irf && irf->toolArg == -55 && irf->activeWnd == window) draw();
}

// ---- _editcopypaste ---------------------------------------------------------------------------

void _editcopypaste::copy(_edit* e) {
  // An empty or out-of-range selection marks the buffer invalid, so the next paste reads the
  // system clipboard. fromNumeric records whether the copy came from a numeric field.
  if (!e) return;
  if (e->selStart == e->selEnd) {
    bufferValid = 0;
    return;
  }
  if (e->selStart < 0 || e->selEnd > e->length() || e->selStart > e->selEnd) {
    bufferValid = 0;
    return;
  }
  buffer = e->text.substr(size_t(e->selStart), size_t(e->selEnd - e->selStart));
  bufferValid = 1;
  fromNumeric = e->numeric;
  setClipBoard_os_text(buffer);
}

// The selection is deleted only after a successful copy.
void _editcopypaste::cut(_edit* e) {
  copy(e);
  if (e && bufferValid && e->selStart != e->selEnd) e->deleteSelection();
}

// While the internal buffer is valid it is used instead of the system clipboard. Clipboard text
// becomes the buffer and stays valid, and fromNumeric keeps its last value. A numeric field
// refuses text copied from a non-numeric one. Pasted characters skip the typing filter.
void _editcopypaste::paste(_edit* e) {
  if (!e) return;
  if (!bufferValid) {
    buffer = getClipBoard_os_text();
    if (buffer.empty()) return;
    bufferValid = 1;
  }
  if (e->numeric && !fromNumeric) return;
  e->deleteSelection();
  for (wchar_t c : buffer) e->insertAt(c);
}
