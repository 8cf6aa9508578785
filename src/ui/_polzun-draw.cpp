// The slider under the pointer (press, value drag with Shift and Ctrl, range handle, click on the
// value) and its layout and drawing.
#include <algorithm>
#include <cmath>
#include <memory>

#include "brush/_brush.h"
#include "brush/_globtemp.h"
#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "render/_drawtrace.h"
#include "ui/_INTERFACE.h"
#include "ui/_glow.h"
#include "ui/_polzun.h"
#include "windows/_collib.h"
#include "windows/_commands.h"
#include "windows/_wnd.h"

namespace {

// True only while a tablet/pointer object exists and bit 0 of its buttonDown is set; the drag code
// uses it as "the left button is still down".
bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }
bool keyHeld(int k) { return keyb && keyb->keyDown(k); }

// Slider type ids 166..171 and 226..228; getMessage gives these no hover glow.
bool isColourSlider(int t) { return (t >= 166 && t <= 171) || (t >= 226 && t <= 228); }

// Windows whose sliders keep their compact one-line form.
bool keepsCompactForm(int window) {
  // For any other window, draw zeroes compactHeight unless flatTrack is set, so `h <
  // compactHeight` is never true and the slider never takes the compact form.
  return window == WND_BRUSH || window == WND_CUSTOM1 || window == WND_CUSTOM2 || window == WND_CUSTOM3 ||
         window == WND_COLOR_RANGE || window == WND_LIQUIFY;
}

// The unique_ptr frees the buffer returned by floatToChar with delete[]; a null result gives an
// empty string.
std::wstring numberText(float v, bool integer) {
  std::unique_ptr<wchar_t[]> s(floatToChar(v, integer));
  return s ? std::wstring(s.get()) : std::wstring();
}

}  // namespace

// Button side in window units. For w=400, h=30 it is 0.8·30=24; for w=150, h=30 it is min(20,
// 24)=20; for w=60 it is min(10, 24)=10, which is then raised to the 12 minimum.
float _polzun::buttonSize(float w, float h) {
  float B = w >= 320 ? 0.8f * h : std::min(20 * std::clamp(w / 150, 0.5f, 1.5f), 0.8f * h);
  return std::clamp(B, 12.0f, 28.0f);
}

// Maps a pointer x in screen pixels to a new value. For a one-sided slider, t is the pointer's
// fraction of trackLength and the value is limit·t^power. With limit 1 and power 2, the track
// middle gives 0.25.
float _polzun::dragValue(float px, bool cmdSnap) const {
  const float s = Scale(window);
  const float wx = (wnd && window >= 0 && window < 80) ? wnd[window].x : 0;
  const float limit = prop.limit;
  float m;
  if (!symmetric) {
    const float x0 = wx + s * trackX;
    // A pointer left of the track gives a tiny positive t instead of a negative one. A pointer
    // past the end gives t>1, which the final min caps.
    const float t = px < x0 ? 1e-6f : (px - x0) / s / trackLength;
    m = limit * std::pow(t, power);
    // Cmd snapping applies only without an offset. It rounds to hundredths when limit ≤ 1,
    // otherwise to whole numbers.
    if (cmdSnap && valueOffset == 0) m = limit <= 1 ? float(myround(m * 100)) / 100 : float(myround(m));
  } else {
    // The two handles follow the pointer itself, without the Shift slow-down.
    const float mid = wx + s * (trackX + trackLength / 2);
    // d is the distance from the track middle as a fraction of half the track. The moved handle
    // goes q = 0.5·limit·d^power away from 0.5, and only on its own side. A pointer on the wrong
    // side of the middle pins it at 0.5.
    const float d = std::fabs(mousex - mid) / s / (trackLength / 2);
    const float q = 0.5f * limit * std::pow(d, power);
    if (gtemp.upperHandle)
      m = std::max(0.5f, mousex < mid ? 0.5f : 0.5f + q);
    else
      m = std::max(0.0f, mousex > mid ? 0.5f : 0.5f - q);
  }
  // No result exceeds prop.limit.
  return std::min(limit, m);
}

