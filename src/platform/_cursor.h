// The program's own mouse cursors: a table of cursor images drawn at the pointer with a hot spot
// per cursor, while the system cursor stays hidden over the view.
#pragma once
#include <string>

constexpr int kCursorSlots = 50;
constexpr int kCursorNone = 3;  // slot 3 draws nothing (the canvas draws the brush outline)

extern unsigned cursorTable[kCursorSlots];  // texture names, 0 for an empty slot
extern unsigned globcursor;                 // texture of the current cursor
extern int toolcursor_after;                // slot to switch to when a pending change completes

// Hot spot of a slot in units of 0.75 x the interface scale.
struct _hotspot {
  float x = 0, y = 0;
};
_hotspot cursorHotSpot(int slot);

// Where a slot's image goes for a pointer at (mx, my) with interface scale s: a square of 24 s
// whose top-left corner is the pointer minus the hot spot.
struct _cursorquad {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
_cursorquad cursorQuad(int slot, float mx, float my, float scale);

// Loads a resource image ("/Cursors/main.png") into the slot. A missing or unreadable image says
// "cannot load cursor" and leaves the slot empty, so nothing is drawn from it.
bool LoadTextureForCursor(int slot, const std::wstring& name);
void setMyCursor(unsigned texture);
void setMyCursor_after(int slot);
void setMyCursor_after_complete();
// The slot whose texture is the current cursor, -1 when none is.
int currentCursorSlot();
// Draws the current cursor at the pointer; the caller has the interface's pixel projection set.
void drawCursors();
// The system cursor stays hidden: nothing to tell the platform.
void MacSetMyCursor(int id);
