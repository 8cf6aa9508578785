#include "ui/_INTERFACE.h"

void _INTERFACE::init() {
  // pending: builds the interface and the 80 windows
}

void _INTERFACE::loadWorkSpace() {
  // pending: loads the current workspace
}

void _INTERFACE::saveWorkSpace() {
  // pending: saves all interface settings of the current workspace
}

void _INTERFACE::marg_refreshAllMargs() {
  // pending: re-lays the six docking margins
}

void _INTERFACE::drawWnds() {
  // pending: draws all windows
}

void _INTERFACE::calcCursorAnimTimer() {
  // pending: top-bar redraw each second and caret blink
}

void _INTERFACE::calcSheetsBtns() {
  // pending: layer-list refresh and list scroll buttons
}

void _INTERFACE::calcEditsSelectTimer() {
  // pending: text-selection drag every 0.1 s
}

void _INTERFACE::calcAutoFoldsColors() {
  // pending: folder colours every 0.1 s
}

extern _rgbaf defc_WHITE, defc_LIGHTWHITE, defc_DARKWHITE, defc_GRAY, defc_DARKGRAY, defc_LIGHTGRAY,
    defc_SHINE, defc_BLACK, defc_SELECTION, defc_RED, defc_DARKBLACK, defc_LIGHTBLACK, defc_BGROUND,
    defc_RWHITE, defc_RBLACK;

_INTERFACE::_INTERFACE() {
  const _rgbaf defaults[15] = {defc_WHITE,    defc_LIGHTWHITE, defc_DARKWHITE, defc_GRAY,
                               defc_DARKGRAY, defc_LIGHTGRAY,  defc_SHINE,     defc_BLACK,
                               defc_SELECTION, defc_RED,       defc_DARKBLACK, defc_LIGHTBLACK,
                               defc_BGROUND,  defc_RWHITE,     defc_RBLACK};
  for (int i = 0; i < 15; i++) themeColors[i] = defaults[i];
}

bool _INTERFACE::isMenuWnds(int window) {
  switch (window) {
    case 7: case 25: case 29: case 30: case 31: case 32: case 33: case 55: return true;
    default: return false;
  }
}

void _INTERFACE::brushChange() {
  // pending: refreshes the brush settings panels and sliders from the brush being computed.
}

void _INTERFACE::sendMessage(unsigned msg) {
  // pending: hands the message to the active window, the docking margins and the controls
}
