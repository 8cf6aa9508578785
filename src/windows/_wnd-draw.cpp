// Window drawing: a window's content is rendered into its texture through the one framebuffer
// object only when it changed, and the texture is composited as one quad every frame, moved,
// scaled and faded by the window's animation.
#include "render/_shaders.h"  // GL with the 2.x entry points

#include <algorithm>
#include <cmath>

#include "files/_options.h"
#include "platform/_mac.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "windows/_wnd-navigator.h"
#include "windows/_wnd-up.h"

namespace {

// Shared pop-up textures stand-ins for an interface object that made none (tests, early frames).
GLuint gFallbackShared[2] = {0, 0};
// The file's own framebuffer object, created only when g_frameBuffer is zero or is no longer a
// framebuffer, and kept for later frames.
GLuint gOwnFbo = 0;
// The window whose content each shared texture holds now.
const _wnd* gSharedHolder[2] = {nullptr, nullptr};

// Width and height of the two shared textures: index 0 serves windows with sharedTex4096, index 1
// those with sharedTex1024.
const int kSharedSize[2][2] = {{4096, 4096}, {1024, 2048}};

// Allocates an RGBA8 texture with no pixel data and linear filtering. Repeat wrapping matters: the
// composite in draw reads it with negative t coordinates, which wrap round to the rows the y-down
// ortho filled. The texture binding is left at 0.
GLuint makeTexture(int w, int h) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

// Prefers the interface object's shared texture while it is still a texture, else a fallback of
// the kSharedSize size made on first need. A newly made fallback has no holder, so the next window
// using it renders again.
GLuint sharedTexture(int which) {
  if (irf && irf->sharedTex[which] != 0 && glIsTexture(irf->sharedTex[which]))
    return irf->sharedTex[which];
  if (gFallbackShared[which] == 0 || !glIsTexture(gFallbackShared[which])) {
    gFallbackShared[which] = makeTexture(kSharedSize[which][0], kSharedSize[which][1]);
    gSharedHolder[which] = nullptr;
  }
  return gFallbackShared[which];
}

// Uses g_frameBuffer while valid; otherwise generates the file's own object once, and again if it
// is lost.
GLuint framebuffer() {
  if (g_frameBuffer != 0 && glIsFramebuffer(g_frameBuffer)) return g_frameBuffer;
  if (gOwnFbo == 0 || !glIsFramebuffer(gOwnFbo)) {
    glGenFramebuffers(1, &gOwnFbo);
  }
  return gOwnFbo;
}

// A rectangle that writes its alpha too, so that the composite shows it.
void opaqueBackground(float w, float h, _rgbaf c, float gradient, int window) {
  // The rectangle is drawn in texture pixels: width 200 at scale 1.5 spans 300.
  const float s = Scale(window);
  // With blending off, the colour's alpha is written as it is instead of being mixed with the
  // cleared transparent texels.
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The gradient darkens the bottom edge: 0 leaves it as is, 1 (after clamping) gives k = 0.5, so
  // red 0.8 becomes 0.4.
  const float k = 1.0f - std::clamp(gradient, 0.0f, 1.0f) * 0.5f;
  glBegin(GL_QUADS);
  glColor4f(c.r, c.g, c.b, c.a);
  glVertex2f(0, 0);
  glVertex2f(std::trunc(w * s), 0);
  glColor4f(c.r * k, c.g * k, c.b * k, c.a);
  glVertex2f(std::trunc(w * s), std::trunc(h * s));
  glVertex2f(0, std::trunc(h * s));
  glEnd();
  // Blending is left enabled whatever it was before.
  glEnable(GL_BLEND);
}

}  // namespace

// Hands the 1024 shared texture to other code.
GLuint borrowSharedTexture1024() {
  const GLuint t = sharedTexture(1);
  gSharedHolder[1] = nullptr;  // whoever rendered into it last renders again
  return t;
}

// Gives other code the same framebuffer that window content is rendered through.
GLuint windowFramebuffer() { return framebuffer(); }


// ---- Textures ----

void _wnd::createTextureForWnd() {
  // At least 1×1, so a zero maximum still allocates.
  texture = makeTexture(std::max(1, int(maxWidth)), std::max(1, int(maxHeight)));
}

