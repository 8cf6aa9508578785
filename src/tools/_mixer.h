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
  uint8_t unsaved = 0;    // the pad could not be written: it stays until the next swap is due
  uint8_t autoUndo = 0;   // the pad window's automatic-undo option
  // The pad window's choices (window 22): mode 1 (padMode) mixes only, its strokes lay down no
  // paint and the main colour follows the mixed colour under the brush (autoPick).
  uint8_t areaPick = 0;   // a pick takes the average under the brush instead of one pixel
  uint8_t drawing = 0;    // the pad window is drawing into the pad (the outline, the overlays)
  // pending: kept with the pick mode (irf->palettePickFl) in the workspace's interface state file
  float backColor[3] = {127 / 255.0f, 127 / 255.0f, 127 / 255.0f};  // the last background chosen, 0..1

  // Every main-loop step: swaps the pad when the current document's colour family differs. A pad
  // that cannot be written first is kept; the write is tried again at the next swap.
  void calcTimer();
  // The pointer is on the pad window's content.
  bool mouseInMixer();
  // After a completed pad stroke: undoes it on the pad in pad mode 1 with the option on.
  void calcAutoUndo();
  // While the pad is current and worked on or drawn into, a window point (x, y) becomes a point
  // of the pad's own drawing area in window 22; otherwise it stays as it is.
  void toPad(float& x, float& y) const;
};

// Colour modes 1 and 2 are one family (Lab); mode 0 is RGB.
inline bool sameColorFamily(int a, int b) { return (a == 0) == (b == 0); }
