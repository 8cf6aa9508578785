// The text tool and its font catalogue (declared in _mtexttool.h).
#include "tools/_mtexttool.h"

void _mtexttool::init() {
  // pending: builds the font catalogue
}

bool _mtexttool::deny() {
  // pending: offers to rasterise the bundle's text layers and answers whether the user declined
  return false;
}

void _mtexttool::onChooseFont(const std::wstring& family) {
  fontFamily = family;
  // pending: re-renders the selected text layers in the family
}
