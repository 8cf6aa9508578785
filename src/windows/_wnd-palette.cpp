// Window 22, the mixing palette (declared in _wnd-palette.h): the tool row (paint, mix only,
// pick, clear, six backgrounds) over the colour-mixing pad, document 0. A press in the pad picks
// a colour or starts a brush stroke on the pad; the stroke runs and ends in the main loop like any
// other, which then gives the user's document back (maincode-idle.cpp). The pass that draws the
// window shows the pad through the canvas renderer, with the pad made current for the pass only.
#include "windows/_wnd-palette.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_layer.h"
#include "files/_language.h"
#include "history/_ctrlz.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "render/_drawtrace.h"
#include "render/_glwindow.h"
#include "render/_render.h"
#include "render/_shaders.h"
#include "render/_viewguard.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"

void (*padRenderer)() = renderCanvas;

namespace {

// pending: the interface's content indent, side inset, bottom inset and list indent once the
// interface keeps them
constexpr float kIndent = 10, kSideInset = 0, kBottomInset = 8, kListIndent = 10;
constexpr int kKeyPick = 14, kKeyAreaPick = 45;  // shortcut entries: pick, pick the brush's area

bool padReady() { return doc && doc[0].layers; }

bool entryHeld(int e) { return keyb && keyb->defkeyPressed(e); }

// Both of the first two keys of shortcut entry e are assigned and down.
bool firstTwoKeysDown(int e) {
  if (!keyb || e < 0 || e >= SHORTCUT_SLOTS) return false;
  const _definekeybase& k = keyb->entries[e].keys;
  return k.key[0] != KEY_NONE && k.key[1] != KEY_NONE && keyb->keyDown(k.key[0]) && keyb->keyDown(k.key[1]);
}

bool firstKeyUp(int e) {
  if (!keyb || e < 0 || e >= SHORTCUT_SLOTS) return true;
  const _definekeybase& k = keyb->entries[e].keys;
  return k.key[0] == KEY_NONE || !keyb->keyDown(k.key[0]);
}

bool strokeUnderWay() {
  for (int i = 0; doc && i < DOC_SLOTS; i++)
    if (doc[i].canvas.strokeActive.load() != 0) return true;
  return irf && irf->mixer.active;
}

bool inPad() {
  const float* r = irf->paletteRect;
  return irf->mouseInRect(r[0], r[1], r[2], r[3], WND_PALETTE);
}

// For the length of one operation the pad is the current document; `cd` comes back on every path.
class PadCurrent {
 public:
  PadCurrent() : saved_(cd) { cd = 0; }
  ~PadCurrent() { cd = saved_; }
  PadCurrent(const PadCurrent&) = delete;
  PadCurrent& operator=(const PadCurrent&) = delete;

 private:
  int saved_;
};

// The pad shows what changed in it.
void showPad() {
  _DOCUMENT& pad = doc[0];
  pad.refresh();
  pad.canvas.drawSubImage();
  if (wnd) wnd[WND_PALETTE].redraw = 1;
}

// The press picks from the pad: the colour under the pointer, or the average under the brush.
void pickFromPad() {
  _mixer& m = irf->mixer;
  const int from = cd;
  m.returnDoc = from;
  {
    PadCurrent pad;
    usePadView();
    m.active = 1;
    try {
      if (m.areaPick && irf->palettePickFl) {
        const _point p = calPoint(mousex, mousey);
        doc[0].canvas.pickAreaColor(float(p.posX), float(p.posY));
      } else {
        doc[0].canvas.pickColor();
      }
    } catch (...) {
      m.active = 0;
      throw;
    }
    m.active = 0;
  }
  shad.returnFromMixer(false);
}

// The press starts a stroke on the pad; the main loop carries it on and gives the document back.
void paintOnPad(_wnd& w, unsigned msg) {
  _mixer& m = irf->mixer;
  // pending: with the GPU engine in use, its pending refresh of the user's document is done first
  m.active = 1;
  maintool = TOOL_BRUSH;
  toolcursor = 3;
  if (msg == MSG_LBUTTON_DOWN && wnd) wnd[WND_TOOLS].redraw = 1, wnd[WND_UP].redraw = 1;
  irf->toolArg = -1;
  irf->activeWnd = -1;
  tool = TOOL_BRUSH;
  shad.cheackSupportFunc();
  if (cd != 0) {
    m.returnDoc = cd;
    shad.enterToMixer(true);
  }
  cd = 0;
  usePadView();
  w.redraw = 1;
  toolBrush_onMouseLeftDown(mousex, mousey);
}

void placeButton(_button& b, float x, float y, float w, float h) { b.x = x, b.y = y, b.w = w, b.h = h; }

}  // namespace

