// Undo history of one document.
#pragma once
#include <cstdint>

class _ctrlz {
 public:
  uint8_t off = 0;
  int32_t ctrlz_num = 0;
  int64_t ctrlz_size = 0;
  uint8_t clearAllRequest = 0;
  void clearAllCtrlzMemory();
  void deleteBufSlow();
};