// The steps below run in a fixed order, and several of them return early. A hover tip, the
// slider-disable mode, carrying, opening value entry and onEndMove each stop processing. Window
// ids outside 0..79 are ignored.
void _polzun::getMessage(unsigned msg) {
  if (!enabled || !irf || !wnd || window < 0 || window >= 80) return;
  // pending: type 23 is ignored while the brush's option for it is off, once the brush names it
  _wnd& W = wnd[window];
  const float s = Scale(window);
  const bool over = irf->mouseInRect(x, y, w, h, window);
  const int type = typeId;

  // Hover.
  if (over) {
    tooltips.getPolzunDefkeyname(window, type);
    // While a tooltip claims the hover, the message goes no further.
    if (tooltips.seekCurrentTip(window, 2, controlIndex, TIP_SLIDER)) return;
    if (msg == MSG_RBUTTON_DOWN && propertiesMenu) {
      // pending: the slider properties pop-up (window 46) with its hot keys and speed
    }
    // The glow rectangle is in screen pixels: the window origin plus s times the slider's window
    // units, widened left by glowLeft.
    if (!isColourSlider(type))
      glow.setRect(W.x + s * (x - float(glowLeft)), W.y + s * y, s * (w + float(glowLeft)),
                   s * (h + float(glowExtraHeight) + 2), 1, window);
  }

  // The slider-disable mode switches dynamics controls on and off.
  if (hasToggleButton && msg == MSG_LBUTTON_UP && over && tool == TOOL_SLIDER_DISABLE) {
    buttons[1].pressed = false;
    W.redraw = 1;
    return;
  }
  // Under slider-disable, a press on button [1] toggles the brush control given by getCtrlNum.
  // Control 0 also regenerates genVors when vorsOn is set. The brush's aftcor is recalculated in
  // every case.
  if (hasControllerButton && msg == MSG_LBUTTON_DOWN && tool == TOOL_SLIDER_DISABLE && brush &&
      irf->mouseInRect(buttons[1].x, buttons[1].y, buttons[1].w, buttons[1].h, window)) {
    const int c = getCtrlNum();
    brush->controls[c].off = !brush->controls[c].off;
    if (c == 0 && brush->vorsOn) brush->genVors();
    brush->calculateAftcor();
    // pending: the brush preview (makeBrushPreview)
    W.redraw = 1;
    return;
  }
  if (tool == TOOL_SLIDER_DISABLE) return;

  // Customising: the slider is carried into the custom window being filled.
  if (msg == MSG_LBUTTON_DOWN && over && irf->customFillWnd > 0) {
    irf->pressedFl = true;
    tool = TOOL_CARRY_SLIDER;
    irf->trans.srcIndex = controlIndex;
    // The carried slider's size travels in pressKind/pressIndex. grabX/grabY keep the pointer's
    // offset from the slider's screen corner.
    irf->trans.pressKind = int32_t(w), irf->trans.pressIndex = int32_t(h);
    irf->trans.grabX = int32_t(mousex - (W.x + s * x));
    irf->trans.grabY = int32_t(mousey - (W.y + s * y));
    irf->trans.srcWnd = window;
    return;
  }

  if (hasControllerButton && !irf->pressedFl) {
    // pending: a click on button [1] opens the slider controller pop-up (window 2)
  }

  // Click on the value: the window's entry box opens over it.
  if (numericEntry && !irf->pressedFl &&
      irf->mouseInRect(float(valueRect[0]), float(valueRect[1]), float(valueRect[2] - valueRect[0]),
                       float(valueRect[3] - valueRect[1]), window)) {
    // "Still" means the pointer ended within 5 px of where the press started.
    const bool still = std::hypot(mousex - mousestartx, mousey - mousestarty) < 5;
    // entryOnDoubleClick is set by draw (compact and not wide). Such sliders open entry on a
    // double click; the others open it on a release without movement.
    if ((msg == MSG_LBUTTON_DBLCLK && entryOnDoubleClick) ||
        (msg == MSG_LBUTTON_UP && !entryOnDoubleClick && still)) {
      W.editpolz.window = window;
      W.editpolz.start(type);
      return;
    }
  }

  // End of a drag.
  if (msg == MSG_LBUTTON_UP && tool == TOOL_SLIDER_DRAG && irf->toolArg == type) {
    if (onEndMove()) return;
  }
  // Once the button is no longer down, any slider drag owned by this type, or by none, is dropped.
  // The next press can then start fresh.
  if ((tool == TOOL_SLIDER_DRAG || tool == TOOL_SLIDER_RANGE_DRAG) && (irf->toolArg == -1 || irf->toolArg == type) && !held()) {
    irf->pressedFl = false;
    irf->toolArg = -1;
  }

  // The range handle is taken by hovering over it.
  if (msg == MSG_MOUSE_MOVE && !irf->pressedFl && !noRangeHandle) {
    // After capture the zone widens from 9 to 24 units. The range handle therefore stays taken
    // while the pointer wobbles near it.
    const bool inZone = tool == TOOL_SLIDER_RANGE_DRAG ? irf->mouseInRect(handleX - 11, trackY - 5, 24, trackH + 5, window)
                                  : irf->mouseInRect(handleX - 5, trackY - 5, 9, trackH + 5, window);
    if (inZone) {
      tool = TOOL_SLIDER_RANGE_DRAG;
      irf->cursorSetFl = true;
      setMyCursor(unsigned(irf->cursors[5]));
      irf->pressedFl = true;
      irf->toolArg = type;
    }
    // A plain move without the button ends here, so it never reaches the press or drag steps.
    if (!held()) return;
  }

  // Press: from the range handle to the end of the track, or a symmetric slider's left half.
  if ((msg == MSG_LBUTTON_DOWN || (msg == MSG_MOUSE_MOVE && held())) && !irf->pressedFl) {
    const bool leftHalf = symmetric && irf->mouseInRect(trackX, trackY - 3, trackW / 2, trackH + 6, window);
    // The press zone runs from the range handle to the track's right end, so a press left of the
    // handle does nothing.
    const bool zone = irf->mouseInRect(handleX, trackY - 3, trackW - (handleX - trackX), trackH + 6, window);
    if (leftHalf || zone) {
      if (maintool == TOOL_INTERFACE_COLOR) {
        mlab.paintWnds(&fillColour);
        W.redraw = 1;
      } else {
        tool = TOOL_SLIDER_DRAG;
        irf->toolArg = type;
        irf->pressedFl = true;
        irf->shiftAnchorFl = keyHeld(KEY_SHIFT);
        // With Shift, the anchor moves to the knob's screen x. The one-fifth slow-down of the drag
        // then starts from the knob rather than from the press point.
        if (irf->shiftAnchorFl) mousestartx = W.x + s * (trackX + trackLength * knobPos);
        // 0 means the left half was pressed and the lower handle moves; otherwise the upper one
        // moves.
        gtemp.upperHandle = leftHalf ? 0 : 1;
        if (type == 130) irf->savedLayerOpacities.clear();
        if (type == 159) {
          // For type 159, the current uiScale is frozen and the drag is flagged for as long as it
          // lasts.
          irf->frozenUiScale = irf->uiScale;
          irf->sliderDragFl = 1;
          irf->activeSliderType = 159;
        }
      }
    }
  }

  // Value drag.
  if (tool == TOOL_SLIDER_DRAG && held() && irf->toolArg == type && trackLength > 0) {
    irf->pressedFl = true;
    // Shift moves the value point one fifth as far as the pointer. From an anchor of 100 and a
    // pointer at 150, px is 110.
    const float px = keyHeld(KEY_SHIFT) ? mousestartx + (mousex - mousestartx) / 5 : mousex;
    const float m = dragValue(px, keyHeld(KEY_CMD) && !symmetric);
    // The new value is compared with the field it would replace: min for a symmetric slider's
    // lower handle, max otherwise.
    const float current = symmetric && !gtemp.upperHandle ? prop.min : prop.max;
    if (m != current) {
      // An exact zero is stored as 1e-6.
      setParam(m == 0 ? 1e-6f : m);
      calculateParam();
    }
    irf->toolArg = type;
    W.redraw = 1;
  }

  // Range-handle drag: the lower value follows the pointer along the knob's part of the track.
  if (tool == TOOL_SLIDER_RANGE_DRAG && irf->toolArg == type && held()) {
    // The knob's part of the track, in window units. The lower value is prop.max times the
    // pointer's fraction of that part. With max 0.8, span 100 and the pointer 50 units in, lower
    // is 0.4, kept within 0..max.
    const float span = trackLength * knobPos;
    if (span > 0) {
      const float x0 = W.x + s * trackX;
      const float lower = std::clamp(prop.max * ((mousex - x0) / s) / span, 0.0f, prop.max);
      setParamMin(lower);
      calculateParam();
    }
    W.redraw = 1;
  }

  if (maintool == TOOL_INTERFACE_COLOR && held() && over) {
    mlab.paintWnds(&colour);
    W.redraw = 1;
  }
}

