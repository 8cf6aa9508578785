// Settled notes: a GUI scenario sends input from outside the process and must know when the
// application has handled it and shown the result, however slow the machine. With
// TESSARO_TEST_SETTLE set, the log gets "Tessaro Studio: settled <n> at <microseconds since
// 1970>" each time the application is quiet again after start-up or after input: no input for a
// moment, frames drawn since, and nothing left to upload, merge, redraw or fade.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "_includes.h"
#include "platform/_mouseFlags.h"
#include "render/_draw.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

namespace {
using Clock = std::chrono::steady_clock;
// Long enough that the press and release of one click, or a burst of moves, count as one input.
constexpr auto kQuiet = std::chrono::milliseconds(150);
constexpr int kFrames = 2;

int enabled = -1;
bool pending = true;  // start-up is the first thing to settle after
int framesSince = 0;
int sequence = 0;
Clock::time_point lastInput = Clock::now();

bool on() {
  if (enabled < 0) {
    const char* v = std::getenv("TESSARO_TEST_SETTLE");
    enabled = v && *v && *v != '0';
  }
  return enabled == 1;
}

}  // namespace

int windowWaitingToDraw() {
  if (!wnd || !irf) return -1;
  for (int i = 0; i < irf->wndCount; i++) {
    // The mixing palette is drawn every frame while the pointer is over it (the brush outline
    // follows the pointer); that alone does not keep the application busy.
    if (i == WND_PALETTE && irf->activeWnd == WND_PALETTE && !wnd[i].redrawAgain && !irf->mixer.active) continue;
    if (isWndVisible(i) && (wnd[i].redraw || wnd[i].redrawAgain)) return i;
  }
  return -1;
}

namespace {
// A scenario that times out is easier to read with what kept the application busy: named once,
// after five seconds without settling.
void reportStuck(const char* what, int detail) {
  static Clock::time_point reported;
  if (Clock::now() - lastInput < std::chrono::seconds(5) || reported == lastInput) return;
  reported = lastInput;
  std::fprintf(stderr, "Tessaro Studio: not settled: %s %d\n", what, detail);
}

// Where each shown window and list lies on screen, and how far each list is scrolled, so a
// scenario can point at a panel and see it scroll. A note is written again only when it changed.
void traceWindows() {
  if (!inputTraceOn() || !wnd || !irf) return;
  static std::map<std::pair<int, int>, std::string> last;  // (window, list or -1): note
  const auto note = [](int window, int list, const char* text) {
    std::string& was = last[{window, list}];
    if (was == text) return;
    was = text;
    inputTraceNote(text);
  };
  for (int i = 0; i < irf->wndCount; i++) {
    if (!isWndVisible(i)) continue;
    const _wnd& w = wnd[i];
    const float s = Scale(i);
    const float h = w.rolled ? w.captionHeight : w.height;
    char line[160];
    std::snprintf(line, sizeof line, "window %d %.0f %.0f %.0f %.0f", i, w.x, w.y, w.x + s * w.width, w.y + s * h);
    note(i, -1, line);
    // A pack's tabs in the title bar of the window it shows, the shown one marked 1; keyed by the
    // tab's window, so a scenario sees a tab move, switch or leave.
    if (w.pack >= 0 && w.pack < wtit.getNum())
      for (const _wzakl& t : wtit.packs[size_t(w.pack)].tabs) {
        std::snprintf(line, sizeof line, "tab %d %d %.0f %.0f %.0f %.0f %d", w.pack, t.id, w.x + s * float(t.x), w.y,
                      w.x + s * float(t.x + t.width), w.y + s * w.captionHeight, int(t.id == i));
        note(-3, t.id, line);
      }
    if (w.rolled) continue;
    // the menu bar's titles and an open menu's items, so a scenario can choose a command; the
    // sliders; a user panel's customising switch and copied buttons, the tool options bar's buttons
    const auto place = [&](const char* kind, int key, size_t k, float x, float y, float bw, float bh) {
      std::snprintf(line, sizeof line, "%s %d %zu %.0f %.0f %.0f %.0f", kind, i, k, w.x + s * x, w.y + s * y,
                    w.x + s * (x + bw), w.y + s * (y + bh));
      note(i, key + int(k), line);
    };
    if (i == 6)
      for (size_t k = 0; k < w.buttons.size(); k++)
        place("title", 1000, k, w.buttons[k].x, w.buttons[k].y, w.buttons[k].w, w.buttons[k].h);
    // an item's caption follows its place, so a scenario sees a caption that changes
    const auto item = [&](size_t k) {
      const _cheack& c = w.cheacks[k];
      std::snprintf(line, sizeof line, "item %d %zu %.0f %.0f %.0f %.0f ", i, k, w.x + s * c.x, w.y + s * c.y,
                    w.x + s * (c.x + c.w), w.y + s * (c.y + c.h));
      note(i, 1000 + int(k), (line + wstringToString(c.caption)).c_str());
    };
    if (menuItemCount(i) > 0 || i == WND_LAYERS || i == WND_RCLICK_LAYER)
      for (size_t k = 0; k < w.cheacks.size(); k++) item(k);
    if (i == WND_COMBOBOX)  // the drop-down list's entries
      for (size_t k = 0; k < w.cheacks.size() && int(k) < irf->combo.itemCount; k++) item(k);
    for (size_t k = 0; k < w.polzuns.size(); k++)
      if (const _polzun& p = w.polzuns[k]; p.enabled) place("slider", 100000, k, p.x, p.y, p.w, p.h);
    if (i == WND_PALETTE) {  // the mixing pad's area
      const float* r = irf->paletteRect;
      place("pad", 300000, 0, r[0], r[1], r[2], r[3]);
    }
    // the blend-mode list has no title bar buttons to skip
    if (isCustomWnd(i) || i == WND_UP || i == WND_LAYERS || i == WND_BLEND_MODES || i == WND_NAVIGATOR)
      for (size_t k = i == WND_BLEND_MODES ? 0 : 3; k < w.buttons.size(); k++)
        if (const _button& b = w.buttons[k]; b.enabled) place("button", 200000, k, b.x, b.y, b.w, b.h);
    if (i == WND_NAVIGATOR) {  // where the navigator's drawing put the view frame's first three corners
      const _vec2d o = irf->navPictureOffset;
      std::snprintf(line, sizeof line, "navframe %.1f %.1f %.1f %.1f %.1f %.1f", w.x + s * (o.x + irf->navFrame[0].x),
                    w.y + s * (o.y + irf->navFrame[0].y), w.x + s * (o.x + irf->navFrame[1].x),
                    w.y + s * (o.y + irf->navFrame[1].y), w.x + s * (o.x + irf->navFrame[2].x),
                    w.y + s * (o.y + irf->navFrame[2].y));
      note(i, -5, line);
    }
    for (size_t k = 0; k < w.sheets.size(); k++) {
      const _sheet& l = w.sheets[k];
      const float x = w.x + s * l.x, y = w.y + s * l.y;
      std::snprintf(line, sizeof line, "list %d %zu %.1f %.1f %.1f %.1f offset %.2f content %.2f", i, k, x, y,
                    x + s * l.w, y + s * l.h, l.offset, l.contentHeight);
      note(i, int(k), line);
    }
  }
  // The current document's stack as the layers panel shows it, top first: a scenario reads what
  // its clicks and drags did to it.
  if (doc && doc[cd].layers) {
    const _DOCUMENT& d = doc[cd];
    std::string names, shown;
    for (int pos = d.numOflayers - 1; pos >= 0; pos--) {
      const int s = d.findId(pos);
      if (s < 0) continue;
      names += (names.empty() ? "" : "|") + wstringToString(d.layers[s].name);
      shown += (shown.empty() ? "" : "|") + std::to_string(int(d.layers[s].visible));
    }
    const std::string current = validSlot(d, d.CL) ? wstringToString(d.layers[d.CL].name) : "";
    note(-2, -2, ("layers " + names + " visible " + shown + " current " + current).c_str());
  }
}
}  // namespace

