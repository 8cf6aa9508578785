// Push buttons, check boxes and toggle buttons: they answer from the message their window hands
// them whether they were clicked, and mark the window dirty whenever their look changes.
#include "ui/_button.h"

#include <cmath>

#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/_wacom.h"
#include "render/_draw.h"
#include "render/_drawtrace.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "ui/_glow.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

void (*uiMessageTrace)(const char*, int, int, unsigned, bool) = nullptr;

namespace {

void dirty(int owner) {
  if (wnd && owner >= 0 && owner < 80) wnd[owner].redraw = 1;
}

bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }

// A press that started inside, or a release within 10 px of the press point, is a click.
bool clickCounts(float x, float y, float w, float h, int owner) {
  return irf->startMouseInRect(x, y, w, h, owner) ||
         getgipf(mousex, mousey, mousestartx, mousestarty) <= 10.0f;
}

// Rules every control shares before its own: disabled, the two windows that answer only while
// active, hover highlight and tooltip, and the transfer drag of the customising mode. Returns
// 1 when the control goes on with the message, 0 when it answers false.
int commonRules(float x, float y, float w, float h, int owner, bool enabled, int glowKind,
                int tipKind, int controlIndex, int tipIndex, int tooltipKey, int transferTool, unsigned msg) {
  if (!enabled || !irf) return 0;
  if ((owner == 0 || owner == 18) && irf->activeWnd != owner) return 0;
  const bool inside = irf->mouseInRect(x, y, w, h, owner);
  if (inside && wnd) {
    const float s = Scale(owner);
    const float gy = glowKind == 4 ? y - 1 : y, gh = glowKind == 4 ? h + 2 : h;
    glow.setRect(wnd[owner].x + s * (x + float(irf->offsetX)), wnd[owner].y + s * (gy + float(irf->offsetY)),
                 s * w, s * gh, glowKind, owner);
    if (tooltips.seekCurrentTip(owner, tipKind, tipIndex, tooltipKey)) return 0;
  }
  // While customising, a transferable control of another window is carried into the panel, never
  // clicked; the panel's own copies are edited by the panel. Menus and question boxes stay live:
  // they are how the user gets out.
  const bool popupOwner = wnd && owner >= 0 && owner < WND_COUNT && wnd[owner].popup;
  if (irf->customFillWnd > 0 && controlIndex >= 0 && !popupOwner) {
    if (owner == irf->customFillWnd) return 0;
    if (msg == MSG_LBUTTON_DOWN && inside && transferTool > 0) {
      const float s = Scale(owner);
      irf->pressedFl = true;
      tool = transferTool;
      irf->trans.srcIndex = controlIndex;
      irf->trans.pressKind = int32_t(w);
      irf->trans.pressIndex = int32_t(h);
      irf->trans.srcWnd = owner;
      irf->trans.grabX = int32_t(mousex - wnd[owner].x - s * x);
      irf->trans.grabY = int32_t(mousey - wnd[owner].y - s * y);
    }
    if (transferTool > 0) return 0;
  }
  return 1;
}

void trace(const char* who, int owner, int index, unsigned msg, bool clicked) {
  if (uiMessageTrace) uiMessageTrace(who, owner, index, msg, clicked);
}

}  // namespace

// ---- Push button ----

_button::_button()
    : iconColor(themeColour(BLACK)),
      toggledColor(themeColour(RED)),
      frameColor(themeColour(LIGHTBLACK)),
      initFrameColor(themeColour(LIGHTBLACK)),
      captionColor(themeColour(BLACK)) {}

