// The program's own question box (window Yesnocancel).
#pragma once
#include <cstdint>
#include <string>

class _mydialogbox {
 public:
  int32_t kind = 0, buttons = 0, docSlot = 0;
  std::wstring text = L" ";
  bool open = false;  // the question is showing and waits for its answer
  void Set(const wchar_t* text, int kind, int buttons);
  // 0 save, then close; 1 close without saving; 2 cancel. A save that was cancelled or failed
  // leaves the document open and ends a close-all, so no work is lost to a failed save.
  void takeResult(int answer);
};

extern _mydialogbox mydialogbox;
