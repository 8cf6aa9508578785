// The colour-mixing pad (document 0): one pad file per colour family, swapped with the current
// document's colour mode, the pointer test for the pad window and the automatic undo of a pad
// stroke. Defined in _mixer.cpp, with _INTERFACE::saveMixer and _INTERFACE::loadMixer.
#pragma once
#include <cstdint>

// A blank pad, as the factory pads are made and as an unreadable pad file is replaced.
inline constexpr int kPadWidth = 1200, kPadHeight = 800;
// The pad files in the profile: RGB documents use the first, Lab documents (modes 1 and 2) the second.
inline constexpr const wchar_t* kPadFileRgb = L"Data/mixer0.tsd";
inline constexpr const wchar_t* kPadFileLab = L"Data/mixer1.tsd";
// Seconds between two looks at the current document's colour mode.
inline constexpr float kPadSwapPeriod = 0.5f;

class _mixer {
 public:
  uint8_t active = 0;     // a stroke on the pad is under way
  uint8_t autoPick = 0;
  int32_t returnDoc = 1;  // the document that was current before the pad stroke
  uint8_t padMode = 0;    // 1: a pad stroke is undone once it has been used
  float timer = 0;        // seconds towards the next colour-mode check
  uint8_t autoUndo = 0;   // the pad window's automatic-undo option

  // Every main-loop step: swaps the pad when the current document's colour family differs.
  void calcTimer();
  // The pointer is on the pad window's content.
  bool mouseInMixer();
  // After a completed pad stroke: undoes it on the pad in pad mode 1 with the option on.
  void calcAutoUndo();
};

// Colour modes 1 and 2 are one family (Lab); mode 0 is RGB.
inline bool sameColorFamily(int a, int b) { return (a == 0) == (b == 0); }