void settleNoteInput() {
  if (!on()) return;
  pending = true;
  framesSince = 0;
  lastInput = Clock::now();
}

bool settleAwaited() { return on() && pending && mainInitFl && doc; }

void settleNoteFrame() {
  if (!on() || !pending || !mainInitFl || !doc) return;
  traceWindows();  // a list scrolling while the button is held shows in the trace
  if (++framesSince < kFrames || Clock::now() - lastInput < kQuiet) return;
  const _DOCUMENT& d = doc[cd];
  if (d.needRedraw.load() != 0 || d.splitPending || d.canvas.zoomRequest != 0) {
    reportStuck("canvas", d.needRedraw.load());
    return;
  }
  // A stroke still drawing its tail, waiting out the brush's release delay or merging after the
  // release; while the button is held the stroke stays open and the scenario may wait in the
  // middle of a drag. The button as the window system reports it: the release delay keeps the
  // program's own flag set after the release.
  const bool held = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
  if (d.canvas.strokeActive.load() != 0 && !held) {
    reportStuck("stroke", 0);
    return;
  }
  // A freehand lasso path catching up with the pointer is smoothed a little more every frame.
  if (d.cut.lassoTrailing()) {
    reportStuck("lasso", d.cut.lassoNum());
    return;
  }
  if (macClipboardReading()) {
    reportStuck("clipboard", 0);
    return;
  }
  if (const int w = windowWaitingToDraw(); w >= 0) {
    reportStuck("window", w);
    return;
  }
  // A hover highlight or long-press flash still fading would change the picture after the note.
  if (glow.animating() || (irf && irf->wp.animating())) {
    reportStuck("highlight", 0);
    return;
  }
  // The time goes with the note: a scenario waits for a note stamped after its input was sent.
  // Input the window system has already delivered but this step has not handled yet keeps the
  // application unsettled, so such a note comes after that input has been handled.
  const long long stamp =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  if (macInputWaiting() || SDL_HasEvent(SDL_DROPFILE)) return;
  pending = false;
  ++sequence;
  traceWindows();
  std::fprintf(stderr, "Tessaro Studio: settled %d at %lld\n", sequence, stamp);
}
