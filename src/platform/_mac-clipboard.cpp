// The clipboard bridge: images through the GTK clipboard, texts through SDL's. An image paste is
// asked for and answered while the main loop keeps running, and given up when its owner stays
// silent.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_clipboard.h"
#include "platform/_globalFUNC.h"
#include "platform/_gtkdialogs.h"
#include "platform/_fps.h"
#include "platform/_mac.h"
#include "platform/_mouseFlags.h"
#include "platform/_try.h"
#include "windows/_collib.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReadPatience = std::chrono::seconds(2);

bool readPending = false;
Clock::time_point readStarted;

std::string localText;  // before SDL's video subsystem is up (tests, start-up)

void onImageAnswer(const uint8_t* pixels, int w, int h, int stride, int channels) {
  readPending = false;
  settleNoteInput();  // the picture changes as after input
  if (pixels) macPasteClipboardImage(pixels, w, h, stride, channels);
}

}  // namespace

bool clipboardPixelsToBgra(const uint8_t* pixels, int w, int h, int stride, int channels, uint8_t* out) {
  if (!pixels || !out || w <= 0 || h <= 0 || (channels != 3 && channels != 4)) return false;
  if (int64_t(stride) < int64_t(w) * channels) return false;
  for (int y = 0; y < h; y++) {
    const uint8_t* s = pixels + int64_t(y) * stride;
    uint8_t* d = out + int64_t(y) * w * 4;
    for (int x = 0; x < w; x++, s += channels, d += 4) {
      // The image's own transparency is not carried over.
      d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
    }
  }
  return true;
}

bool macPasteClipboardImage(const uint8_t* pixels, int w, int h, int stride, int channels) {
  Crumb crumb("macGetClipboard");
  if (!doc || !doc[cd].layers) return false;
  if (w <= 0 || h <= 0 || (channels != 3 && channels != 4) || int64_t(stride) < int64_t(w) * channels) {
    MessageBoxW(0, L"The image on the clipboard cannot be read.", L"Tessaro Studio", 0);
    return false;
  }
  if (w > kMaxPasteSide || h > kMaxPasteSide) {
    MessageBoxW(0,
                L"The image on the clipboard is " + std::to_wstring(w) + L" x " + std::to_wstring(h) +
                    L" pixels; images up to " + std::to_wstring(kMaxPasteSide) +
                    L" pixels a side can be pasted.",
                L"Tessaro Studio", 0);
    return false;
  }
  const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
  uint8_t* bgra = machineCanHold(bytes) ? new (std::nothrow) uint8_t[bytes] : nullptr;
  if (!bgra) {
    reportNotEnoughMemory();
    return false;
  }
  clipboardPixelsToBgra(pixels, w, h, stride, channels, bgra);
  _DOCUMENT& d = doc[cd];
  if (d.isColorModeLAB())
    for (uint64_t i = 0; i < bytes; i += 4) {
      uint8_t rgb[3] = {bgra[i + 2], bgra[i + 1], bgra[i]};
      mlab.RGB2LAB_table(rgb);
      bgra[i + 2] = rgb[0], bgra[i + 1] = rgb[1], bgra[i] = rgb[2];
    }
  int x = 0, y = 0;
  pastePosition(d, w, h, x, y);
  const bool pasted = pasteIntoCurrentDocument(bgra, w, h, x, y);
  delete[] bgra;
  if (pasted) std::fprintf(stderr, "Tessaro Studio: pasted %d x %d at %d,%d\n", w, h, x, y);
  return pasted;
}

bool macisOsClipboardExist() { return gtkClipHasImage(); }

void macGetClipboard() {
  // One read at a time; a second paste while the first is on its way is the same paste. The
  // owner is asked even when the last word was "no image": a program may have just put one there.
  if (readPending) return;
  if (!gtkClipRequestImage(onImageAnswer)) return;
  readPending = true;
  readStarted = Clock::now();
}

void macClipboardTick() {
  gtkClipPump();
  if (readPending && Clock::now() - readStarted > kReadPatience) {
    gtkClipCancelRequest();
    readPending = false;
    settleNoteInput();
    std::fprintf(stderr, "Tessaro Studio: the clipboard's owner did not answer in 2 s; nothing was pasted (%.0f frames a second meanwhile)\n",
                 double(FPS));
  }
}

bool macClipboardReading() { return readPending; }

void macSetClipBoard(int width, int height, uint8_t* buffer) {
  if (!buffer || width <= 0 || height <= 0) return;
  const uint64_t n = uint64_t(width) * uint64_t(height);
  for (uint64_t i = 0; i < n; i++) std::swap(buffer[i * 4], buffer[i * 4 + 2]);
  gtkClipSetImage(width, height, buffer);
}

void macSetClipBoard_text(const std::wstring& text) {
  const std::string utf8 = wstringToString(text);
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(utf8.c_str()) == 0) return;
  localText = utf8;
}

std::wstring macGetClipboard_text() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return stringToWstring(localText);
  char* t = SDL_GetClipboardText();
  const std::string utf8 = t ? t : "";
  SDL_free(t);
  return stringToWstring(utf8);
}
