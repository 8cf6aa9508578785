// The main menu bar and its command table.
#pragma once

// Builds the menu bar; marks the main initialisation as reached so events are passed on.
void createMainMenu();
