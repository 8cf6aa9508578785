// Profile folder tree, first-run defaults and the resource scans.
#pragma once
#include <string>

void createTessaroDefaults();
void prepareGroupicons();
void prepareBrforms();
void prepareBfpacks();
void prepareTextures();
void prepareGradients();
void prepareBrprev();

// The brush library: every entry of "Brush/Settings/" into brushf at start-up (each plain brush
// gets its factory copy when it has none), and the changed entries written back.
void loadBrushes();
void saveBrushes();
// The folder name of brush category `category` ("" when there is none).
std::wstring brushCategoryName(int category);
// The category's place among the brush library's tabs.
int brushCategoryArrange(int category);