bool _button::getMessage(unsigned msg) {
  if (!commonRules(x, y, w, h, owner, enabled, 2, 1, controlIndex, controlIndex >= 0 ? controlIndex : tipIndex,
                   tooltipKey, 50, msg))
    return false;
  prevHover = hover;
  if (hover) {
    hover = false;
    dirty(owner);
  }
  const bool inside = irf->mouseInRect(x, y, w, h, owner);
  if (inside) {
    switch (msg) {
      case MSG_LBUTTON_UP: {
        if (!toggle) pressed = false;
        dirty(owner);
        if (maintool == TOOL_INTERFACE_COLOR && owner != 15) return false;
        const bool clicked = clickCounts(x, y, w, h, owner);
        trace("button", owner, controlIndex, msg, clicked);
        return clicked;
      }
      case MSG_LBUTTON_DOWN:
        if (maintool == TOOL_INTERFACE_COLOR && owner != 15) {
          mlab.paintWnds(&frameColor);
          return false;
        }
        pressed = toggle ? !pressed : true;
        hover = prevHover = true;
        dirty(owner);
        break;
      case MSG_MOUSE_MOVE:
        hover = true;
        dirty(owner);
        break;
      default:
        break;
    }
  } else if (msg == MSG_LBUTTON_UP && !irf->mouseInRect(x, y, w, h, owner) &&
             getgipf(mousex, mousey, mousestartx, mousestarty) <= 10.0f &&
             irf->startMouseInRect(x, y, w, h, owner)) {
    // Released just beside the button it was pressed on: still a click.
    if (!toggle) pressed = false;
    dirty(owner);
    trace("button", owner, controlIndex, msg, true);
    return true;
  }
  // A held button pops up when the pointer slides off it.
  if (hover != prevHover && held() && !inside) {
    if (!toggle) pressed = false;
    dirty(owner);
  }
  return false;
}

namespace {
// A control reported to the drawing listener instead of drawn.
bool traceControl(const char* kind, const void* control, float x, float y, float w, float h, _rgbaf colour,
                  const std::wstring& caption, int icon) {
  if (!drawCallTrace) return false;
  _drawcall c;
  c.kind = kind, c.control = control;
  c.x = x, c.y = y, c.w = w, c.h = h, c.colour = colour, c.text = caption, c.icon = icon;
  return traceDraw(c);
}
}  // namespace

void _button::draw() {
  if (notRealDrawFl || !enabled) return;
  // A button with a caption reports its caption colour, one without its icon's tint.
  const bool toggledOn = toggle && pressed;
  if (traceControl("button", this, x, y, w, h,
                   toggledOn ? toggledColor : (showCaption ? captionColor : iconColor), caption,
                   (toggledOn && iconPressed != -1) ? iconPressed : icon))
    return;
  const int o = owner;
  if (!noFrame) {
    if (pressed) {
      if (o == 15 || o == 16)
        drawRectSimple(x, y, w, h, darken(frameColor, 0.6f), 0, 0);
      else
        drawRectRamkaPhInvert(x, y, w, h, darken(frameColor, 0.7f), irf->frameParams[0],
                              irf->frameParams[1], 0.8f);
    } else if ((!frameOnlyHover || hover) && !noFrameUnpressed) {
      drawRectRamkaPh(x, y, w, h, frameColor, irf->frameParams[0], irf->frameParams[1], 0.8f);
    }
  }
  if (showCaption) {
    const _rgbaf c = (toggle && pressed) ? toggledColor : captionColor;
    const float tx = centredCaption ? x + w / 2 - getTextLengthW(caption) / 2 - 1 : x + 3;
    drawText(tx, y + h / 2 + irf->uiFontSize / 3, 1, c, caption);
  }
  const bool toggled = toggle && pressed;
  const int ic = toggled ? (iconPressed == -1 ? icon : iconPressed) : icon;
  const _rgbaf tint = toggled ? toggledColor : iconColor;
  const unsigned tex = (ic >= 0 && size_t(ic) < irf->iconTextures.size()) ? irf->iconTextures[size_t(ic)] : 0;
  if (largeIcon) {
    if (shadedIcon)
      shirf.drawOnebpptex(x, y + 1, w - 1, h - 1, tex, tint, Scale(o));
    else
      drawRectTexturedGlint(x - 0.25f * w, y - 0.25f * w + 1, 1.5f * w, 1.5f * w, tint, tex);
  } else if (smallIcon) {
    drawRectTexturedGlint(x + 0.125f * w, y + 0.125f * w, 0.75f * w, 0.75f * w, tint, tex);
  } else if (shadedIcon) {
    drawRectTexturedGlint(x, y + 1, w - 1, h - 1, tint, tex);
  } else {
    const float in = float(iconInset);
    drawRectTextured(x + in, y + in, w - 2 * in, h - 2 * in, tint, ic);
  }
}

void _button::drawByState() {
  if (enabled) {
    draw();
    return;
  }
  if (notRealDrawFl) return;
  _rgbaf grey = themeColour(BLACK);
  grey.a = 0.25f;
  const float in = float(iconInset);
  drawRectTextured(x + in, y + in, w - 2 * in, h - 2 * in, grey, icon);
}

// ---- Check box ----

_cheack::_cheack() : textColor(themeColour(BLACK)), frameColor(themeColour(DARKWHITE)) {}

