// Window 8, the navigator: the whole current document in miniature with a frame around the part
// the canvas shows. A press and drag in the picture brings the pointed place to the middle of the
// canvas; two sliders zoom and turn the view, four buttons fit, mirror, show 100 % and undo the
// rotation. Window 37, the reference panel: a document (the current one or another) shown with a
// view of its own, panned and zoomed inside the panel, that colours are picked from. The
// referenced document's own view never changes: for one message the reference view stands in for
// it, so that the screen-to-document mapping and the zoom steps work on the panel's picture.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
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
#include "windows/_panellayout.h"
#include "windows/_tools.h"
#include "windows/_wnd-layers.h"
#include "windows/_wnd-navigator.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kKeyPick = 14, kKeyZoom = 35;  // shortcut entries: pick a colour, drag zoom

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

// The view the navigator's picture was last drawn for: a pan, zoom or turn of the canvas, another
// current document or a resized main window makes the picture out of date.
struct _navSeen {
  int document = -1;
  float offsetX = 0, offsetY = 0, zoom = 0, rotation = 0;
  uint8_t mirrored = 0;
  int32_t windowW = 0, windowH = 0;
  bool operator==(const _navSeen&) const = default;
};
_navSeen gNavSeen;

_navSeen navViewNow() {
  const _DOCUMENT* d = currentDoc();
  if (!d) return {};
  return {cd, d->canvas.offsetX, d->canvas.offsetY, d->canvas.zoom, d->canvas.rotation, d->viewMirrored,
          WindowWidth, WindowHeight};
}

// A layer being dragged in the layers panel: the live pictures wait for it to end.
bool layerDragRunning() {
  const _DOCUMENT* d = currentDoc();
  return tool == TOOL_MOVE_LAYER && penDown() && !(d && d->cut.active);
}

// The content below the title bar, in the window's base colour.
void contentBackground(const _wnd& w) {
  drawRectSimple(kPanelSideInset, w.captionHeight, w.width - 2 * kPanelSideInset,
                 w.height - w.captionHeight - kPanelBottomInset, w.colors[0], 0, 0);
}

// The view frame: a closed line strip, smoothed, leaving the texture's alpha as it is.
void drawViewFrame(const std::vector<_vec2d>& pts, _rgbaf colour) {
  _drawcall call;
  call.kind = "lines", call.colour = colour, call.points = pts;
  if (traceDraw(call)) return;
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glLineWidth(1);
  glMyColor4f(colour);
  glBegin(GL_LINE_STRIP);
  for (const _vec2d& p : pts) glVertex2d(p.x, p.y);
  glEnd();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_LINE_SMOOTH);
}

}  // namespace

void (*readScreenPixel)(int x, int y, uint8_t rgba[4]) = readFramebuffer;

_navPicture navigatorPicture(float w, float h, float captionHeight) {
  const float m = kLayersLeftMargin + kLayersInnerMargin;  // the panels' margins
  const float y = captionHeight + 4;
  return {m, y, w - 2 * m, h - 50 - y - kLayersBottomMargin};
}

bool navigatorOutdated() { return !(navViewNow() == gNavSeen); }

_navArea navigatorArea(float w, float h, float captionHeight) {
  const float g = kPanelSideInset + kPanelListIndent, a = captionHeight + 4;
  return {g, a, w - 2 * g, h - 53 - a - kPanelBottomInset};
}

_refArea referenceArea(float w, float h, float captionHeight) {
  const float x = kPanelSideInset + kPanelListIndent, y = captionHeight + 30;
  return {x, y, w - 2 * x, h - y - 10 - kPanelBottomInset};
}

