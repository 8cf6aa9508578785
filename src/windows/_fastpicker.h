// The quick colour picker (window 60): the pop-up a window opens to choose the colour of one of
// its own things (a layer's colour tag, a brush's label colour, the quick mask's colour...). Its
// window is built, handled and drawn in _wnd-fastpicker.cpp, together with the table of owners
// below; _INTERFACE::showFastColorPicker opens it.
#pragma once
#include <cstdint>

#include "platform/_globalMATH.h"

// Which element of the owner gets the colour where the owner has several; opening the picker
// sets it to -1, the opener may set it afterwards.
extern int32_t fastColorEntry;

// The main colour's alpha while the picker edits the main colour itself: the picked colour stays
// the main colour when the pop-up closes. Any other value restores the saved main colour.
inline constexpr float kKeepPickedColour = -10;

// Whether `owner` is a window the quick picker can hand its colour to.
bool fastPickerOwnerBuilt(int owner);
// The owner of the open quick picker takes the picked colour: once while the user picks (`live`,
// only owners that follow the colour as it changes) and once as the pop-up closes. `main255` is
// the main colour (0..255, Lab in a Lab document).
void giveFastPickedColour(int owner, const _rgbaf& main255, bool lab, bool live);
