// The blend-mode list (window 10, _wnd-blendmodes.cpp): the 27 modes in a column, opened by the
// layers panel for the selected layers (with a live preview while the pointer rests on a mode)
// and by the tool settings that have a blend mode of their own.
#pragma once

// Who opened the list; a choice goes to that owner's setting.
enum : int {
  BLEND_FOR_LAYERS = 1,
  BLEND_FOR_BRUSH = 2,
  BLEND_FOR_GRADIENT = 3,    // pending: the gradient tool's options
  BLEND_FOR_CORRECTION = 4,  // pending: the colour-correction mask editor
  BLEND_FOR_FILL = 5,
  BLEND_FOR_BRUSH_FORM = 6,  // pending: the brush forms window
};

constexpr int kBlendModeCount = 27;
constexpr float kBlendListW = 140, kBlendListH = 506;
// The list's groups of modes, separated by lines: each group's first mode.
constexpr int kBlendGroupCount = 6;
constexpr int kBlendGroupStart[kBlendGroupCount] = {0, 2, 7, 12, 19, 23};
// Where mode's button stands in the list, window units from the top.
float blendButtonY(int mode);

// A Lab document offers normal, dissolve, multiply, colour burn's neighbours and the modes 10 to
// 18; the others have no meaning on Lab values.
bool blendModeOffered(int mode, bool lab);
// Opens the list at (x, y) for the selected layers of the current document, the current layer's
// mode pressed, the selected layers' modes kept for the way out.
void openLayerBlendModes(int x, int y);
// Once a frame: a list from the layers panel that closed without a choice leaves no preview.
void endBlendPreviewIfClosed();