void usePadView() {
  if (!doc) return;
  _canvas& c = doc[0].canvas;
  c.offsetX = -1, c.offsetY = -1, c.zoom = 1, c.rotation = 0;
  doc[0].viewMirrored = 0;
}

void clearPad() {
  if (!padReady()) return;
  Crumb crumb("clearPad");
  {
    PadCurrent current;
    _DOCUMENT& pad = doc[0];
    _layer& l = pad.layers[0];
    // The step covers the whole pad, so one undo brings all of it back.
    pad.undoHistory.makeBuf(0, 0, pad.canvas.docWidth, pad.canvas.docHeight, CTRLZ_PIXELS, 0);
    if (l.tiles) {
      for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
        if (!l.tiles.rowExists(ty)) continue;
        for (int tx = 0; tx < TILES_PER_SIDE; tx++) {
          const int t = ty * TILES_PER_SIDE + tx;
          if (!l.tiles.dataAt(t)) continue;
          pad.undoHistory.addBuf(t, true);
          l.freeTile(t);
          pad.undoHistory.addBuf(t, false);
        }
      }
    }
    l.calculateMinmaxtileAll();
    l.calculateOpt();
    shad.enterToMixer(false);
    shad.copyLayerToTextures(&l, -1, 0, 0, 0);
    showPad();
  }
  shad.returnFromMixer(false);
}

void setPadBackground(int i) {
  if (!irf || i < 0 || i > 5) return;
  const uint8_t* c = kPadBackgrounds[i];
  for (int k = 0; k < 3; k++) irf->mixer.backColor[k] = c[k] / 255.0f;
  if (!padReady()) return;
  {
    PadCurrent current;
    shad.enterToMixer(false);
    _DOCUMENT& pad = doc[0];
    pad.bgPreset = 2;
    for (int k = 0; k < 3; k++) pad.bgColor[k] = uint8_t(irf->mixer.backColor[k] * 255);
    pad.bgColor[3] = 255;
    pad.refresh();
    pad.remakeUnderlayerInstant();
    showPad();
  }
  shad.returnFromMixer(false);
}

// ---- Window 22 ----

void _wnd::createObj_Palette() {
  caption = loc ? std::wstring(loc[198]) : std::wstring();
  x = 400, y = 200, width = 300, height = 300;
  minWidth = 160, minHeight = 180;
  redraw = 1;
  createStandart(PAL_BUTTON_COUNT);
  const struct {
    int button, icon;
    bool toggle;
  } looks[] = {{PAL_PAINT, 37, true}, {PAL_MIX, 196, true},   {PAL_SPARE_5, 68, true},
               {PAL_SPARE_6, 69, true}, {PAL_CLEAR, 127, false}, {PAL_PICK, 66, true}};
  for (const auto& k : looks) {
    _button& b = buttons[size_t(k.button)];
    b.icon = k.icon;
    b.toggle = k.toggle;
    b.w = b.h = 20;
  }
  for (int i = PAL_BACK_FIRST; i <= PAL_BACK_LAST; i++) {
    _button& b = buttons[size_t(i)];
    b.icon = -1;
    b.toggle = false;
    b.w = b.h = 10;
  }
}

