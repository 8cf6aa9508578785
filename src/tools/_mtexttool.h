// The text tool and its font catalogue.
#pragma once
#include <string>

class _mtexttool {
 public:
  void init();
  // True when a pixel command must not run on the bundle's text layers (the user declined to
  // rasterise them).
  bool deny();

  // ---- Font family (chosen in the font list, window 71) ----
  std::wstring fontFamily = L"DejaVu Sans";  // the family the tool writes with
  // Takes `family` for the tool and the selected text.
  void onChooseFont(const std::wstring& family);
};

extern _mtexttool mttool;
