// Window 8, the navigator: the whole current document in miniature with a frame around the part
// the canvas shows. A press and drag in the picture brings the pointed place to the middle of the
// canvas; two sliders zoom and turn the view, four buttons fit, mirror, show 100 % and undo the
// rotation. Window 37, the reference panel: a document (the current one or another) shown with a
// view of its own, panned and zoomed inside the panel, that colours are picked from. The
// referenced document's own view never changes: for one message the reference view stands in for
// it, so that the screen-to-document mapping and the zoom steps work on the panel's picture.
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "render/_glwindow.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"
#include "windows/_wnd-layers.h"
#include "windows/_wnd-navigator.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kKeyPick = 14, kKeyZoom = 35;  // shortcut entries: pick a colour, drag zoom

_DOCUMENT* currentDoc() { return (doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].layers) ? &doc[cd] : nullptr; }

bool entryHeld(int e) { return keyb && keyb->defkeyPressed(e); }
bool penDown() { return wacom && wacom->buttonDown.load() != 0; }
bool carrying() { return irf && irf->trans.srcWnd != -1; }  // a control dragged into a user panel

void readFramebuffer(int x, int y, uint8_t rgba[4]) {
  if (!haveCurrentGLContext()) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

void setPointer(float x, float y) {
  std::atomic_ref<float>(mousex).store(x);
  std::atomic_ref<float>(mousey).store(y);
}

// The navigator drag: acts while the button is held in the picture, once per redraw of the
// picture unless it is live.
void navigatorDrag(_wnd& w, _DOCUMENT& d) {
  if (!penDown() || !irf->navFrameOn || carrying()) return;
  const _navPicture r = navigatorPicture(w.width, w.height, w.captionHeight);
  if (!irf->mouseInRect(r.x, r.y, r.w, r.h, WND_NAVIGATOR)) return;
  if (w.redraw && !irf->navLive) return;
  float left = 0, right = 0;
  getViewRect(&left, nullptr, &right, nullptr);
  const float s = Scale(WND_NAVIGATOR);
  const _vec2d p{(mousex - w.x) / s - irf->navPictureOffset.x, (mousey - w.y) / s - irf->navPictureOffset.y};
  const _vec2d shift = navigatorDragShift(irf->navFrame, p, right - left, d.canvas.rotation, d.viewMirrored != 0);
  d.canvas.offsetX = float(d.canvas.offsetX + shift.x);
  d.canvas.offsetY = float(d.canvas.offsetY + shift.y);
  d.needRedraw.exchange(1);
  w.redraw = 1;
}

// For one message the referenced document shows the panel's view: the current document's view
// is kept and unturned, `cd` names the referenced document and its own view is kept; at the end
// the panel's view is taken back into `_ref` and everything else is restored.
class RefViewSwap {
 public:
  explicit RefViewSwap(_ref& r) : ref_(r), savedCd_(cd) {
    _canvas& cur = doc[cd].canvas;
    keep(cur, curView_);
    cur.rotation = 0;
    cd = r.document;
    _canvas& c = doc[cd].canvas;
    keep(c, refView_);
    c.zoom = r.scale, c.offsetX = r.offsetX, c.offsetY = r.offsetY;
  }
  ~RefViewSwap() {
    _canvas& c = doc[cd].canvas;
    ref_.offsetX = c.offsetX, ref_.offsetY = c.offsetY, ref_.scale = c.zoom;
    restore(c, refView_);
    cd = savedCd_;
    restore(doc[cd].canvas, curView_);
  }
  RefViewSwap(const RefViewSwap&) = delete;
  RefViewSwap& operator=(const RefViewSwap&) = delete;

 private:
  static void keep(const _canvas& c, float v[4]) { v[0] = c.offsetX, v[1] = c.offsetY, v[2] = c.zoom, v[3] = c.rotation; }
  static void restore(_canvas& c, const float v[4]) { c.offsetX = v[0], c.offsetY = v[1], c.zoom = v[2], c.rotation = v[3]; }
  _ref& ref_;
  int savedCd_;
  float curView_[4] = {}, refView_[4] = {};
};

}  // namespace

void (*readScreenPixel)(int x, int y, uint8_t rgba[4]) = readFramebuffer;

_navPicture navigatorPicture(float w, float h, float captionHeight) {
  const float m = kLayersLeftMargin + kLayersInnerMargin;  // the panels' margins
  const float y = captionHeight + 4;
  return {m, y, w - 2 * m, h - 50 - y - kLayersBottomMargin};
}

_vec2d navigatorDragShift(const _vec2d frame[3], _vec2d p, double freeWidth, double rotation, bool mirrored) {
  const _vec2d u{(frame[0].x + frame[2].x) / 2, (frame[0].y + frame[2].y) / 2};
  const double o = std::hypot(frame[1].x - frame[0].x, frame[1].y - frame[0].y);
  if (!(o > 0)) return {0, 0};
  const double r = freeWidth / o;  // screen pixels per picture pixel
  const double E = std::hypot(p.x - u.x, p.y - u.y);
  const double turn = rotation * kPi / 180;
  const double a = getAlfa(float(u.x), float(u.y), float(p.x), float(p.y)) + (mirrored ? -turn : turn);
  const double m = mirrored ? -1 : 1;
  return {-m * r * E * std::cos(a), -r * E * std::sin(a)};
}

void screenPixelUnder(float px, float py, int w, int h, int& fx, int& fy) {
  fx = std::clamp(int(px) - 2, 0, std::max(0, w - 1));
  fy = std::clamp(h - 2 - int(py), 0, std::max(0, h - 1));
}

