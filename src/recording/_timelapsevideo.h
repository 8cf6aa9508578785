// Time-lapse recorder of one document.
#pragma once
#include <cstdint>

class _timelapsevideo {
 public:
  int32_t docIndex = 0;
  void startAutorec();
  void createImageAndSendToEncoder();
  // A change of the document asks for a frame.
  void needToMakeNow();
};