bool _cheack::getMessage(unsigned msg) {
  if (!commonRules(x, y, w, h, owner, enabled, 3, 4, controlIndex, controlIndex, shortcutKey,
                   owner == 37 ? 0 : 54, msg))
    return false;
  // The hover look follows the pointer: only a move clears and sets it again.
  if (hover && msg == MSG_MOUSE_MOVE) {
    hover = false;
    dirty(owner);
  }
  bool clicked = false;
  if (irf->mouseInRect(x, y, w, h, owner)) {
    switch (msg) {
      case MSG_LBUTTON_UP:
        dirty(owner);
        if (!toggle) pressed = false;
        clicked = clickCounts(x, y, w, h, owner);
        trace("cheack", owner, controlIndex, msg, clicked);
        break;
      case MSG_LBUTTON_DOWN:
        pressed = !pressed;
        dirty(owner);
        break;
      case MSG_MOUSE_MOVE:
        hover = true;
        dirty(owner);
        break;
      default:
        break;
    }
  }
  // A menu item (not a toggle) shows its pressed look only while held over it.
  if (!hover && !toggle) pressed = false;
  return clicked;
}

void _cheack::draw() {
  if (notRealDrawFl) return;
  if (traceControl("check", this, x, y, w, h, pressed ? themeColour(RED) : textColor, caption, icon)) return;
  if (pressed)
    drawRectRamkaPhInvert(x, y, w, h, darken(frameColor, 0.7f), irf->frameParams[0],
                          irf->frameParams[1], 0.8f);
  else if (raisedFrame)
    drawRectRamkaPh(x, y, w, h, frameColor, irf->frameParams[0], irf->frameParams[1], 0.8f);
  const _rgbaf tc = pressed ? themeColour(RED) : textColor;
  const _rgbaf tint = itemColor.r == -1 ? tc : itemColor;
  float offset = 0;
  if (icon == 107) {
    drawRectTextured(x + w - h, y + 3, h - 8, h - 6, tint, icon);
  } else if (icon != -1) {
    drawRectTextured(x, y, h, h, tint, icon);
    offset = float(textIndent) + 16;
  }
  if (!caption.empty() && caption != L" ") {
    const float tx = rightAligned ? x + 2 : x + h + offset;
    drawTextFit(tx, y + h / 2 + 4.5f, 1, tc, caption, w - (tx - x));
  }
  // A menu draws its items' shortcut labels itself, beside the item.
}

// ---- Toggle button ----

_cheackbtn::_cheackbtn()
    : onColor(themeColour(RED)),
      ringColor(themeColour(WHITE)),
      captionColor(themeColour(BLACK)),
      offColor(themeColour(LIGHTGRAY)) {}

bool _cheackbtn::getMessage(unsigned msg) {
  if (!commonRules(x, y, w, h, owner, enabled, 4, 3, controlIndex, controlIndex, tooltipKey, 55, msg))
    return false;
  if (hover && msg == MSG_MOUSE_MOVE) {
    hover = false;
    dirty(owner);
  }
  if (irf->mouseInRect(x, y, w, h, owner)) {
    if (msg == MSG_LBUTTON_DOWN) {
      state = !state;
      dirty(owner);
      // The press itself is the click: the pointer no longer counts as held.
      if (wacom) wacom->buttonDown.exchange(0);
      trace("cheackbtn", owner, controlIndex, msg, true);
      return true;
    }
    if (msg == MSG_MOUSE_MOVE) {
      hover = true;
      dirty(owner);
    }
  }
  return false;
}

void _cheackbtn::draw() {
  if (notRealDrawFl) return;
  if (traceControl("check", this, x, y, w, h, captionColor, caption, -1)) return;
  const int cw = irf->currentWindow;
  const float s = Scale(cw);
  const float r = s * std::fmax(5.0f, h / 2 - 1);
  const float cx = s * (x + 0.75f * h), cy = s * (y + h / 2);
  drawGradientCircle(cx, cy, r - 1, offColor, false, false, false);
  if (state) drawGradientCircle(cx, cy, r - 1, onColor, false, false, false);
  drawGradientCircle(cx, cy, r, ringColor, false, true, false);
  const float tx = x + h + captionGap;
  drawTextFit(tx, y + h / 2 + captionScale * captionScale * irf->uiFontSize / 2.5f, captionScale,
              captionColor, caption, w - (tx - x));
}
