#include "files/_tsd.h"

bool saveTsdFormat(const wchar_t* path) {
  // pending: foreground save of the current document in the own format
  return false;
}