void _wnd::recalcWndTexSize() {
  // Shared textures have the fixed kSharedSize sizes, so there is nothing to grow.
  if (sharedTex4096 || sharedTex1024) return;
  // Grows in steps of 128 so small resizes reuse the texture: maxWidth 512 and width 600 give 640.
  bool grew = false;
  while (width > maxWidth) maxWidth += 128, grew = true;
  while (height > maxHeight) maxHeight += 128, grew = true;
  if (!grew) return;
  // The new texture has no content, so the window must render again.
  redraw = 1;
  // a window not shown yet gets its texture, at the new size, when it is
  if (texture == 0) return;
  // Copied because glDeleteTextures takes a pointer, and createTextureForWnd overwrites texture.
  GLuint t = texture;
  glDeleteTextures(1, &t);
  createTextureForWnd();
}

// ---- Animation ----

void _wnd::setAnim(int kind) {
  // Kinds 2 and 22 are requested by draw on every frame the window is active, so they must not
  // restart while running.
  if (animating && (kind == 2 || kind == 22)) return;
  // The start point is the pointer, so the kinds that move fly out from it.
  animStartX = mousex, animStartY = mousey;
  animating = 1;
  animKind = kind;
  animStartScale = 0;
  animProgress = 0;
  animPower = 0.1f;
  animSpeed = 0.04f;
  animStartAlpha = 0;
  animClock = 0;
  if (kind == 1 || kind == 3) animSpeed = 0.06f;
  // Kind 2 grows from the current scale and alpha.
  if (kind == 2) animStartScale = ownScale, animStartAlpha = alpha;
  if (kind == 4) animStartAlpha = alpha;
  if (kind == 22) {
    animStartAlpha = alpha;
    if (growActive) animStartScale = ownScale;
  }
  // At speed 1, t reaches 1 once animClock reaches 1.
  if (!opt.windowAnimation) animSpeed = 1.0f;
}

// Advances progress t by speed times the clock gathered since the last step, then zeroes the
// clock. Returns the frame's position, scale and alpha.
_animframe animStep(_wnd& w, bool active) {
  _animframe fr;
  if (!w.animating) {
    w.animClock = 0;
    fr.x = std::trunc(w.x), fr.y = std::trunc(w.y);
    fr.sx = fr.sy = w.ownScale;
    fr.a = w.alpha;
    return fr;
  }
  const int kind = w.animKind;
  const bool hover = kind == 2 || kind == 22;
  const float s0 = w.animStartScale, a0 = w.animStartAlpha, own = w.ownScale, e = w.animPower;
  float t = w.animProgress + w.animSpeed * w.animClock;
  // The ease d = t^power: with power 0.1, t = 0.5 gives d ≈ 0.93, so most of the change happens
  // early.
  const float d = std::pow(std::max(t, 0.0f), e);
  float f = d * own + (1 - d) * s0;
  // The hover kinds never enlarge past scale 1.
  if (hover) f = std::min(f, 1.0f);
  // Alpha rises as t²; for a positive alpha the animation ends once t ≥ 1.
  double o = double(t) * double(t) * double(w.alpha);
  if (o >= double(w.alpha)) w.animating = 0;
  if (hover) {
    o = w.alpha;
    // With fadeInactive, alpha moves from the start alpha towards 1 along t^0.3.
    if (w.fadeInactive) o = (1 - std::pow(std::max(t, 0.0f), 0.3f)) * a0 + std::pow(std::max(t, 0.0f), 0.3f);
    // While active the hover animation keeps running, so the zoom holds.
    if (active) {
      w.animating = 1;
    } else {
      // Not active any more: the animation runs backwards at twice the speed.
      t = std::min(1.0f, t) - 2 * w.animSpeed * w.animClock;
      // Back at the start: scale and alpha return to their resting values.
      if (t <= 0) {
        w.animating = 0;
        f = s0;
        o = w.alpha;
      } else {
        w.animating = 1;  // still on its way back
        // 1/e undoes the ease: with e 0.1, t = 0.9 gives u ≈ 0.35.
        const float u = std::pow(t, 1 / e);
        if (w.fadeInactive) {
          // 3.333… is 1/0.3, the inverse of the fade-in exponent.
          const float p = std::pow(t, 3.3333333333333335f);
          o = (1 - p) * a0 + p;
        }
        f = s0 * (1 - u) + u;
      }
    }
  }
  w.animProgress = t;
  // Kind 22 keeps the window's own scale unless growActive and own is at most 1.
  if (kind == 22 && !(w.growActive && own <= 1)) f = own;
  // Only kinds other than 2, 4 and 22 move, from the start point to the window by the eased k.
  if (kind != 2 && kind != 4 && kind != 22) {
    const float k = std::min(1.0f, d);
    fr.x = std::trunc(k * w.x + (1 - k) * w.animStartX);
    fr.y = std::trunc(k * w.y + (1 - k) * w.animStartY);
  } else {
    fr.x = std::trunc(w.x), fr.y = std::trunc(w.y);
  }
  fr.sx = fr.sy = f;
  // Kind 4 animates only the vertical scale.
  if (kind == 4) fr.sx = own;
  fr.a = (kind == 1 || kind == 3 || kind == 4) ? w.alpha : float(o);
  fr.running = w.animating != 0;
  w.animClock = 0;
  return fr;
}

