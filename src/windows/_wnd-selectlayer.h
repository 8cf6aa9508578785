// The pick list of the layers under the pointer (window 52, _wnd-selectlayer.cpp): its layout.
#pragma once

#include <algorithm>

constexpr int kPickListEntries = 300;  // one check item per layer slot
constexpr float kPickListW = 250, kPickRowStep = 18, kPickRowH = 14, kPickIndent = 15, kPickThumb = 80;

// Height of the list for n entries; it never gets lower than 90 so the thumbnail fits.
inline float pickListHeight(int n) { return std::max(90.0f, kPickRowStep * float(n) + 20); }
inline float pickRowY(int i) { return 10 + kPickRowStep * float(i); }
