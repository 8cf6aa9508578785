// The main menu bar (declared in _mainmenu.h).
#include "platform/_mainmenu.h"

#include "platform/_mac.h"

// Linux desktops have no global menu bar: the in-window menus (src/windows/_menus.cpp) are the
// only menus, and their item tables are the position to command table. Their check marks read
// the interface's flags whenever they are drawn, so nothing needs setting here.
void createMainMenu() { mainInitFl = 1; }
