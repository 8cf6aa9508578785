// Three small pop-ups: the About box (window 40), the new-version notice (41) and the language
// chooser (42), which rewrites "language.txt" and reloads every interface text and font.
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "files/_language.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/_update.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

namespace fs = std::filesystem;

namespace {

// The names are written to "language.txt" and shown in English whatever the interface language.
const wchar_t* const kLanguages[] = {L"English", L"Russian", L"Polish",  L"Japanese",
                                     L"Spanish", L"Italian", L"German",  L"Chinese",
                                     L"French",  L"Portuguese", L"Korean"};
constexpr int kLanguageCount = int(std::size(kLanguages));

// The colour of a greyed menu item.
_rgbaf greyedText() { return darken(themeColour(DARKWHITE), 0.85f); }

void closePopup(_wnd& w) {
  w.visible = 0;
  if (irf) irf->modalFl = false;
}

}  // namespace

// ---- About ----

void _wnd::createObj_About() {
  popupLook(*this, 40, GRAY);
  width = 356, height = 150;
  x = float(DisplayWidth) / 2 - 178;
  y = float(DisplayHeight) / 2 - 150;
  shadowWidth = 10;
}

void _wnd::drawObjects_About() {
  if (measuring) return;
  const _rgbaf ink = themeColour(BLACK);
  drawText(120, 30, 1, ink, version);
  const float mid = height / 2;
  drawText(120, mid, 1, ink, L"Tessaro Studio");
  drawText(85, mid + 14, 1, ink, L"A raster painting application");
  drawText(120, mid + 28, 1, ink, L"for Linux desktops");
  drawText(105, mid + 56, 1, ink, L"Free software, no warranty");
}

void _wnd::getMessage_About(unsigned msg) {
  if (msg == MSG_PRESSED_OUTSIDE || msg == MSG_LBUTTON_UP) closePopup(*this);
}

// ---- New version ----

void _wnd::createObj_NewVersion() {
  popupLook(*this, 41, DARKBLACK);
  width = 356, height = 150;
  x = float(DisplayWidth) / 2 - 178;
  shadowWidth = 10;
  buttons.assign(2, _button());
  for (int i = 0; i < 2; i++) {
    _button& b = buttons[size_t(i)];
    b.owner = 41;
    b.icon = -1;
    b.showCaption = true;
    b.centredCaption = true;
    b.frameColor = b.initFrameColor = themeColour(LIGHTGRAY);
    const wchar_t* t = locText(196 + i);
    b.caption = (t && *t) ? t : L" ";
  }
}

void _wnd::drawObjects_NewVersion() {
  height = 160;
  // Centred on the main window wherever it was left.
  x = float(WindowWidth) / 2 - Scale(41) * width / 2;
  if (measuring || buttons.size() < 2) return;
  const _rgbaf ink = themeColour(BLACK);
  drawText(135, 30, 1, ink, locText(263));
  drawText(45, height / 2 - 20, 1, ink, locText(264));
  buttons[0].x = width / 2 - 105, buttons[0].y = height - 60, buttons[0].w = 210, buttons[0].h = 20;
  buttons[1].x = width / 2 - 52.5f, buttons[1].y = height - 30, buttons[1].w = 105, buttons[1].h = 20;
  buttons[0].draw();
  buttons[1].draw();
}

void _wnd::getMessage_NewVersion(unsigned msg) {
  if (buttons.size() < 2) return;
  const bool get = buttons[0].getMessage(msg);
  if (!get && !buttons[1].getMessage(msg)) return;
  closePopup(*this);
  // Without a download page the button only closes the notice.
  if (get && !downloadPageAddress.empty()) ShellExecute(0, L"open", downloadPageAddress);
}

void showNewVersionNotice() {
  if (!wnd) return;
  _wnd& w = wnd[41];
  showMenuWnd(41, int(w.x), int(w.y));
}

// ---- Language ----

void _wnd::createObj_Language() {
  popupLook(*this, 42, DARKBLACK);
  bgGradient = 0;
  cheacks.assign(size_t(kLanguageCount), _cheack());
  for (int i = 0; i < kLanguageCount; i++) {
    _cheack& c = cheacks[size_t(i)];
    c.owner = 42;
    c.toggle = false;
    c.caption = kLanguages[i];
  }
}

void markLanguageChoices(const std::wstring& localFolder) {
  if (!wnd) return;
  std::vector<_cheack>& items = wnd[WND_LANGUAGE].cheacks;
  for (int i = 0; i < kLanguageCount && size_t(i) < items.size(); i++) {
    std::error_code ec;
    _cheack& c = items[size_t(i)];
    c.enabled = fs::is_regular_file(fs::path(localFolder) / (std::wstring(kLanguages[i]) + L".txt"), ec);
    c.textColor = c.enabled ? themeColour(BLACK) : greyedText();
  }
}

void _wnd::drawObjects_Language() {
  width = 170;
  height = 24.0f * float(kLanguageCount);
  x = float(WindowWidth) / 2 - 170;
  y = float(WindowHeight) / 2 - height;
  if (measuring) return;
  markLanguageChoices(getExePath(L"/Local"));
  float next = 7;
  for (_cheack& c : cheacks) {
    c.x = 0, c.y = next, c.w = width, c.h = 16;
    c.draw();
    next = c.y + c.h + 6;
  }
}

void _wnd::getMessage_Language(unsigned msg) {
  if (msg == MSG_PRESSED_OUTSIDE) {
    closePopup(*this);
  } else {
    for (int i = 0; i < kLanguageCount && size_t(i) < cheacks.size(); i++) {
      const _cheack& c = cheacks[size_t(i)];
      if (!c.enabled && opt.showTooltips && irf && irf->mouseInRect(c.x, c.y, c.w, c.h, id)) {
        // A greyed choice says why it is greyed.
        tooltips.hovered = _ttip{id, 4, i, L""};
        tooltips.shown = _ttip{id, 4, i, L"The " + std::wstring(kLanguages[i]) + L" language file is not installed"};
        tooltips.shortcut = -1;
      }
      if (!cheacks[size_t(i)].getMessage(msg)) continue;
      closePopup(*this);
      chooseLanguage(kLanguages[i], getExePath(L"/Local"));
      break;
    }
  }
  if (wnd) wnd[6].holdDirty = 1;
}

bool chooseLanguage(const std::wstring& language, const std::wstring& localFolder) {
  // The name is plain ASCII: written byte for byte, without a line end.
  const std::string name(language.begin(), language.end());
  _atomicfile af(appPath(L"language.txt"));
  const bool written = af.ok() && std::fwrite(name.data(), 1, name.size(), af.f()) == name.size() && af.commit();
  // The tips are loaded again in both cases, with the texts when the file was written; the box
  // above already told of the language file.
  tooltips.reset();
  if (!written) {
    MessageBoxW(0, L"Can not create language.txt", L"Application", 0);
    tooltips.initLoad(false);
  } else {
    loadLocIn(fs::path(localFolder));
    setWndsFont();
  }
  return written;
}
