#include "brush/_stabpresets.h"

void _stabpresets::load() {
  // pending: loads the stabiliser presets
}
