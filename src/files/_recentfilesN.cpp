#include "files/_recentfilesN.h"

void _recentfilesN::init() {
  // pending: loads the recent-files list
}

void _recentfilesN::clearMemoryOnExit() {
  // pending: frees the icons and textures of the recent files
}
