// The question box (window 72): its answers by button, Enter, Esc and a press outside, with two
// and with three buttons, through the interface's own message dispatch.
#include <gtest/gtest.h>

#include "windows/_mydialogbox.h"
#include "ui/uiworld.h"
#include "windows/_keyboard.h"
#include "windows/_wnd-question.h"

namespace {

struct Question : ::testing::Test {
  tstest::UiWorld world;
  _keyboard keys;
  _keyboard* oldKeyb = keyb;
  Question() {
    keyb = &keys;
    createWndObj(72);
    mydialogbox = _mydialogbox();
  }
  ~Question() override {
    keyb = oldKeyb;
    mydialogbox = _mydialogbox();
  }
  // Opens the box with a purpose the answer handling ignores, so only the answer is seen.
  void ask(int buttonKind) {
    mydialogbox.Set(L"Save changes to Sketch ?", 7, buttonKind);
    mydialogbox.lastAnswer = -1;
  }
  // Screen point of the middle of button n.
  void click(int n) {
    const _wnd& w = wnd[72];
    const _button& b = w.buttons[size_t(n)];
    const float s = Scale(72);
    const float x = w.x + s * (b.x + b.w / 2), y = w.y + s * (b.y + b.h / 2);
    world.press(x, y);
    world.release(x, y);
  }
  bool shown() const { return wnd[72].visible && irf->modalFl && mydialogbox.open; }
};

TEST_F(Question, OpensCentredModalAndOnTop) {
  ask(2);
  EXPECT_TRUE(shown());
  EXPECT_EQ(irf->activeWnd, 72);
  EXPECT_EQ(wnd[72].order, 79);
  wnd[72].measuring = true;
  wnd[72].drawObjects_Yesnocancel();
  EXPECT_EQ(wnd[72].width, 385);
  EXPECT_EQ(wnd[72].height, 135);
  EXPECT_EQ(wnd[72].x, (1600 - 385) / 2);
  EXPECT_EQ(wnd[72].y, (1000 - 135) / 2);
}

TEST_F(Question, EachWayOfAnsweringGivesItsAnswerAndClosesTheBox) {
  struct Case {
    int kind;
    const char* how;
    int answer;
  };
  const Case cases[] = {
      {2, "button 0", 0}, {2, "button 1", 1}, {2, "button 2", 2}, {2, "outside", 2},
      {2, "enter", 0},    {2, "esc", 2},      {2, "confirm", 0},  {1, "button 0", 0},
      {1, "button 1", 1}, {1, "outside", 2},  {1, "esc", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " with kind " + std::to_string(c.kind));
    ask(c.kind);
    const std::string how = c.how;
    if (how.rfind("button ", 0) == 0) {
      click(how.back() - '0');
    } else if (how == "outside") {
      world.press(5, 5);
      world.release(5, 5);
    } else if (how == "enter" || how == "esc") {
      const int key = how == "enter" ? QUESTION_KEY_ENTER : QUESTION_KEY_ESC;
      keys.pressed[key] = 1;
      world.move(800, 500);
      keys.pressed[key] = 0;
    } else {
      irf->sendMessage(MSG_CONFIRM);
    }
    EXPECT_EQ(mydialogbox.lastAnswer, c.answer);
    EXPECT_FALSE(wnd[72].visible);
    EXPECT_FALSE(irf->modalFl);
    EXPECT_FALSE(mydialogbox.open);
  }
}

TEST_F(Question, WithTwoButtonsTheThirdIsNeitherShownNorAnswered) {
  ask(2);
  const _button third = wnd[72].buttons[2];
  irf->sendMessage(MSG_PRESSED_OUTSIDE);
  ask(1);
  const _wnd& w = wnd[72];
  const float s = Scale(72);
  // Where the third button sits in the three-button box: inside the box, on no button now.
  const float x = w.x + s * (third.x + third.w / 2), y = w.y + s * (third.y + third.h / 2);
  world.press(x, y);
  world.release(x, y);
  EXPECT_EQ(mydialogbox.lastAnswer, -1);
  EXPECT_TRUE(shown());
}

// Enter that answered one question of a close-all is still down when the next one opens; it
// answers the next only after it was let go and pressed again.
TEST_F(Question, AKeyHeldWhenTheBoxOpensIsNoAnswer) {
  keys.pressed[QUESTION_KEY_ENTER] = 1;
  ask(2);
  world.move(700, 400);
  EXPECT_TRUE(shown());
  keys.pressed[QUESTION_KEY_ENTER] = 0;
  world.move(710, 400);
  EXPECT_TRUE(shown());
  keys.pressed[QUESTION_KEY_ENTER] = 1;
  world.move(720, 400);
  EXPECT_EQ(mydialogbox.lastAnswer, 0);
  EXPECT_FALSE(shown());
}

}  // namespace
