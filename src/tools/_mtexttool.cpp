// The text tool and its font catalogue (declared in _mtexttool.h).
#include "tools/_mtexttool.h"

void _mtexttool::init() {
  // pending: builds the font catalogue
}

void _mtexttool::onChooseFont(const std::wstring& family) {
  fontFamily = family;
  // pending: re-renders the selected text layers in the family
}
