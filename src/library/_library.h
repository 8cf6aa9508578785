// Profile folder tree, first-run defaults and the resource scans.
#pragma once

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
