// Profile folder tree, first-run defaults and the resource scans.
#pragma once
#include <string>

// Run once at every start: the profile tree, and every factory item that is missing.
void createTessaroDefaults();
// The profile's folders: mode 0 the whole tree, 1 all but the workspaces and the brush library,
// 2 the six workspace folders. Existing folders stay; failures are left to later file steps.
void createTessaroFolders(int mode);
// Copies a whole file through a temporary file beside the target. False, with "Error read file"
// or "Error write file" shown and the target as it was, when either side fails.
bool myCopyFile(const std::wstring& source, const std::wstring& target);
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
