// SDL events into the system's logic: pointer and pen, keys and modifiers, wheel, window changes,
// drops and the close request.
#include <SDL.h>

#include <cmath>
#include <deque>
#include <vector>

#include "_includes.h"
#include "platform/_messages.h"
#include "platform/_mouseFlags.h"
#include "platform/_tablet.h"
#include "platform/_wndids.h"

namespace {
std::deque<std::wstring> fileQueue;
bool cursorHidden = false;
unsigned lastFlags = 0;
bool quitAtStart = false;

// Window points to backing pixels.
void backingScale(float& sx, float& sy) {
  sx = sy = 1.0f;
  if (!macWindow) return;
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(macWindow, &w, &h);
  SDL_GL_GetDrawableSize(macWindow, &dw, &dh);
  if (w > 0 && dw > 0) sx = float(dw) / float(w);
  if (h > 0 && dh > 0) sy = float(dh) / float(h);
}

// Pen values, then the move itself: one pointer event as the dispatch expects it.
void pointerMoved(float x, float y, bool leftHeld) {
  if (!mainInitFl || !wacom) return;
  tabletPoll();
  _penstate p = tabletLatest();
  if (!p.pen) p.pressure = leftHeld ? 1.0f : 0.0f;
  wacomFromEvent(*wacom, p, p.pen ? kSubtypeTablet : kSubtypeMouse);
  onMouseMove(x, y);
}

void toBacking(int px, int py, float& x, float& y) {
  float sx, sy;
  backingScale(sx, sy);
  x = float(px) * sx;
  y = float(py) * sy;
}

void storeWindowFrame() {
  if (!macWindow) return;
  int x = 0, y = 0;
  SDL_GetWindowPosition(macWindow, &x, &y);
  WindowPosX = x;
  WindowPosY = y;
  if (irf) {
    irf->mainWndRect[0] = x;
    irf->mainWndRect[1] = y;
    irf->mainWndRect[2] = int64_t(x) + WindowWidth;
    irf->mainWndRect[3] = int64_t(y) + WindowHeight;
  }
}

void readDisplayForResize() {
  if (!macWindow) return;
  int di = SDL_GetWindowDisplayIndex(macWindow);
  SDL_Rect r{};
  bool maximised = !irf || irf->mainWndMaximized;
  if ((maximised ? SDL_GetDisplayUsableBounds(di < 0 ? 0 : di, &r) : SDL_GetDisplayBounds(di < 0 ? 0 : di, &r)) != 0) return;
  float sx, sy;
  backingScale(sx, sy);
  DisplayWidth = int32_t(float(r.w) * sx);
  DisplayHeight = int32_t(float(r.h) * sy);
}

void onWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED: {
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(macWindow, &w, &h);
      WindowWidth = w;
      WindowHeight = h;
      if (mainInitFl && mazok) {
        storeWindowFrame();
        readDisplayForResize();
        if (wnd) {
          for (int id : {6, 18}) {
            wnd[id].redraw = 1;
            wnd[id].redrawAgain = 1;
          }
        }
        MyIdle();
      }
      break;
    }
    case SDL_WINDOWEVENT_MOVED:
      if (mazok) storeWindowFrame();
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      deactive = 1;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      deactive = 0;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      SDL_ShowCursor(SDL_ENABLE);
      cursorHidden = false;
      if (mainInitFl) {
        deactive = 1;
        // The next paste reads the system clipboard, which another program may have changed.
        clip.drop();
        if (keyb)
          for (auto& k : keyb->pressed) k = 0;
        lastFlags = 0;
      }
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // No dock to come back from: closing the window starts the quit path.
      if (mainInitFl) _closealldocs::start();
      else quitAtStart = true;
      break;
    default:
      break;
  }
}

// The text a key press typed arrives as a separate event right behind it; take it with the key.
std::wstring takeTypedText() {
  SDL_PumpEvents();
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT) {
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    return typedTextOfUtf8(next.text.text);
  }
  return {};
}

// Every character of typed text goes to the field being typed into, one message each.
void typeIntoField(const std::wstring& text) {
  for (wchar_t c : text) {
    if (tool != TOOL_TEXT_INPUT) return;
    if (irf) irf->lastChar = int32_t(c);
    sendInterfaceMessage(MSG_CHAR);
  }
}

bool isModifierCode(int code) { return code == 55 || code == 56 || code == 58 || code == 59; }

std::wstring utf8Path(const char* s) { return stringToWstring(s ? std::string(s) : std::string()); }
}  // namespace

// ---- keys ---------------------------------------------------------------------------------------

static bool textLayerEditing() {
  if (!doc) return false;
  // pending: true while the current layer's text object is being edited
  return false;
}

