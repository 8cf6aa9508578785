// The main window placement, "Data/wplace.dat": nine little-endian int32 fields, x, y, width,
// height, screen x, screen y, maximised, screen width, screen height.
#include <algorithm>
#include <cstring>

#include "platform/_globalFUNC.h"
#include "platform/_platformwin.h"
#include "platform/_try.h"
#include "ui/_INTERFACE.h"

// Returns false only when the file cannot be opened, so an existing but empty file still gives
// true and changes nothing except clearing maximized.
bool _hwndplace::readFile(const std::wstring& path) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  int32_t v[9];
  size_t got = std::fread(v, 4, 9, f);
  std::fclose(f);
  // A short file keeps the fields it does not hold; the flag then reads false.
  int* dst[9] = {&x, &y, &width, &height, &screenx, &screeny, nullptr, &screenwidth, &screenheight};
  maximized = false;
  for (size_t i = 0; i < got; ++i) {
    uint8_t b[4];
    std::memcpy(b, &v[i], 4);
    // Rebuilds each value from its bytes, lowest first, so the file reads the same on any host
    // byte order; slot 6 has no destination pointer and sets the flag instead.
    int32_t le = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    if (dst[i]) *dst[i] = le;
    else maximized = le != 0;
  }
  return true;
}

bool _hwndplace::writeFile(const std::wstring& path) const {
  // The field order must match the dst table in readFile.
  int32_t v[9] = {x, y, width, height, screenx, screeny, maximized ? 1 : 0, screenwidth, screenheight};
  uint8_t b[36];
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 4; ++k) b[4 * i + k] = uint8_t(uint32_t(v[i]) >> (8 * k));
  // writeWholeFile goes through a temporary file, so a failed write leaves the previous placement
  // intact.
  return writeWholeFile(path, b, sizeof b);
}

_placementrect clampToScreen(_placementrect r, const _placementrect& s) {
  // A screen of zero or negative size leaves the rectangle exactly as stored.
  if (s.width <= 0 || s.height <= 0) return r;
  // The width is kept between 200 (or the screen width, when that is narrower) and the screen
  // width, so the x range below is never reversed; e.g. screen 0,0 1920x1080 and window x 1800
  // width 400 keep width 400 and clamp x into 0..1520, giving 1520.
  r.width = std::clamp(r.width, std::min(200, s.width), s.width);
  r.height = std::clamp(r.height, std::min(150, s.height), s.height);
  r.x = std::clamp(r.x, s.x, s.x + s.width - r.width);
  r.y = std::clamp(r.y, s.y, s.y + s.height - r.height);
  return r;
}

_placementrect _hwndplace::windowAfterLoad(const _placementrect& screen) const {
  return clampToScreen({x, y, width, height}, screen);
}

void _hwndplace::rememberedAfterLoad(const _placementrect& w, int64_t rect[4]) const {
  _placementrect r = w;
  // The inset rectangle for a window that is not maximised: frame 100,50 800x600 gives left 110,
  // top 60, right 880, bottom 640.
  if (!maximized) r = {r.x + 10, r.y + 10, r.width - 30, r.height - 20};
  rect[0] = r.x;
  rect[1] = r.y;
  // The sums are made in int64, so a frame near the int limit cannot overflow.
  rect[2] = int64_t(r.x) + r.width;
  rect[3] = int64_t(r.y) + r.height;
}

void _hwndplace::takeFromWindow(const _placementrect& frame, const _placementrect& screen,
                                bool maximised, const int64_t remembered[4]) {
  x = frame.x, y = frame.y, width = frame.width, height = frame.height;
  screenx = screen.x, screeny = screen.y, screenwidth = screen.width, screenheight = screen.height;
  maximized = maximised;
  // A frame this far off screen carries no usable position, so the remembered rectangle is stored
  // instead and the window is marked maximised.
  if (x < -10000 || y < -10000) {
    x = int(remembered[0]);
    y = int(remembered[1]);
    width = int(remembered[2] - remembered[0]);
    height = int(remembered[3] - remembered[1]);
    maximized = true;
  }
}

void _hwndplace::load() {
  Crumb crumb("load");
  if (!readFile(appPath(L"Data/wplace.dat"))) return;
  // When irf is null, only the window itself is placed.
  if (irf) irf->mainWndMaximized = maximized ? 1 : 0;
  // The stored screen may be gone (another monitor, another resolution): keep the window on the
  // screen it is on now.
  _placementrect screen{screenx, screeny, screenwidth, screenheight};
  platformScreenFrame(screen.x, screen.y, screen.width, screen.height);
  _placementrect w = windowAfterLoad(screen);
  platformPlaceWindow(w.x, w.y, w.width, w.height, maximized);
  if (irf) rememberedAfterLoad(w, irf->mainWndRect);
}

void _hwndplace::save() {
  _placementrect frame, screen;
  bool minimised = false;
  if (!platformWindowFrame(frame.x, frame.y, frame.width, frame.height, minimised)) return;
  if (minimised) frame.x = frame.y = -32000;  // where the frame is meaningless
  // A failed screen read stores zeros, which clampToScreen then treats as no screen on the next
  // load.
  if (!platformScreenFrame(screen.x, screen.y, screen.width, screen.height)) screen = {};
  // The fallback rectangle, built from the current fields, is used when there is no interface
  // object to supply the remembered one.
  const int64_t none[4] = {x, y, int64_t(x) + width, int64_t(y) + height};
  takeFromWindow(frame, screen, irf ? irf->mainWndMaximized != 0 : maximized,
                 irf ? irf->mainWndRect : none);
  // A failure is only logged; the old file is kept.
  if (!writeFile(appPath(L"Data/wplace.dat")))
    std::fprintf(stderr, "cannot write the window placement file\n");
}

void SetWindowPos(int, int, int x, int y, int width, int height, int) {
  // Always places the window unmaximised.
  platformPlaceWindow(x, y, width, height, false);
}
