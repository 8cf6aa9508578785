// The modifier keys of the selection tools: Shift adds, Alt subtracts, both intersect while held.
#include "document/_DOCUMENT.h"
#include "platform/_cursor.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"

namespace {

// One selection tool's four ids by mode (new, add, subtract, intersect), its chosen mode and the
// id and cursor of a mode.
struct _selecttool {
  int ids[4];
  int32_t _INTERFACE::*chosen;
  bool (*forMode)(int mode, _toolchoice& out);
};
bool lassoFor(int mode, _toolchoice& out) { return lassoToolFor(mode, irf && irf->polygonLasso, out); }
constexpr _selecttool kWand{{TOOL_WAND_NEW, TOOL_WAND_ADD, TOOL_WAND_SUBTRACT, TOOL_WAND_INTERSECT},
                            &_INTERFACE::wandMode, wandToolFor};
constexpr _selecttool kRect{{TOOL_RECT_NEW, TOOL_RECT_ADD, TOOL_RECT_SUBTRACT, TOOL_RECT_INTERSECT},
                            &_INTERFACE::rectMode, rectToolFor};
constexpr _selecttool kLasso{{TOOL_LASSO_NEW, TOOL_LASSO_ADD, TOOL_LASSO_SUBTRACT, TOOL_LASSO_INTERSECT},
                             &_INTERFACE::lassoMode, lassoFor};

int modeOf(const _selecttool& t, int id) {
  for (int m = 0; m < 4; m++)
    if (t.ids[m] == id) return m;
  return -1;
}

void dirty(int w) {
  if (wnd) wnd[w].redraw = 1;
}

void setTool(const _selecttool& t, int mode) {
  _toolchoice c;
  if (!t.forMode(mode, c)) return;
  // the acting tool follows; an interface state (a window, a pan) is left alone
  if (tool == maintool) tool = c.tool;
  maintool = c.tool, toolcursor = c.cursor;
  if (irf) setMyCursor(unsigned(irf->cursors[c.cursor]));
}

// The keys held pick add, subtract or intersect; letting go returns to the mode the options bar
// chose (a key still held keeps its own mode).
void followKeys(const _selecttool& t, bool shift, bool alt, bool& fired) {
  const int m = modeOf(t, maintool);
  if (m < 0) return;
  const int want = shift && alt ? SELECT_INTERSECT : shift ? SELECT_ADD : alt ? SELECT_SUBTRACT : -1;
  if (want >= 0) {
    if (want != m) setTool(t, want), fired = true;
    return;
  }
  if (m != SELECT_NEW) setTool(t, irf->*t.chosen);
}

}  // namespace

bool _keyboard::keybForSelect(bool& fired) {
  if (!irf || irf->activeWnd != -1) return false;
  const bool shift = keyDown(KEY_SHIFT), alt = keyDown(KEY_ALT);
  for (const _selecttool* t : {&kWand, &kRect, &kLasso}) followKeys(*t, shift, alt, fired);

  // Shift with the tool's own key flips the ellipse or the polygon
  auto heldWithShift = [&](int entry) {
    pressed[KEY_SHIFT] = 0;
    const bool held = defkeyPressed(entry);
    pressed[KEY_SHIFT] = shift ? 1 : 0;
    return held && shift;
  };
  if ((maintool == TOOL_RECT_NEW || maintool == TOOL_RECT_ADD) && heldWithShift(54)) {
    dirty(18), dirty(15);
    if (doc) doc[cd].hideSelection = 0;
    irf->ellipseSelect = !irf->ellipseSelect;
    fired = true;
  }
  if ((maintool == TOOL_LASSO_ADD || maintool == TOOL_LASSO_NEW) && heldWithShift(55)) {
    toolcursor = 18 + 8 * (irf->polygonLasso ? 1 : 0);
    irf->polygonLasso = !irf->polygonLasso;
    fired = true;
  }
  const bool shapeTool = (maintool >= TOOL_RECT_NEW && maintool <= TOOL_LASSO_ADD) ||
                         maintool == TOOL_LASSO_INTERSECT || maintool == TOOL_RECT_INTERSECT;
  return doc && doc[cd].cut.lassoOn && shapeTool;
}

void _keyboard::keybForSelectWhileEnlasso() {
  const bool alt = keyDown(KEY_ALT);
  if (doc && doc[cd].cut.lassoOn && alt && !oldalt) doc[cd].cut.lassoAltSeen = 1;
  oldalt = alt;
}
