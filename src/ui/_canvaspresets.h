// The New-document presets.
#pragma once
#include <string>
#include "document/_docset.h"

// One preset's settings; left at its defaults it describes an Untitled document 1600 by 900 at 72
// dpi.
class _canvaspreset {
 public:
  std::wstring presetName = L"Default";
  std::wstring docName = L"Untitled";
  int width = 1600, height = 900;
  int unit = 0;
  float dpi = 72.0f;
  int texOn = 0;
  std::wstring texName;
  _docset docset;
};

class _canvaspresets {
 public:
  // Both indexes start at -1, which no list position equals.
  int current = -1;
  int defaultIdx = -1;
  bool loadPresetsList();
  void savePresetsList();
  _docset getDocSet(int index);
  _canvaspreset getDefaultList();
  void getDefaultWH(int& width, int& height);
};

extern _canvaspresets canvpres;
