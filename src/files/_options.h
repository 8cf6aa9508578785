// Application options: one global record, `opt`, kept in "Data/opt.dat" in the profile folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "brush/_property.h"

// Settings of the global stabiliser that opt.dat carries, in the order the stabiliser copies them
// between records. Floats are the `max` values of the stabiliser's sliders.
struct _optstabilizer {
  bool boostAfterSecond = false;
  bool zoomCompensated = true;
  bool scalePressureStep = true;
  bool stabFlagB = false;
  bool stabFlagC = false;
  bool pressureRateFromTiming = true;
  bool catchUpWhenIdle = true;
  bool pressureAttack = false;
  float pressureExponent = 0.3f;
  bool stabFlagD = false;
  bool stabFlagA = true;
  float releaseDelay = 0.0f;
  float smoothExponent = 2.0f;
  float pressureSmoothing = 0.5f;
  float pressureHold = 0.3f;
};

// Settings of the autosave and of the drawing-step snapshots that opt.dat carries.
struct _optautosave {
  bool autosaveOn = true;
  bool autosaveDefaultFolder = true;
  float autosaveMinutes = 10.0f;
  _property autosaveMaxFiles{10, 1, 0, 100};
  std::wstring autosaveFolder;
  bool stepsOn = false;
  bool stepsDefaultFolder = true;
  float stepsMinutes = 5.0f;
  _property stepsMaxFiles{100, 1, 0, 500};
  std::wstring stepsFolder;
};

// The layer highlight's four switches that opt.dat carries.
struct _optshine {
  bool shineInList = false;
  bool shineOnFastSelect = true;
  bool shineInSelectMenu = true;
  bool shineOnSnap = false;
};

class _options {
 public:
  int32_t settingsPage = 0;
  _property wheelZoomSpeed{0.5f, 1, 0, 1};
  _property keyZoomSpeed{0.5f, 1, 0, 1};
  bool zoomToPointer = true;
  bool showTooltips = true;
  _property overlayLineWidth{1, 1, 0, 3};
  bool windowAnimation = true;
  bool hideMenuWithPanels = false;
  int32_t docPreviewSize = 128;
  bool docPreviews = true;
  _property undoSteps{150, 1, 2, 300};
  _property undoMemory{800, 1, 50, 1500};
  _property maxBrushSize{1000, 1, 0, 4000};
  _property maxMirrorAxes{10, 1, 2, 100};
  _property maxMirrorRows{4, 1, 2, 10};
  bool largeCanvas = true;
  bool multiThreading = true;
  bool brushOutlineMouse = true;
  bool pointCursorMouse = true;
  bool brushOutlinePen = true;
  bool pointCursorPen = true;
  bool circleForImageTips = false;
  bool brushAngleMarks = true;
  int32_t dragResizeMode = 0;
  int32_t pointCursorShape = 0;
  _property brushOutlineOpacity{1, 1, 0, 1};
  bool canvasNoMipmaps = false;
  _property pixelateZoom{0.85f, 0.85f, 0, 1};
  _property previewSharpness{0.5f, 1, 0, 1};
  bool gpuBrushes = true;
  bool cpuSmallBrushes = true;
  bool gpuCanvas = true;
  bool vsyncThread = false;
  bool pixelGrid = false;
  int32_t tilesPerSide = 512;
  int32_t tilesPerSideLog2 = 9;
  int32_t tileSize = 128;
  int32_t tileSizeLog2 = 7;
  int32_t canvasOrigin = 10240;

  // Settings of other objects that share the file with the options; those objects take them over
  // when they are built (`stabglob`, `autosave`, `shinel`).
  _optstabilizer stabilizer;
  _optautosave autosaveSettings;
  _optshine shine;

  // Address of the version file of the update check (HTTPS only); empty turns the check off.
  // There is no built-in address: a build may set one with TESSARO_VERSION_URL.
  std::wstring versionFileUrl = defaultVersionFileUrl();
  static std::wstring defaultVersionFileUrl();

  _options() = default;

  // Reads "Data/opt.dat" from the profile folder; a missing file keeps the current values.
  void loadOptions();
  // Writes "Data/opt.dat"; a file that cannot be written is reported and the old file stays.
  void saveOptions();
  // Applies `maxBrushSize` to every brush of the brush list.
  void checkBrushesMaxsize();

  // The same on an explicit file. loadOptionsFrom gives false when the file does not open; a short
  // file keeps what it does not reach, and every value outside its range takes its default.
  bool loadOptionsFrom(const std::filesystem::path& file);
  // Writes to a temporary file next to `file` and renames it over `file` only when every write
  // succeeded; gives false, with `file` untouched, otherwise.
  bool saveOptionsTo(const std::filesystem::path& file) const;

  // Size limit of a brush under the current `maxBrushSize` (bristle brushes stop at 1000), and
  // the size such a brush is given when it lies above that limit.
  int brushSizeLimit(bool bristle) const;
  float clampedBrushSize(float size, bool bristle) const;

  // Version word at the head of opt.dat.
  static constexpr int32_t fileVersion = 200;

 private:
  void setTileGeometry();
};

extern _options opt;
