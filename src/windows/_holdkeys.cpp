#include "windows/_holdkeys.h"

void _holdkeys::calculate() {
  // pending: returns to the saved tool after a held shortcut key is released
}