// Layout always runs before painting: buttons, track, knob, handle and value rectangle. getMessage
// hit-tests with these fields, so they are refreshed even on measuring or not-real passes, which
// return just before painting. Trace mode records the call and draws nothing.
void _polzun::draw() {
  if (!enabled || !irf) return;
  if (drawCallTrace && !notRealDrawFl) {
    _drawcall c;
    c.kind = "slider", c.control = this;
    c.x = x, c.y = y, c.w = w, c.h = h, c.colour = colour, c.text = label;
    traceDraw(c);
    return;
  }
  const bool inWindow = wnd && window >= 0 && window < 80;
  const float size = irf->uiFontSize;

  if (highlight && !notRealDrawFl)
    drawRectSimple(x - float(glowLeft), y, w + float(glowLeft), h + 4 + float(glowExtraHeight),
                   _rgbaf{colour.r, colour.g, colour.b, 0.09f}, 0, 0);

  // Buttons at the left, then the content.
  const float B = buttonSize(w, h);
  // Each optional left button starts a fifth of a button past the previous one, and cursor moves
  // to its right edge.
  float cursor = x;
  if (hasToggleButton) {
    _button& b = buttons[0];
    b.x = cursor + B / 5, b.y = y + h / 2 - B / 2, b.w = b.h = B;
    cursor = b.x + B;
  }
  if (hasControllerButton) {
    _button& b = buttons[1];
    b.x = cursor + B / 5, b.y = y + h / 2 - B / 2, b.w = b.h = B;
    cursor = b.x + B;
    // pending: the control's own icon and colour once the brush stores the controller icon
  }
  const float s0 = cursor + B / 5 + 2;
  const float P = 0.6f * h;
  // e is the content's right end, P/3 inside the slider. A right button of side 0.6·h takes P more
  // from it.
  float e = x + w - P / 3;
  if (hasRightButton) {
    _button& b = buttons[2];
    b.x = x + w - P / 3 - P, b.y = y + h / 2 - P / 2, b.w = b.h = P;
    e -= P;
  }

  // Track.
  const float U = e - s0;
  // A wide slider puts its label in a column left of the track. The track then ends 30 units (with
  // text) or 5 units short of e.
  const bool wide = U > float(wideThreshold);
  float column = 50;
  const float F = std::min(10.0f, w / 60) * size;
  if (F > 10) column = 1.5f * F;
  float start = s0, length = e - s0;
  if (wide) {
    // A threshold of -1 starts the track 20 units past x. Otherwise it starts one column past s0,
    // but never beyond x+120.
    start = wideThreshold == -1 ? x + 20 : std::min(s0 + column, x + 120);
    length = e - (showText ? 30 : 5) - start;
  }
  calculateParam();
  trackLength = length;
  // A change of track length marks the window for a redraw.
  if (length != lastTrackLength && inWindow) wnd[window].redraw = 1;
  lastTrackLength = length;

  if (!keepsCompactForm(window) && !flatTrack) compactHeight = 0;
  const bool compact = h < float(compactHeight);
  float ty, th;
  if (wide) {
    ty = y + h / 4 + 1, th = h / 2;
  } else if (compact) {
    ty = y + h / 2 - h / 2.8f + 1, th = h / 1.4f;
  } else {
    ty = y + h / 1.8f, th = h / 3.2f;
  }
  entryOnDoubleClick = compact && !wide;
  trackX = start, trackY = ty, trackW = length, trackH = th;
  knobX = trackX + knobPos * length;
  // A symmetric slider places lowerPos across the whole track. Otherwise lowerPos is scaled by
  // knobPos: with length 200, knobPos 0.6 and lowerPos 0.5, the knob is at +120 and the handle at
  // +60.
  handleX = symmetric ? trackX + lowerPos * length : trackX + lowerPos * knobPos * length;

  // Text placement and the value's hit zone.
  float textY = y + h / 2 + size / 3.2f;
  textY += (compact || wide) ? 1 : -h / 4.5f;
  if (smallText) {
    // The value's hit zone, in window units, covers the number drawn at e-20 or e-24 and sits 10
    // units above the text baseline.
    valueRect[0] = int(e - 23), valueRect[1] = int(textY - 10);
    valueRect[2] = valueRect[0] + 24, valueRect[3] = valueRect[1] + int(0.8f * size + 2);
  } else {
    valueRect[0] = int(e - 27), valueRect[1] = int(textY - 10);
    valueRect[2] = valueRect[0] + 30, valueRect[3] = valueRect[1] + int(size);
  }
  // Nothing is painted on not-real or measuring passes.
  if (notRealDrawFl || (inWindow && wnd[window].measuring)) return;

  const _rgbaf trackColour = (window == WND_MENU_CONTROLS && irf) ? irf->themeColors[3] : irf->themeColors[0];
  if (gradientTrack) {
    for (int i = 0; i < 32; i++) {
      const float a = float(i) / 32, b = float(i + 1) / 32;
      // 32 strips, each coloured at its midpoint. Every strip is half a unit wider, so neighbours
      // overlap.
      drawRectSimple(trackX + a * length, trackY, (b - a) * length + 0.5f, trackH,
                     gradient.getRgbaf((a + b) / 2), 0, 0);
    }
    drawRazdelitel(trackX, trackY, trackX + length, trackY, darken(trackColour, 0.1f), 1);
  } else if (compact || flatTrack) {
    drawRectSimple(trackX, trackY, length, trackH, brighten(trackColour, 0.05f), 0, 0);
  } else {
    drawRectSimple(trackX, trackY, length, trackH, trackColour, 0, 0);
    drawRazdelitel(trackX, trackY, trackX + length, trackY, darken(trackColour, 0.1f), 1);
  }

  // Value bar.
  const float barStart = valueOffset > 0 ? trackX + length / 2 : handleX;
  const float barLength = knobX - barStart + 2;
  if (compact || flatTrack)
    drawRectRamkaGlass(barStart, trackY, barLength, trackH, darken(fillColour, 0.8f), 1, frameFlag != 0, 0);
  else
    drawRectRamkaPh(barStart, trackY, barLength, trackH, fillColour, irf->frameParams[0], irf->frameParams[1], 0.8f);
  drawForColorPickerPolzuns(handleX, trackY - 1, length - (handleX - trackX) + 3, trackH + 2, typeId);
  if (showMarkers) {
    const _rgbaf outline = themeColour(DARKBLACK);
    if (!noRangeHandle) drawRectSimple(handleX - 1, trackY - 2, 1, trackH + 3, outline, 1, 0);
    drawRectSimple(knobX, trackY - 2, 3, trackH + 3, outline, 1, 0);
  }
  if (hasToggleButton) buttons[0].draw();
  if (hasControllerButton) buttons[1].draw();
  if (hasRightButton) buttons[2].draw();
  if (!showText) return;

  // Label and number.
  _rgbaf tc = themeColour(BLACK);
  if (compact) tc = brighten(tc, 0.1f);
  const float labelX = s0 + ((compact || wide) ? 2 : 0);
  const float textScale = smallText ? 0.8f : 1.0f;
  const float limit = prop.limit;
  // Symmetric sliders show each side as 200 times its distance from 0.5, so max 0.75 shows 50.
  // Type 14 scales this by 3.6, so 50 becomes 180.
  if (symmetric && window != WND_COLOR_RANGE) {
    if (numericEntry) {
      auto shown = [&](float v) {
        if (v < 0.0001f) v = 0;
        if (v > 30) v = float(myround(v));
        if (typeId == 14) v *= 3.6f;
        return numberText(v, integerText);
      };
      drawText(e - 24, textY, textScale, tc, shown(200 * (prop.max - 0.5f)));
      drawText(wide ? trackX - 25 : trackX, textY, textScale, tc, shown(200 * (0.5f - prop.min)));
    }
    if (wide)
      drawText(labelX, textY, textScale, tc, label);
    else
      drawTextFit(trackX + std::max(0.0f, (length - getTextLengthW(label)) / 2), textY, textScale, tc, label, length);
    return;
  }
  // A limit up to 1 is shown as a percentage: 0.42 shows 42.
  float number = limit <= 1 ? prop.max * 100 : prop.max;
  if (valueOffset > 1) {
    // After subtracting the offset, the 0.1 nudge before truncating turns 99.96 into 100 and -9.95
    // into -10.
    number -= valueOffset;
    number = std::trunc(number + (number >= 0 ? 0.1f : -0.1f));
  } else if (number < 0.01f) {
    number = 0;
  }
  if (numericEntry) {
    if (smallText)
      drawText(e - 20, textY, 0.8f, tc, numberText(number, integerText));
    else
      drawText(e - 24, textY, 1, tc, numberText(number, integerText));
  }
  // The label fits the space left of the track plus 20 when wide, or the track length otherwise.
  // Small text divides that width by its scale.
  const float fit = wide ? trackX - labelX + 20 : length;
  drawTextFit(labelX, textY, textScale, tc, label, fit / (smallText ? (wide ? 0.8f : 0.85f) : 1.0f));
}
