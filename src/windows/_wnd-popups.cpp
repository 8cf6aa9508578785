// The generic pop-ups' place in the window dispatch: build, message and drawing by window id.
#include "windows/_wnd.h"

void _wnd::createObj_GenericPopup() {
  switch (id) {
    case 44: createObj_Combobox(); break;
    case 71: createObj_Fontslist(); break;
    case 72: createObj_Yesnocancel(); break;
    default: break;
  }
}

void _wnd::getMessage_GenericPopup(unsigned msg) {
  switch (id) {
    case 44: getMessage_Combobox(msg); break;
    case 71: getMessage_Fontslist(msg); break;
    case 72: getMessage_Yesnocancel(msg); break;
    default: break;
  }
}

void _wnd::drawObjects_GenericPopup() {
  switch (id) {
    case 44: drawObjects_Combobox(); break;
    case 71: drawObjects_Fontslist(); break;
    case 72: drawObjects_Yesnocancel(); break;
    default: break;
  }
}