void _wnd::getMessage_Palette(unsigned msg) {
  getMessageStandart(msg);
  if (!irf || buttons.size() < size_t(PAL_BUTTON_COUNT)) return;
  _mixer& m = irf->mixer;
  if (buttons[PAL_PAINT].getMessage(msg)) m.padMode = 0, m.autoPick = 0, irf->palettePickFl = false, redraw = 1;
  if (buttons[PAL_MIX].getMessage(msg)) m.padMode = 1, m.autoPick = 1, irf->palettePickFl = false, redraw = 1;
  if (buttons[PAL_PICK].getMessage(msg)) irf->palettePickFl = !irf->palettePickFl, redraw = 1;
  if (buttons[PAL_CLEAR].getMessage(msg)) clearPad();
  for (int i = PAL_BACK_FIRST; i <= PAL_BACK_LAST; i++)
    if (buttons[size_t(i)].getMessage(msg)) setPadBackground(i - PAL_BACK_FIRST);
  if (rolled || !padReady()) return;

  // The picking cursor over the pad in pick mode.
  if (irf->palettePickFl && inPad()) irf->cursorSetFl = true;

  const bool press = msg == MSG_LBUTTON_DOWN || (msg == MSG_MOUSE_MOVE && wacom && wacom->buttonDown.load());
  if (!press || irf->brushResize != 0 || !inPad()) return;
  Crumb crumb("getMessage_Palette");
  if (entryHeld(kKeyPick) || entryHeld(kKeyAreaPick) || maintool == TOOL_COLOR_PICKER || irf->palettePickFl) {
    pickFromPad();
    return;
  }
  if (strokeUnderWay()) return;
  paintOnPad(*this, msg);
}

// ---- Drawing ----

void placePaletteControls(_wnd& w) {
  if (!irf || w.buttons.size() < size_t(PAL_BUTTON_COUNT)) return;
  std::vector<_button>& b = w.buttons;
  const float y0 = w.captionHeight, ty = y0 + 8;
  const _mixer& m = irf->mixer;
  const bool pick = irf->palettePickFl;
  placeButton(b[PAL_PAINT], kSideInset + kIndent, ty, 20, 20);
  placeButton(b[PAL_MIX], b[PAL_PAINT].x + 29, ty, 20, 20);
  placeButton(b[PAL_PICK], b[PAL_MIX].x + 26, ty, 20, 20);
  placeButton(b[PAL_CLEAR], b[PAL_PICK].x + 26, ty, 20, 20);
  b[PAL_PAINT].pressed = m.padMode == 0 && !pick;
  b[PAL_MIX].pressed = m.padMode == 1 && !pick;
  b[PAL_PICK].pressed = pick;
  for (int i = PAL_BACK_FIRST; i <= PAL_BACK_LAST; i++) {
    const int k = i - PAL_BACK_FIRST;
    placeButton(b[size_t(i)], b[PAL_CLEAR].x + 26 + 11 * float(k % 3), k < 3 ? y0 + 8 : y0 + 18, 10, 10);
  }
  b[PAL_SPARE_5].y = b[PAL_SPARE_6].y = -10000;
  // The pad: also the handler's hit test.
  float* r = irf->paletteRect;
  r[0] = kSideInset + kListIndent, r[1] = y0 + 38;
  r[2] = w.width - 2 * r[0], r[3] = w.height - r[1] - 8 - kBottomInset;
}

namespace {

// For the pad pass: the pad is the current document, shown through its pad view, inside the pad
// rectangle of the window's texture. The shared view guard gives back `cd`, the pad's own view,
// the viewport, the scissor box and the projections; the modelview matrix, the interaction state
// and the flag that the pad is drawn into come back here, thrown out of or not.
class PadPass {
 public:
  PadPass() : tool_(tool.load()), gl_(!drawCallTrace && haveCurrentGLContext()) {
    guard_.keepView(0);
    if (gl_) {
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
    }
    cd = 0;
    usePadView();
  }
  ~PadPass() {
    tool = tool_;
    if (irf) irf->mixer.drawing = 0;
    if (gl_) {
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
    }
  }
  PadPass(const PadPass&) = delete;
  PadPass& operator=(const PadPass&) = delete;

