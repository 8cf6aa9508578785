// Window 72, the question box that shows `mydialogbox` and returns its answer.
#pragma once

// Opens window 72 for the question now held by `mydialogbox`: on top, modal, centred.
void openQuestionBox();
// Key numbers the box reads: Enter answers 0, Esc answers 2.
constexpr int QUESTION_KEY_ENTER = 7, QUESTION_KEY_ESC = 13;

// Test hook (TESSARO_TEST_SAVE_PANEL, see _wnd-question-testhook.cpp): installed when window 72
// is built; reports every opening of the box.
void installQuestionTestHook();
void reportQuestionBoxOpened();
