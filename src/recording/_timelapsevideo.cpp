// Time-lapse recorder of one document (declared in _timelapsevideo.h).
#include "recording/_timelapsevideo.h"

void _timelapsevideo::startAutorec() {
  // pending: starts automatic recording of the document
}

void _timelapsevideo::createImageAndSendToEncoder() {
  // pending: captures a frame of the document for the recording
}

void _timelapsevideo::needToMakeNow() {
  // pending: asks for a frame of the document at the next chance
}
