// The program's own question box (window Yesnocancel).
#pragma once
#include <string>

class _mydialogbox {
 public:
  int32_t kind = 0, buttons = 0, docSlot = 0;
  std::wstring text = L" ";
  void Set(const wchar_t* text, int kind, int buttons);
  void takeResult(int answer);
};

extern _mydialogbox mydialogbox;