void _wnd::makeAnim() {
  // Without an interface object the window counts as inactive and the UI scale is 1.
  const bool active = irf && irf->activeWnd == id;
  const float ui = irf ? irf->uiScale : 1.0f;
  const _animframe fr = animStep(*this, active);
  glTranslatef(fr.x, fr.y, 0);
  glScalef(fr.sx * ui, fr.sy * ui, 1);
  glColor4f(1, 1, 1, fr.a);
}

// ---- Shadow ----

void _wnd::drawWndShadow() {
  if (!popup) return;
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Divided by ownScale (at least 0.01), so a window at ownScale 0.5 gets a shadow twice as wide
  // in window units.
  const float sw = shadowWidth / std::max(ownScale, 0.01f);
  // Two quads, left and right, fading outward from shadowAlpha to clear, from y 8 down to the
  // height.
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, shadowAlpha);
  glVertex2f(0, 8);
  glColor4f(0, 0, 0, 0);
  glVertex2f(-sw, 8);
  glVertex2f(-sw, height);
  glColor4f(0, 0, 0, shadowAlpha);
  glVertex2f(0, height);

  glVertex2f(width, 8);
  glColor4f(0, 0, 0, 0);
  glVertex2f(width + sw, 8);
  glVertex2f(width + sw, height);
  glColor4f(0, 0, 0, shadowAlpha);
  glVertex2f(width, height);
  glEnd();
}

// ---- Render and composite ----

