// The New-document presets (declared in _canvaspresets.h).
#include "ui/_canvaspresets.h"

bool _canvaspresets::loadPresetsList() {
  // pending: reads the preset list file
  return false;
}

void _canvaspresets::savePresetsList() {
  // pending: writes the preset list file
}

_docset _canvaspresets::getDocSet(int index) {
  // pending: the document settings of a preset
  return _docset();
}

_canvaspreset _canvaspresets::getDefaultList() {
  // pending: a copy of the default preset
  return _canvaspreset();
}

void _canvaspresets::getDefaultWH(int& width, int& height) {
  // pending: width and height of the default preset; 1600 by 900 while there is none
  width = 1600;
  height = 900;
}
