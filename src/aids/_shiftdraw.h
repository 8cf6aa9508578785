// The Shift straight line: while the straight-line key is held after a stroke, a preview runs from
// the end of the last stroke to the pointer, and a press draws that line (the press is in
// _mazok-tool.cpp, the key in the shortcut dispatcher). Defined in _shiftdraw.cpp.
#pragma once
#include <cstdint>

class _shiftdraw {
 public:
  bool previewShown = false;  // the key is held with the brush and no ruler: the preview shows
  bool lineActive = false;    // the press drew the line; cleared with the key
  float keyDownPointer[2] = {0, 0};  // window point where the key went down
  bool axisLock = false;             // true holds the window y, false the window x
  float lineStart[2] = {0, 0};       // document point: the last point of the last finished stroke
  bool hasLineStart = false;         // a stroke has finished since start, so lineStart is a real point

  // Holds a window point on the key-down pointer's axis while the preview shows and no line was drawn.
  void holdOnAxis(float& wx, float& wy) const;
  // Number of pieces of a preview of length d document pixels (pieces are 1, 2 or 20 pixels).
  static double pieceCount(double d);
  void draw();
};

extern _shiftdraw shiftd;
