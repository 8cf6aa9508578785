// Colour, brush and tool commands shared by windows and shortcuts.
#pragma once

void setBrushColor(int r, int g, int b);
void ifNothingDraw_cm0();
bool ifNothingDraw_cm1();
