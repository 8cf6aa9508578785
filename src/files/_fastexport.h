// Quick export: the picture, or each selected layer, written as JPEG or PNG in one step into a
// folder and under a name that the settings give, with a counter that continues the numbering
// already in the folder. Settings and presets live in "Data/fexp.dat".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "brush/_property.h"

// One part of a file name: a type (see _fastexport::componentText) and, for custom text, its text.
struct _fastexportcomponent {
  int32_t type = 0;
  std::wstring text;
};

// Component types.
enum : int32_t {
  FEXP_NONE = 0,
  FEXP_DOCNAME = 1,
  FEXP_TEXT = 2,
  FEXP_COUNTER1 = 3,  // as many digits as needed
  FEXP_COUNTER2 = 4,  // at least two digits
  FEXP_COUNTER3 = 5,  // at least three digits
  FEXP_SPACE = 6,
  FEXP_UNDERSCORE = 7,
  FEXP_DASH = 8,
  FEXP_LAYERNAME = 9,
  FEXP_RANDOM = 10,
  FEXP_TYPES = 11
};

// How a layer is written: the canvas with the layer in place, its bounds, its bounds on a square,
// a custom size, a custom width or a custom height.
enum : int32_t { FEXP_LAYER_CANVAS = 0, FEXP_LAYER_BOUNDS, FEXP_LAYER_SQUARE, FEXP_LAYER_CUSTOM, FEXP_LAYER_WIDTH,
                 FEXP_LAYER_HEIGHT, FEXP_LAYER_MODES };

class _fastexportpreset {
 public:
  bool showSettingsFirst = true;
  int32_t ifExists = 0;    // 1: ask for a name instead of replacing a file; otherwise replace it
  int32_t format = 1;      // 1 JPEG, 2 PNG
  int32_t folderMode = 0;  // 0 ask, 1 folder of the last save, 2 the document's folder, 3 `folder`
  std::wstring folder;
  _fastexportcomponent comp[8];  // 0..3 name the picture, 4..7 the layers
  bool showResult = true;
  _property jpgLevel{1, 1, 0, 1};  // `max` is the quality level 0..10
  int32_t layerMode = FEXP_LAYER_CANVAS;
  int32_t customWidth = 512;
  int32_t customHeight = 512;
  int32_t gap = 0;
  bool fitCustom = false;
  bool allLayers = false;
  std::wstring name;
};

// The current settings are the preset part.
class _fastexport : public _fastexportpreset {
 public:
  std::vector<_fastexportpreset> presets;
  bool settingsCanvas = true;  // what the export that opened the settings window wanted
  std::wstring lastsavePath;   // folder of the last picture or document written
  // The result line at the bottom of the window: fade time 0..1, shown, text.
  float resultTime = 0;
  bool resultShown = false;
  std::wstring resultText;
  // Quality of every JPEG the picture writer makes: 100 except during a quick export.
  float jpgQuality = 100;

  _fastexport();

  // The command: format 0 takes `format`; canvas writes the picture, otherwise the layers.
  void doExport(int format, bool settingsFirstAllowed, bool canvas);
  // Asks for a file with the quick-export panel; "" when cancelled.
  std::wstring exportAs(int format, bool canvas);
  // Full path of the next file in folder.
  std::wstring calcName(const std::wstring& folder, int format, bool canvas, int layerSlot = -1);
  int caclJpgQuality() const;
  static int caclJpgQuality(float level);
  static std::wstring getRand4wchars();
  void showSettingsWnd();

  // Layer writers for layer `slot` of the current document (format 1 JPEG, 2 PNG). The bounded
  // ones give "OK", "error save" or "Empty layer" in result; all give true when the file was
  // written.
  bool saveLayer(const std::wstring& path, int format, int slot);
  bool saveLayer_Bounds(const std::wstring& path, int format, int slot, std::wstring& result);
  bool saveLayer_Bounds_Quad(const std::wstring& path, int format, int slot, std::wstring& result);
  bool saveLayer_Custom(const std::wstring& path, int format, int slot, std::wstring& result);
  bool saveLayer_Custom_WidthOrHeight(const std::wstring& path, int format, int slot, std::wstring& result,
                                      bool width);

  // "Data/fexp.dat". Load keeps the current settings when the file is missing or damaged.
  void Save();
  void Load();
  bool saveTo(const std::wstring& path) const;
  bool loadFrom(FILE* f, int64_t fileSize);

  // The result line: aged every main-loop step, drawn every frame.
  void calcTimer();
  void drawShowRes();
  void showResultText(const std::wstring& text);

 private:
  // The name pattern of the picture (components 0..3) or the layers (4..7), counters as '*'.
  std::wstring componentText(const _fastexportcomponent& c, int counter, int layerSlot) const;
  bool writeLayer(const std::wstring& path, int format, int slot, std::wstring& result);
};

extern _fastexport fastexport;
