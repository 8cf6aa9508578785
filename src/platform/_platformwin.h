// The main window and its screen as SDL sees them, for the placement file and the pointer shim.
// Standard types only: SDL's headers pull in <math.h>.
#pragma once

// The window's position and size in screen coordinates; false when there is no window.
bool platformWindowFrame(int& x, int& y, int& width, int& height, bool& minimised);
// The usable bounds of the screen that holds the window (the first screen without a window).
bool platformScreenFrame(int& x, int& y, int& width, int& height);
// Moves and sizes the window, maximising it afterwards when asked.
void platformPlaceWindow(int x, int y, int width, int height, bool maximise);