void macKeyDown(int code, char32_t ch) {
  if (!mainInitFl || !keyb) return;
  keyb->onKeyDown(code);
  // A key that ends the typing (Return, Esc) is not a shortcut as well.
  const bool typing = tool == TOOL_TEXT_INPUT;
  if (typing) {
    if (irf) irf->lastKey = code;
    sendInterfaceMessage(MSG_KEY_DOWN);
  }
  if (textLayerEditing() && !typing) {
    if (irf) irf->lastKey = code;
    // pending: the edited text layer takes message 256
  } else if (!typing) {
    keyb->sendCommand(true);
  }
  if (tool == TOOL_TEXT_INPUT && !macKeyTypesNoChar(code)) {
    if (irf) irf->lastChar = int32_t(ch);
    sendInterfaceMessage(MSG_CHAR);
    if (tool == TOOL_TEXT_INPUT) return;
  }
  if (textLayerEditing() && !macKeyTypesNoChar(code)) {
    // pending: the edited text layer takes the typed character
  }
}

void macKeyUp(int code) {
  if (!mainInitFl || !keyb) return;
  keyb->onKeyUp(code);
  if (tool != TOOL_TEXT_INPUT) keyb->sendCommand(false);
}

void macFlagsChanged(unsigned flags) {
  lastFlags = flags;
  if (!mainInitFl || !keyb) return;
  struct Mod {
    unsigned bit;
    int code, entry;
  };
  static constexpr Mod mods[] = {{kFlagShift, 56, 8}, {kFlagControl, 59, 9}, {kFlagOption, 58, 10}, {kFlagCommand, 55, 123}};
  for (const Mod& m : mods) {
    if (flags & m.bit) {
      // A modifier still held is no new press: sending it again would run the shortcut of the
      // keys still down (letting go of Shift from Shift+Ctrl+C would copy again with Ctrl+C).
      if (keyb->pressed[m.entry]) continue;
      keyb->onKeyDown(m.code);
      keyb->sendCommand(true);
    } else if (keyb->pressed[m.entry]) {
      keyb->onKeyUp(m.code);
      if (tool == TOOL_TEXT_INPUT) return;  // typing: the release ends here, later modifiers wait
      keyb->sendCommand(false);
    }
  }
}

// ---- wheel --------------------------------------------------------------------------------------

void macScrollWheel(float dy, bool continuous) {
  if (!mainInitFl || dy == 0.0f) return;
  onMouseWheel(dy, continuous);
}

// ---- touchpad gestures -------------------------------------------------------------------------

namespace {
// The view a gesture may turn: none before start-up or while a stroke is being drawn. A gesture
// also ends the pen-down state of the stroke being computed, so a running stroke takes no more
// points.
_canvas* gestureView() {
  if (!mainInitFl || !mazok) return nullptr;
  if (!doc) return nullptr;
  _DOCUMENT* d = &doc[cd];
  if (d->canvas.strokeActive.load()) return nullptr;
  mazok[cm].active.exchange(0);
  return &d->canvas;
}
}  // namespace

void macMagnify(float magnification) {
  if (!std::isfinite(magnification) || magnification == 0.0f) return;
  _canvas* view = gestureView();
  if (!view || (irf && irf->activeWnd != -1)) return;
  const float m = magnification * 100.0f;
  const float keep = view->zoomStep;
  view->zoomStep = std::fabs(m) / 100.0f + 1.0f;
  if (m > 0) view->canvasZoomIn(false);
  else view->canvasZoomOut(false);
  view->zoomStep = keep;
}

void macRotateGesture(float degrees) {
  if (!std::isfinite(degrees) || degrees == 0.0f) return;
  _canvas* view = gestureView();
  if (!view) return;
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const double a = view->rotation;
  const double n = a - degrees;
  if (irf) irf->savedViewAngle = float(n);
  view->rotateCanvasAlf(float(n * kRad), float(a * kRad));
  if (wnd) wnd[WND_NAVIGATOR].redraw = 1;
}

void macTakeGestures() {
  tabletPoll();
  for (const _gesturestep& g : tabletTakeGestures()) {
    macMagnify(g.magnification);
    macRotateGesture(g.rotationDeg);
  }
}

// ---- files --------------------------------------------------------------------------------------

void macQueueOpenFile(const std::wstring& path) {
  if (!path.empty()) fileQueue.push_back(path);
}

size_t macQueuedFileCount() { return fileQueue.size(); }

bool macTakeQueuedFile(std::wstring& out) {
  if (fileQueue.empty()) return false;
  out = fileQueue.front();
  fileQueue.pop_front();
  return true;
}

void macOpenQueuedFiles() {
  // Documents exist from start-up stage 3; the request path is opened only once start-up is over.
  if (fileQueue.empty() || !doc || !mainInitFl || startfileopen.pending) return;
  startfileopen.path = fileQueue.front();
  fileQueue.pop_front();
  startfileopen.pending = 1;
  startfileopen.openFile();
  startfileopen.pending = 0;
}

// ---- quit during start-up -----------------------------------------------------------------------