  // The pad rectangle (window units) as the drawing target, in pixels of the window's texture.
  void target(float x, float y, float w, float h, float s) const {
    GLint now[4] = {0, 0, 0, 0};
    if (gl_) glGetIntegerv(GL_VIEWPORT, now);
    const int vx = int(x * s), vy = int(float(now[3]) - (y + h) * s), vw = int(w * s), vh = int(h * s);
    targetPanelPicture(float(vx), float(vy), float(vw), float(vh));
    if (gl_) glLoadIdentity();  // the modelview, which the constructor keeps
  }

 private:
  _viewguard guard_;
  int tool_;
  bool gl_;
};

// The brush outline at the pointer, drawn into the pad.
void padOutline(float px, float py) {
  _drawcall c;
  c.kind = "circle", c.x = px, c.y = py;
  if (traceDraw(c)) return;
  irf->mixer.drawing = 1;
  drawBrushCircle(px, py);
  irf->mixer.drawing = 0;
}

}  // namespace

void _wnd::drawObjects_Palette() {
  if (measuring || notRealDrawFl || !irf || buttons.size() < size_t(PAL_BUTTON_COUNT)) return;
  Crumb crumb("drawObjects_Palette");
  if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
  drawCaption();
  if (rolled && !fastwnd.isEnableIdw(id)) return;
  const _mixer& m = irf->mixer;
  const bool pick = irf->palettePickFl;

  placePaletteControls(*this);
  _button& paint = buttons[PAL_PAINT];
  _button& pickB = buttons[PAL_PICK];
  _button& clear = buttons[PAL_CLEAR];
  const _rgbaf sep = themeColour(DARKBLACK);
  auto separator = [&](const _button& b) {
    const float sx = std::trunc(b.x + b.w + 3);
    drawRazdelitelVert(sx, b.y, sx, b.y + b.h + 1, sep, 1);
  };
  for (int i : {PAL_PAINT, PAL_MIX, PAL_PICK, PAL_CLEAR}) buttons[size_t(i)].draw();
  separator(paint);
  separator(pickB);
  separator(clear);
  for (int i = PAL_BACK_FIRST; i <= PAL_BACK_LAST; i++) {
    _button& b = buttons[size_t(i)];
    b.draw();
    const uint8_t* c = kPadBackgrounds[i - PAL_BACK_FIRST];
    drawRectSimple(b.x + 1, b.y + 1, b.w - 2, b.h - 2, _rgbaf{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1}, 0, 0);
  }
  const float* r = irf->paletteRect;
  const float px = r[0], py = r[1], pw = r[2], ph = r[3];
  drawRectRamkaPhInvert(px, py, pw, ph, themeColour(GRAY), 1, 0, 0);
  if (!padReady() || pw <= 0 || ph <= 0) return;

  const float s = Scale(id);
  PadPass pass;
  pass.target(px, py, pw, ph, s);
  padRenderer();
  // The pointer in pad texture pixels.
  const float mx = mousex - x - s * px, my = mousey - y - s * py;
  const bool pointerIn = inPad();
  // A: the brush is the tool and the pointer is on the pad.
  const bool ruleA = tool == TOOL_BRUSH && pointerIn;
  if (ruleA) padOutline(mx, my);
  irf->mixer.drawing = 1;
  renderAfter();
  irf->mixer.drawing = 0;
  // B: the area-pick keys are held, or area picking is chosen in pick mode.
  if (!ruleA && (firstTwoKeysDown(kKeyAreaPick) || (m.areaPick && pick))) padOutline(mx, my);
  // C: over the pad without the pick key or pick mode the outline shows whatever the tool.
  const bool carrying = irf->trans.srcWnd != -1;
  if (firstKeyUp(kKeyPick) && !pick && (!carrying || tool == TOOL_BRUSH_RESIZE) && pointerIn &&
      maintool != TOOL_COLOR_PICKER) {
    tool = TOOL_BRUSH;
    if (!ruleA) padOutline(mx, my);
  }
}
