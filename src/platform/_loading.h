// The start-up splash state: the loading flag, the next stage and the progress the splash shows.
#pragma once
#include <cstdint>

// The splash picture, in the resource folder.
inline constexpr const wchar_t* kSplashImage = L"/Defaults/loading.png";

class _loading {
 public:
  uint8_t loadingFl = 1;  // first byte: on from process start until start-up ends
  int32_t stage = 0;
  double progress = 0.0;
  unsigned splashTex = 0;
  void loadZastavka();
  void drawZastavka();
  void destroyZastavka();
};

extern _loading loading;
