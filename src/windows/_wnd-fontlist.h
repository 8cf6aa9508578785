// Window 71, the font list of the text tool: a hovered family is previewed at once; a press
// outside the list puts back the family the tool had when the list opened.
#pragma once
#include <string>
#include <vector>

// The installed font families (fontconfig), sorted and without repeats; read once.
const std::vector<std::wstring>& installedFontFamilies();
// The families the list shows; filled from installedFontFamilies() when the list first opens.
std::vector<std::wstring>& fontsListFamilies();
// Opens window 71 at (x, y) for the text tool, remembering its family for the undo.
void openFontsList(int x, int y);
// Row height of the list in window units, and the list's top.
constexpr float FONTLIST_ROW = 18, FONTLIST_TOP = 10;