void macQuitIfAskedAtStart() {
  if (!quitAtStart || !mainInitFl) return;
  quitAtStart = false;
  _closealldocs::start();
}

// ---- modal questions ----------------------------------------------------------------------------

void macDropInputOfModalQuestion() {
  if (!macWindow) return;
  SDL_PumpEvents();
  std::vector<SDL_Event> kept;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    bool drop = false;
    switch (e.type) {
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEWHEEL:
      case SDL_KEYDOWN:
      case SDL_TEXTINPUT:
      case SDL_TEXTEDITING:
        drop = true;
        break;
      case SDL_MOUSEBUTTONUP:
        // Only a button the program saw go down is let go of.
        if (e.button.button == SDL_BUTTON_LEFT) drop = !(wacom && wacom->buttonDown.load());
        else if (e.button.button == SDL_BUTTON_RIGHT) drop = !(keyb && keyb->keyDown(KEY_RIGHTCLICK));
        else drop = true;
        break;
      default:
        break;
    }
    if (!drop) kept.push_back(e);
  }
  for (SDL_Event& k : kept) SDL_PeepEvents(&k, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// ---- cursor -------------------------------------------------------------------------------------

bool macSystemCursorHidden() { return cursorHidden; }

void macUpdateSystemCursor() {
  if (!mainInitFl) return;
  float s = 0;
  if (fullscreenFl && macWindow) {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(macWindow, &w, &h);
    SDL_GL_GetDrawableSize(macWindow, &dw, &dh);
    if (h > 0) s = float(dh) / float(h);
  }
  float top = float(int(50 * s)), edge = float(int(3 * s));
  float x = mousex, y = mousey;
  if ((x < 0 || x > WindowWidth || y < edge || y > WindowHeight) && cursorHidden) {
    SDL_ShowCursor(SDL_ENABLE);
    cursorHidden = false;
    inputTraceNote("cursor shown");
  }
  if (x >= 0 && x <= WindowWidth && y >= top && y <= WindowHeight && !cursorHidden && !deactive) {
    // The program draws its own cursor over the view.
    SDL_ShowCursor(SDL_DISABLE);
    cursorHidden = true;
    inputTraceNote("cursor hidden");
  }
}

// ---- events -------------------------------------------------------------------------------------

void macHandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_DROPFILE:
      settleNoteInput();
      break;
    default:
      break;
  }
  switch (e.type) {
    case SDL_QUIT:
      if (mainInitFl) _closealldocs::start();
      else quitAtStart = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID == (macWindow ? SDL_GetWindowID(macWindow) : 0)) onWindowEvent(e.window);
      break;
    case SDL_MOUSEMOTION: {
      float x, y;
      toBacking(e.motion.x, e.motion.y, x, y);
      pointerMoved(x, y, (e.motion.state & SDL_BUTTON_LMASK) != 0);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!mainInitFl) break;
      float x, y;
      toBacking(e.button.x, e.button.y, x, y);
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // The handlers read the pointer the last move left; make sure it is this event's.
      if (x != mousex || y != mousey) pointerMoved(x, y, wacom && wacom->buttonDown.load());
      if (e.button.button == SDL_BUTTON_LEFT) {
        if (down) {
          // The double-click clock reads the time between the presses themselves.
          const double gap = presstimes.takeGap();
          if (gap >= 0) timer[3] = gap;
          onMouseLeftDown(x, y);
        } else {
          onMouseLeftUp(x, y);
        }
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        if (down) onRightMouseDown();
        else onRightMouseUp();
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      float dy = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
      // Trackpads and smooth-scrolling wheels send fractions of a step.
      bool continuous = dy != std::trunc(dy);
      macScrollWheel(dy, continuous);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int code = macKeyCodeFromScancode(e.key.keysym.scancode);
      if (code < 0) break;
      if (isModifierCode(code)) {
        // A held modifier repeats in SDL but is one change of the flags.
        if (!e.key.repeat) macFlagsChanged(macModifierFlags(e.key.keysym.mod));
        break;
      }
      if (e.type == SDL_KEYDOWN) {
        const std::wstring typed = takeTypedText();
        macKeyDown(code, typed.empty() ? 0 : char32_t(typed[0]));
        if (typed.size() > 1) typeIntoField(typed.substr(1));
      } else {
        macKeyUp(code);
      }
      break;
    }
    case SDL_TEXTINPUT:
      // Text with no key press before it (an input method): a character for the field.
      if (mainInitFl && tool == TOOL_TEXT_INPUT) {
        if (irf) irf->lastKey = 0;
        typeIntoField(typedTextOfUtf8(e.text.text));
      }
      break;
    case SDL_DROPFILE:
      macQueueOpenFile(utf8Path(e.drop.file));
      SDL_free(e.drop.file);
      break;
    case SDL_SYSWMEVENT:
      macNoteSystemEvent(e);
      break;
    default:
      break;
  }
}
