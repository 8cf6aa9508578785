// The program's own question box (window Yesnocancel, 72).
#pragma once
#include <cstdint>
#include <string>

class _mydialogbox {
 public:
  int32_t purpose = 0;     // 0: closing a modified document
  int32_t buttonKind = 0;  // 1: two answers (buttons 0 and 1); 2: three (buttons 0, 1 and 2)
  int32_t docIndex = 0;    // the document slot the question is about
  std::wstring questionText = L" ";
  bool open = false;  // the question is showing and waits for its answer
  int32_t lastAnswer = -1;
  // Shows the question in window 72, centred on the main window.
  void Set(const wchar_t* text, int purpose, int buttonKind);
  // 0 save, then close; 1 close without saving; 2 cancel. A save that was cancelled or failed
  // leaves the document open and ends a close-all, so no work is lost to a failed save.
  void takeResult(int answer);
};

extern _mydialogbox mydialogbox;
