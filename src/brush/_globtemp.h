// Shared scratch state of layer moves, brush drag-resizing and the background save path.
#pragma once
#include <cstdint>
#include <string>

inline constexpr int32_t LASSO_REPLAY = 23454;

class _globtemp {
 public:
  double startX = 0, startY = 0;
  int32_t axisLock = 2;
  std::wstring savePath;
  // Which handle of a two-handle slider is dragged: 1 the upper, 0 the lower (set by the press).
  uint8_t upperHandle = 1;
  // The lasso's automatic action deletes the pixels instead of filling them.
  uint8_t lassoDelete = 0;
  // The action recorder replays a lasso (LASSO_REPLAY): no automatic action then.
  int32_t lassoReplay = 0;
  // Bounding rectangle of the last lasso, x1, y1, x2, y2; x1 -1 when none.
  int32_t lassoRect[4] = {-1, 0, 0, 0};
};

extern _globtemp gtemp;
