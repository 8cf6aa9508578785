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
