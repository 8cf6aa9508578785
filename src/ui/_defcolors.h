// The interface colour scheme: roles of the dark theme, not hues.
#pragma once
#include "platform/_globalMATH.h"

extern _rgbaf defc_WHITE, defc_LIGHTWHITE, defc_DARKWHITE, defc_GRAY, defc_DARKGRAY,
    defc_LIGHTGRAY, defc_SHINE, defc_BLACK, defc_SELECTION, defc_RED, defc_LIGHTBLACK,
    defc_DARKBLACK, defc_BGROUND, defc_RWHITE, defc_RBLACK;
