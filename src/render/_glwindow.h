// The window that owns the current GL context, seen from the render code.
#pragma once

// Drawable size in pixels of the current GL window; false (and 0 x 0) without one.
bool currentDrawableSize(int& w, int& h);
// Presents the current GL window's back buffer.
void presentCurrentWindow();
// True when this thread has a current GL context (tests without one still build documents).
bool haveCurrentGLContext();
