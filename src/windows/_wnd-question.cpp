// Window 72: the question box of `mydialogbox` (save / don't save / cancel).
#include "windows/_wnd-question.h"

#include "files/_language.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "windows/_mydialogbox.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

namespace {

// The box's size in window units; layout centres it on the main window with Scale(72), so at scale
// 1 on a 1920 x 1080 window it sits at x = int((1920 - 385) / 2) = 767, y = int((1080 - 135) / 2)
// = 472.
constexpr float kW = 385, kH = 135;

std::wstring text(int n) { return loc ? std::wstring(loc[n]) : std::wstring(); }

// A key already held when the question opened is not an answer to it: Enter that answered the
// previous question of a close-all must not answer the next one too.
bool enterStale = false, escStale = false;

bool held(int key) { return keyb && keyb->pressed[key]; }

// Runs at the start of every message and drawing pass, so the place and the buttons always follow
// the current buttonKind and window size.
void layout(_wnd& w) {
  const float s = Scale(72);
  w.width = kW, w.height = kH;
  w.x = float(int((float(WindowWidth) - kW * s) / 2));
  w.y = float(int((float(WindowHeight) - kH * s) / 2));
  if (w.buttons.size() < 3) return;
  if (mydialogbox.buttonKind == 2) {
    // Three 90-wide buttons 28 apart: kW / 2 = 192.5 gives x = 29.5, 147.5 and 265.5, all at y =
    // 135 - 43 = 92.
    const float bx[3] = {kW / 2 - 163, kW / 2 - 45, kW / 2 + 73};
    for (int i = 0; i < 3; i++) {
      _button& b = w.buttons[size_t(i)];
      b.x = bx[i], b.y = kH - 28 - 15, b.w = 90, b.h = 28;
    }
  } else {
    const float bx[2] = {kW / 2 - 100, kW / 2 + 10};
    for (int i = 0; i < 2; i++) {
      _button& b = w.buttons[size_t(i)];
      b.x = bx[i], b.y = kH - 30 - 15, b.w = 90, b.h = 30;
    }
    w.buttons[2].y = -10000;  // neither drawn nor answered
  }
}

}  // namespace

void openQuestionBox() {
  if (!wnd || !irf) return;
  // Keys already down are marked now, before the box shows, so the handler ignores them until they
  // are released.
  enterStale = held(QUESTION_KEY_ENTER);
  escStale = held(QUESTION_KEY_ESC);
  showMenuWnd(72, 0, 0);
  layout(wnd[72]);
  reportQuestionBoxOpened();
}

void _wnd::createObj_Yesnocancel() {
  popup = 1;
  captionHeight = 0;
  resizable = 0;
  visible = 0;
  caption = L"Dialog";
  colors[0] = colors[1] = themeColour(DARKGRAY);
  buttons.assign(3, _button());
  const int captions[3] = {665, 666, 82};
  for (int i = 0; i < 3; i++) {
    _button& b = buttons[size_t(i)];
    b.owner = 72;
    b.icon = -1;
    b.showCaption = true;
    b.centredCaption = true;
    b.caption = text(captions[i]);
  }
  width = kW, height = kH;
  installQuestionTestHook();
}

void _wnd::getMessage_Yesnocancel(unsigned msg) {
  if (buttons.size() < 3) return;
  layout(*this);
  const bool two = mydialogbox.buttonKind == 1, three = mydialogbox.buttonKind == 2;
  // Button 1 answers only with buttonKind 1 or 2 and button 2 only with kind 2; any other kind
  // leaves button 0 alone.
  const bool b0 = buttons[0].getMessage(msg);
  const bool b1 = (two || three) && buttons[1].getMessage(msg);
  const bool b2 = three && buttons[2].getMessage(msg);
  // A stale key counts again only after it has been let go once.
  if (!held(QUESTION_KEY_ENTER)) enterStale = false;
  if (!held(QUESTION_KEY_ESC)) escStale = false;
  const bool enter = msg == MSG_CONFIRM || (held(QUESTION_KEY_ENTER) && !enterStale);
  const bool esc = held(QUESTION_KEY_ESC) && !escStale;

  int answer = -1;
  // Precedence: a press outside or Esc answers 2 even if a button was hit, then button 2, then
  // button 0 or Enter, then button 1.
  if (msg == MSG_PRESSED_OUTSIDE || esc) answer = 2;
  else if (b2) answer = 2;
  else if (b0 || enter) answer = 0;
  else if (b1) answer = 1;
  if (answer < 0) return;
  visible = 0;
  redraw = 1;
  // Modality ends before takeResult runs, so whatever the result starts is not blocked by this
  // box.
  if (irf) irf->modalFl = false;
  mydialogbox.takeResult(answer);
}

void _wnd::drawObjects_Yesnocancel() {
  layout(*this);
  if (measuring) return;
  const std::wstring& q = mydialogbox.questionText;
  drawText(kW / 2 - getTextLengthW(q) / 2, kH / 2 - 14, 1, themeColour(BLACK), q);
  const int n = mydialogbox.buttonKind == 2 ? 3 : 2;
  for (int i = 0; i < n && size_t(i) < buttons.size(); i++) buttons[size_t(i)].draw();
}
