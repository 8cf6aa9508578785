// Global time-lapse state and options (declared in _globvideo.h).
#include "recording/_globvideo.h"

void _globvideo::loadVideoOpt() {
  // pending: loads the video options
}

void _globvideo::calcJoinThreadEnd() {
  // pending: finishes a joining of recorded segments
}