void _ref::fitCanvas() {
  if (!doc || document < 0 || document >= DOC_SLOTS) return;
  const _canvas& c = doc[document].canvas;
  const double dw = c.width, dh = c.height;
  if (!(dw > 0 && dh > 0)) return;
  const double s = Scale(WND_REF), W = double(width) * s, H = double(height) * s;
  const double k = dw / dh < W / H ? H / dh : W / dw;
  scale = float(k);
  offsetX = float(W / 2 - k * dw / 2);
  offsetY = float(H / 2 - k * dh / 2);
}

// ---- Window 8 ----

void _wnd::createObj_Navigator() {
  caption = loc ? std::wstring(loc[193]) : std::wstring();
  width = height = kNavigatorSize;
  x = float(WindowWidth) - kNavigatorSize - kNavigatorEdgeGap, y = 80;
  minWidth = 170, minHeight = 160;
  redraw = 1;
  createStandart(NAV_BUTTON_COUNT);
  const struct {
    int button, tooltip, icon;
  } looks[] = {{NAV_FIT, 0, 101}, {NAV_MIRROR, 8, 29}, {NAV_100, 62, 90}, {NAV_RESET_ROTATION, 65, 91}};
  for (const auto& k : looks) {
    _button& b = buttons[size_t(k.button)];
    b.tooltipKey = k.tooltip;
    b.icon = k.icon;
    b.toggle = false;
  }
  polzuns.assign(2, _polzun());
  const struct {
    int text, type;
    float power;
  } sliders[] = {{194, 128, 4}, {195, 127, 1}};
  for (int i = 0; i < 2; i++) {
    _polzun& p = polzuns[size_t(i)];
    p.window = WND_NAVIGATOR;
    p.typeId = sliders[i].type;
    p.power = sliders[i].power;
    p.label = loc ? std::wstring(loc[sliders[i].text]) : std::wstring();
    p.noRangeHandle = 1;
  }
}

void _wnd::getMessage_Navigator(unsigned msg) {
  getMessageStandart(msg);
  _DOCUMENT* d = currentDoc();
  if (!d || !irf || buttons.size() < size_t(NAV_BUTTON_COUNT) || polzuns.size() < 2) return;
  navigatorDrag(*this, *d);
  for (_polzun& p : polzuns) p.getMessage(msg);
  _canvas& view = d->canvas;
  if (buttons[NAV_FIT].getMessage(msg)) d->centerCanvas();
  if (buttons[NAV_MIRROR].getMessage(msg)) view.reverseCanvas();
  if (buttons[NAV_100].getMessage(msg)) view.centerCanvas100();
  if (buttons[NAV_RESET_ROTATION].getMessage(msg)) view.rotateCanvasAlf(0, float(view.rotation * kPi / 180));
}

// ---- Window 37 ----

void _wnd::createObj_Ref() {
  caption = loc ? std::wstring(loc[79]) : std::wstring();
  x = 790, y = 350, width = 200, height = 300;
  minWidth = 160, minHeight = 180;
  redraw = 1;
  createStandart(3);
  cheacks.assign(1, _cheack());
  _cheack& chooser = cheacks[0];
  chooser.owner = WND_REF;
  chooser.toggle = false;
  chooser.raisedFrame = true;
  chooser.caption = loc ? std::wstring(loc[228]) : std::wstring();
  // pending: the open-documents list (window 38) it opens; greyed until then
  chooser.enabled = false;
}

void _wnd::getMessage_Ref(unsigned msg) {
  getMessageStandart(msg);
  _DOCUMENT* cur = currentDoc();
  if (!cur || !irf) return;
  // pending: check item 0 opens the open-documents list (window 38) below it, not while the
  // composite is being rebuilt
  _ref& rf = irf->ref;
  if (rf.document < 0 || rf.document >= DOC_SLOTS || !doc[rf.document].layers || carrying()) return;
  if (!irf->mouseInRect(rf.x, rf.y, rf.width, rf.height, WND_REF)) return;
  irf->pointerOverRef = true;
  const bool drag = msg == MSG_MOUSE_MOVE && penDown();
  const bool picking = entryHeld(kKeyPick) || (maintool == TOOL_COLOR_PICKER && !entryHeld(kKeyZoom));
  if (picking) {
    if (msg != MSG_LBUTTON_DOWN && !drag) return;
    int dw = 0, dh = 0, fx = 0, fy = 0;
    if (!currentDrawableSize(dw, dh)) dw = int(WindowWidth), dh = int(WindowHeight);
    screenPixelUnder(mousex, mousey, dw, dh, fx, fy);
    uint8_t px[4] = {0, 0, 0, 255};
    readScreenPixel(fx, fy, px);
    if (cur->isColorModeLAB()) mlab.RGB2LAB_table(px);
    colorDop(px);
    return;
  }
  if (!drag) return;
  RefViewSwap swap(rf);
  _canvas& view = doc[cd].canvas;
  if (entryHeld(kKeyZoom) || maintool == TOOL_ZOOM) {
    const float dx = mousex - mouseoldx, keepStep = view.zoomStep;
    const float px = mousex, py = mousey, s = Scale(WND_REF);
    view.zoomStep = std::fabs(dx) / 100 + 1;
    setPointer(mousestartx - x + 10 * s, mousestarty - y + 40 * s);  // where the drag began, in the panel
    if (dx > 0)
      view.canvasZoomIn(false);
    else
      view.canvasZoomOut(false);
    view.zoomStep = keepStep;
    setPointer(px, py);
  } else {
    view.offsetX += mousex - mouseoldx;
    view.offsetY += mousey - mouseoldy;
  }
  redraw = 1;
}
