// Window 71: the font list of the text tool.
#include "windows/_wnd-fontlist.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "tools/_mtexttool.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

namespace {

std::vector<std::wstring> families;
bool filled = false;
int oldover = -1;       // the entry last previewed
int hovered = -1;       // the entry under the pointer
int pressedEntry = -1;  // the entry a press began on
float scroll = 0;       // list offset, window units (0 or negative)
std::wstring before;    // the tool's family when the list opened: what an outside press restores

float listHeight(const _wnd& w) { return w.height - 20; }

int entryAtPointer(const _wnd& w) {
  if (!irf || !irf->mouseInRect(0, FONTLIST_TOP, w.width, listHeight(w), 71)) return -1;
  const float s = Scale(71);
  const float v = (mousey - w.y) / s - FONTLIST_TOP - scroll;
  const int i = int(std::floor(v / FONTLIST_ROW));
  return (i >= 0 && i < int(families.size())) ? i : -1;
}

void clampScroll(const _wnd& w) {
  const float content = FONTLIST_ROW * float(families.size());
  scroll = std::max(scroll, std::min(0.0f, listHeight(w) - content));
  scroll = std::min(scroll, 0.0f);
}

void closeList(_wnd& w) {
  w.visible = 0;
  if (irf) irf->modalFl = false;
}

}  // namespace

const std::vector<std::wstring>& installedFontFamilies() {
  static std::vector<std::wstring> list;
  static bool read = false;
  if (read) return list;
  read = true;
  if (!FcInit()) return list;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = (pat && os) ? FcFontList(nullptr, pat, os) : nullptr;
  for (int i = 0; set && i < set->nfont; i++) {
    FcChar8* fam = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch && fam)
      list.push_back(stringToWstring(reinterpret_cast<const char*>(fam)));
  }
  if (set) FcFontSetDestroy(set);
  if (os) FcObjectSetDestroy(os);
  if (pat) FcPatternDestroy(pat);
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

std::vector<std::wstring>& fontsListFamilies() { return families; }

void openFontsList(int x, int y) {
  if (!wnd || !irf) return;
  if (!filled) {
    filled = true;
    if (families.empty()) families = installedFontFamilies();
  }
  // pending: records an undo step of the selected text layers before the preview changes them
  before = mttool.fontFamily;
  oldover = hovered = pressedEntry = -1;
  showMenuWnd(71, x, y);
}

void _wnd::createObj_Fontslist() {
  popup = 1;
  captionHeight = 0;
  keepShown = 1;
  resizable = 0;
  visible = 0;
  width = 520;
}

void _wnd::getMessage_Fontslist(unsigned msg) {
  if (!irf) return;
  const bool wasMeasuring = measuring;
  measuring = true;
  drawObjects_Fontslist();
  measuring = wasMeasuring;

  // 1. The list: hover, scrolling and the choice.
  const int at = entryAtPointer(*this);
  if (at != hovered) hovered = at, redraw = 1;
  if (msg == MSG_WHEEL_UP || msg == MSG_WHEEL_DOWN) {
    scroll += (msg == MSG_WHEEL_UP ? 3 : -3) * FONTLIST_ROW;
    clampScroll(*this);
    redraw = 1;
  } else if (msg == MSG_LBUTTON_DOWN) {
    pressedEntry = at;
  } else if (msg == MSG_LBUTTON_UP) {
    const int chosen = pressedEntry;
    pressedEntry = -1;
    if (chosen >= 0 && chosen == at) {
      mttool.onChooseFont(families[size_t(chosen)]);
      // pending: completes the undo step of the selected text layers begun at opening
      if (wnd) wnd[18].redraw = 1;
      closeList(*this);
      return;
    }
  }
  // 2. Live preview of the hovered family, once per entry.
  if (msg != MSG_PRESSED_OUTSIDE && hovered >= 0 && hovered != oldover) {
    oldover = hovered;
    mttool.onChooseFont(families[size_t(hovered)]);
  }
  // 3. A press outside undoes the preview.
  if (msg == MSG_PRESSED_OUTSIDE) {
    if (mttool.fontFamily != before) mttool.onChooseFont(before);
    closeList(*this);
  }
}

void _wnd::drawObjects_Fontslist() {
  width = 520;
  height = std::max(60.0f, 0.8f * float(WindowHeight) / Scale(71));
  clampScroll(*this);
  if (measuring) return;
  const float top = FONTLIST_TOP, bottom = FONTLIST_TOP + listHeight(*this);
  for (size_t i = 0; i < families.size(); i++) {
    const float y = top + scroll + FONTLIST_ROW * float(i);
    if (y + FONTLIST_ROW < top || y > bottom) continue;
    const bool current = families[i] == mttool.fontFamily;
    if (int(i) == hovered || current)
      drawRectSimple(2, y, width - 4, FONTLIST_ROW, themeColour(current ? SELECTION : LIGHTGRAY), 0, 0);
    drawTextFit(10, y + FONTLIST_ROW / 2 + (irf ? irf->uiFontSize / 3 : 4), 1, themeColour(BLACK), families[i],
                width - 20);
  }
}