void _wnd::draw() {
  if (notRealDrawFl || !irf) return;
  // Changes made while it was closed show now.
  if (changedHidden) redraw = 1, changedHidden = 0;
  if (id == WND_NAVIGATOR && navigatorOutdated()) redraw = 1;
  // The hover zoom below sets ownScale to 1 only for this draw; the end of draw puts it back.
  const float savedOwn = ownScale;
  const int savedCurrent = irf->currentWindow;
  const bool active = irf->activeWnd == id;

  // Hover zoom: a shrunk window shows at scale 1 while the pointer is over it.
  if (active && growActive && tool != TOOL_WINDOW_ZOOM && ownScale < 1 && margin < 0) {
    setAnim(2);
    ownScale = 1;
    const float s = Scale(id);
    // Clamped so the content at scale 1 still fits the texture.
    width = std::min(width, maxWidth / s);
    height = std::min(height, maxHeight / s);
  }
  irf->currentWindow = id;
  if (needsRedraw) needsRedraw = 0, redraw = 1;

  // -1 is the window's own texture; 4096 wins if both flags are set.
  int shared = sharedTex4096 ? 0 : (sharedTex1024 ? 1 : -1);
  GLuint target = 0;
  int tw = 0, th = 0;
  if (shared >= 0) {
    target = sharedTexture(shared);
    tw = kSharedSize[shared][0], th = kSharedSize[shared][1];
    // A shared texture holds only the last window rendered into it.
    if (gSharedHolder[shared] != this) redraw = 1;
  } else {
    // A missing or lost texture is made again, and its content must be rendered.
    if (texture == 0 || !glIsTexture(texture)) {
      createTextureForWnd();
      redraw = 1;
    }
    target = texture;
    tw = std::max(1, int(maxWidth)), th = std::max(1, int(maxHeight));
  }

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);

  // Render pass: saves the framebuffer binding, clear colour, viewport and shader matrices,
  // renders into target, then restores them all.
  if (redraw) {
    GLint previousFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    const glm::mat4 proj = shirf.projection, view = shirf.view, model = shirf.model;

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer());
    // Attached on every pass because one framebuffer serves all windows.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, tw, th);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Y points down with the origin at the top left, as in window coordinates.
    glOrtho(0, tw, th, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    shirf.prepareOrtho(0, 0, tw, th);
    shirf.resetMatrix();

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Cleared to transparent, so texels the window does not cover composite as nothing.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    glDisable(GL_TEXTURE_2D);

    if (id == WND_UP) setWndupWidth();
    getWidthHeight();
    const float bodyH = rolled ? captionHeight : height;
    // The background is drawn unless the window is rolled up and is a pop-up or has no caption.
    if (!rolled || (!popup && !noCaption)) {
      if (shirf.enabled)
        shirf.drawRectFilletShapka(width, bodyH, colors[0]);
      else
        opaqueBackground(width, bodyH, colors[0], bgGradient, id);
    }
    if (fastwnd.isEnableIdw(id) && (isCustomWnd(id) || id == 4)) {
      // Popped up by a hold key: the controls show without their panel.
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glEnable(GL_BLEND);
    // Controls blend normally over the background.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawObjects();
    shirf.cheackGradChanged(id);
    if (shirf.enabled && !popup) shirf.drawRectFilletShapkaFrame(width, bodyH, colors[0]);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    shirf.projection = proj, shirf.view = view, shirf.model = model;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Records the holder, so the next frame composites without rendering if no other window used
    // the texture.
    if (shared >= 0) gSharedHolder[shared] = this;
  }

  // holdDirty keeps redraw set for one more frame; otherwise it is cleared, except that window 22
  // renders on every frame while active.
  if (holdDirty)
    holdDirty = 0;
  else
    redraw = (id == 22 && active) ? 1 : 0;

  // Composite.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, target);
  // MODULATE multiplies texels by the current colour, so its alpha fades the whole window.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  float A = alpha;
  if (fadeInactive && active && alpha < 1 && tool != TOOL_WINDOW_ZOOM) {
    setAnim(22);
    A = 1;
  }
  float keptX = x, keptY = y;
  const bool dockedBar = id == WND_UP && toolbarDockStep(*this, mousex, mousey, keptX, keptY);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  const float s = Scale(id);
  if (animating) {
    makeAnim();
  } else {
    // Zeroed so a later animation starts without a backlog of time.
    animClock = 0;
    glTranslatef(std::trunc(x), std::trunc(y), 0);
    glScalef(s, s, 1);
    glColor4f(1, 1, 1, A);
  }
  // The docked place is only where the bar shows; dragging goes on from where it was.
  if (dockedBar) x = keptX, y = keptY;
  // The part of the texture the content fills: width 200 at scale 1.5 in a 4096 texture gives
  // 300/4096.
  const float sx = s * width / float(tw), ty = s * height / float(th);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(sx, 0);
  glVertex2f(width, 0);
  // Negative t wraps under repeat to the top rows, undoing the y-down ortho of the render pass.
  glTexCoord2f(sx, -ty);
  glVertex2f(width, height);
  glTexCoord2f(0, -ty);
  glVertex2f(0, height);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  // Shadow only for windows that are not rolled up, have a negative margin and are not docked.
  if (!rolled && margin < 0 && !dockedBar) drawWndShadow();
  if (!shirf.enabled) {
    // Without the interface shaders the frame is drawn on the screen.
    const float H = rolled ? captionHeight : height;
    _rgbaf fc = frameColor;
    if (id == 11 && irf->shadeFl) fc = themeColour(SELECTION);
    if (isCustomWnd(id) && irf->customFillWnd == id) fc = themeColour(SELECTION);
    glLineWidth(frameWidth);
    // The frame is drawn at 70% of the window's alpha.
    glColor4f(fc.r, fc.g, fc.b, alpha * 0.7f);
    glBegin(GL_LINE_LOOP);
    // Outline with its top corners cut by 4 units.
    glVertex2f(0, H);
    glVertex2f(0, 4);
    glVertex2f(4, 0);
    glVertex2f(width - 4, 0);
    glVertex2f(width, 4);
    glVertex2f(width, H);
    glEnd();
    glColor4f(1, 1, 1, 1);
  }
  glPopMatrix();
  glDisable(GL_BLEND);
  ownScale = savedOwn;
  irf->currentWindow = savedCurrent;
  // The layers window completes its pending requests after it has drawn.
  if (id == WND_LAYERS) completeLayerRequests();
}