_navThumb navigatorThumb(float areaW, float areaH, float docW, float docH) {
  const float fw = 0.05f * docW, fh = 0.05f * docH;
  const float k = areaW / areaH < fw / fh ? areaW / fw : areaH / fh;
  return {k, fw * k, fh * k};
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

void _wnd::drawObjects_Navigator() {
  if (measuring || notRealDrawFl || !irf) return;
  if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
  drawCaption();
  if (rolled && !fastwnd.isEnableIdw(id)) return;
  if (irf->navLive && !layerDragRunning()) holdDirty = 1;

  const float W = width, H = height, y0 = captionHeight, Q = kPanelBottomInset;
  const float I = kPanelSideInset + kPanelContentIndent;
  contentBackground(*this);
  const _navArea area = navigatorArea(W, H, y0);
  const float g = area.x, a = area.y, A = area.w, B = area.h;
  drawRectSimple(g, a, A, B, themeColour(LIGHTBLACK), 0, 0);

  if (polzuns.size() >= 2 && buttons.size() >= size_t(NAV_BUTTON_COUNT)) {
    const float sx = I, sw = W - 55 - sx;
    _polzun& zoom = polzuns[NAV_SLIDER_ZOOM];
    zoom.x = sx, zoom.w = sw, zoom.h = 20, zoom.y = (H - 48) + buttons[0].h / 2 - Q - 5;
    _polzun& turn = polzuns[NAV_SLIDER_ROTATION];
    turn.x = sx, turn.w = sw, turn.h = 20, turn.y = (H - 26) + buttons[1].h / 2 - Q - 5;
    zoom.draw();
    turn.draw();
    const _DOCUMENT* d = currentDoc();
    const float bx = W - 40 - I;
    const struct {
      int button;
      float x, y;
    } places[] = {{NAV_FIT, bx, H - 45 - Q}, {NAV_MIRROR, bx + 23, H - 45 - Q},
                  {NAV_100, bx, H - 24 - Q}, {NAV_RESET_ROTATION, bx + 23, H - 24 - Q}};
    for (const auto& p : places) {
      _button& b = buttons[size_t(p.button)];
      b.x = p.x, b.y = p.y, b.w = b.h = 16;
    }
    buttons[NAV_MIRROR].iconColor = d && d->viewMirrored ? themeColour(RED) : themeColour(BLACK);
    for (const auto& p : places) buttons[size_t(p.button)].draw();
  }

  _DOCUMENT* d = currentDoc();
  gNavSeen = navViewNow();
  if (!d || !(d->canvas.width > 0 && d->canvas.height > 0)) return;
  const float s = Scale(id), T = float(std::max(1, int(maxHeight)));
  const _navThumb t = navigatorThumb(A, B, float(d->canvas.width), float(d->canvas.height));
  const float x0 = W / 2 - t.w / 2, top = a + (B - t.h) / 2;
  const float f = t.k * 0.05f * s;  // texture pixels per document pixel

  _viewguard guard;
  guard.keepView(cd);
  _canvas& view = d->canvas;
  view.zoom = f, view.offsetX = 0, view.offsetY = 0, view.rotation = 0;
  d->viewMirrored = 0;
  targetPanelPicture(s * x0, T - (t.h + top) * s, t.w * s, t.h * s);
  blackwhiteFl = irf->navGrey ? 1 : 0;
  renderCanvas();
  blackwhiteFl = 0;
  guard.restoreViews();

  if (!irf->navFrameOn) return;
  targetPanelPicture(s * g, T - (a + B) * s, A * s, B * s);
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  getViewRect(&x1, &y1, &x2, &y2);
  const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  std::vector<_vec2d> frame;
  for (const auto& c : corners) {
    const _point p = calPoint(c[0], c[1]);
    frame.push_back({p.posX * f + (x0 - g) * s, p.posY * f + ((B - t.h) / 2) * s});
  }
  frame.push_back(frame[0]);
  drawViewFrame(frame, themeColour(RED));
  for (int i = 0; i < 3; i++) irf->navFrame[i] = {frame[size_t(i)].x / s, frame[size_t(i)].y / s};
  irf->navPictureOffset = {g, a};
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

void _wnd::drawObjects_Ref() {
  if (measuring || !irf) return;
  if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
  drawCaption();
  if (rolled && !fastwnd.isEnableIdw(id)) return;
  _ref& rf = irf->ref;
  if (irf->refLive && rf.document == cd && !layerDragRunning()) holdDirty = 1;

  const float W = width, H = height, y0 = captionHeight, I = kPanelSideInset + kPanelContentIndent;
  contentBackground(*this);
  // A referenced document that was closed since is forgotten here.
  if (rf.document != -1 && (!doc || rf.document < 0 || rf.document >= DOC_SLOTS || !doc[rf.document].layers))
    rf.document = -1;
  if (!cheacks.empty()) {
    _cheack& chooser = cheacks[0];
    chooser.caption = rf.document == -1 ? (loc ? std::wstring(loc[107]) : std::wstring()) : doc[rf.document].name;
    chooser.x = I, chooser.y = y0 + 5, chooser.w = W - 2 * I, chooser.h = 18;
    chooser.draw();
  }
  const _refArea area = referenceArea(W, H, y0);
  rf.x = area.x, rf.y = area.y, rf.width = area.w, rf.height = area.h;
  drawRectSimple(area.x, area.y, area.w, area.h, themeColour(BGROUND), 0, 0);
  if (rf.document == -1 || !currentDoc()) return;

  const float s = Scale(id), T = float(std::max(1, int(maxHeight)));
  _viewguard guard;
  targetPanelPicture(s * area.x, T - s * (area.y + area.h), s * area.w, s * area.h);
  guard.keepView(cd);
  doc[cd].canvas.rotation = 0;
  const bool mirrorAsView = doc[cd].viewMirrored != 0;
  cd = rf.document;
  guard.keepView(cd);
  _DOCUMENT& shown = doc[cd];
  if (irf->refMirror == 0) shown.viewMirrored = 0;
  if (irf->refMirror == 1) shown.viewMirrored = 1;
  if (irf->refMirror == 2) shown.viewMirrored = mirrorAsView ? 1 : 0;
  shown.canvas.offsetX = rf.offsetX, shown.canvas.offsetY = rf.offsetY, shown.canvas.zoom = rf.scale;
  blackwhiteFl = irf->refGrey ? 1 : 0;
  renderCanvas();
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
