// The interface object: active window, message routing, docking and workspaces.
#pragma once
#include <cstdint>
#include <vector>

#include "library/_gradientmini.h"
#include "platform/_globalMATH.h"
#include "tools/_mixer.h"
#include "ui/_smartmove.h"

class _INTERFACE {
 public:
  int16_t activeWnd = -1;      // window under the pointer, -1 none
  uint8_t popupFl = 0;
  int32_t somemenu = -1;       // the open pop-up, -1 none
  uint8_t modalFlag = 0;
  uint8_t infinitytool = 0;
  int32_t tooloptions = 0;
  int32_t curidw = 0;
  int32_t lastKey = 0;
  int32_t lastChar = 0;
  uint8_t wndDrag = 0;         // window-drag request
  _smartmove smartmove;
  int32_t brushResize = 0;     // continuous brush resize: 1 grow, 2 shrink
  float listClickClock = 0;
  int32_t curbrprev = 0;
  int32_t cursheetgroup = 0;
  int32_t brform_activeitem = 0;
  int32_t brushesactivegroup = 0;
  uint8_t colorPicked = 0;
  _mixer mixer;
  int64_t mainWndRect[4] = {0, 0, 0, 0};
  uint8_t mainWndMaximized = 1;
  // Drawing scale, fonts, icons and theme read by the drawing primitives.
  int32_t currentWindow = -1;
  float uiScale = 1.0f;
  float frozenUiScale = -1.0f;
  uint8_t sliderDragFl = 0;
  int32_t activeSliderType = -1;
  float uiFontSize = 13.0f;
  std::vector<unsigned> iconTextures;
  _rgbaf themeColors[15];
  int32_t cornerSize = 10;
  uint8_t roundCornersFl = 1;
  int32_t windowCount = 80;
  int32_t chosenGradient = -1;
  _gradientmini sliderGradient;
  uint8_t qmaskColor[3] = {255, 0, 0};  // quick-mask overlay colour
  float qmaskOpacity = 0.5f;            // ... and its opacity

  _INTERFACE();
  static bool isMenuWnds(int window);

  void init();
  void loadWorkSpace();
  void saveWorkSpace();
  void marg_refreshAllMargs();
  void drawWnds();
  void calcCursorAnimTimer();
  void calcSheetsBtns();
  void calcEditsSelectTimer();
  void calcAutoFoldsColors();
  // Tells the brush panels that the brush being computed changed.
  void brushChange();
  // Routes an input message (the numbers of platform/_messages.h) to the windows and controls.
  void sendMessage(unsigned msg);
};

extern _INTERFACE* irf;
