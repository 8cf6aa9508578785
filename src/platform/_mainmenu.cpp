// The main menu bar and its command table (declared in _mainmenu.h).
#include "platform/_mainmenu.h"

#include "platform/_mac.h"

void createMainMenu() {
  mainInitFl = 1;
  // pending: builds the menu position to command table and its check states
}
