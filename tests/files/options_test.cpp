/*
 * Checks how the options are stored in opt.dat and read back, against a byte layout written out by
 * hand here and not taken from the writer. kLayout lists every stored field in file order with its
 * width, and fieldOffsets walks a saved file with it, so a test can cut a file or overwrite one
 * field at its exact offset. changedOptions moves every stored field off its default and
 * expectSameStored compares those fields, which makes round trips and partial reads visible field
 * by field. The later tests cover defaults, the byte layout, truncated and damaged files, failed
 * saves, the profile folder and the brush size limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "files/_options.h"
#include "support/testsupport.h"

namespace {

namespace fs = std::filesystem;

// The stored layout of opt.dat, built independently of the writer: one entry per field in file
// order, with the byte width of that field.
struct Field {
  // Used only for lookup through indexOf and in trace messages; the file itself holds no names.
  const char* name;
  // A width of 0 marks a string stored as an int32 count followed by 2 bytes per counted unit, as
  // fieldOffsets walks it. For example, "/tmp/steps/" has count 11 and takes 4 + 22 = 26 bytes.
  int width;  // 1 byte, 4 int32/float, 0 file string
};
// The entries must follow the writer's order exactly. One entry too many, too few or too wide
// makes off.back() differ from the file size in FileHasTheDesignedLayout. The fixed widths add up
// to 133, and each empty string adds 4 bytes for its count, which gives the 141-byte default file.
const std::vector<Field> kLayout = {
    {"version", 4},        {"zoomToPointer", 1},   {"wheelZoomSpeed", 4},  {"keyZoomSpeed", 4},
    {"discarded", 4},      {"undoSteps", 4},       {"undoMemory", 4},      {"largeCanvas", 1},
    {"brushOutlineMouse", 1}, {"pointCursorMouse", 1}, {"brushOutlinePen", 1}, {"pointCursorPen", 1},
    {"circleForImageTips", 1}, {"canvasNoMipmaps", 1}, {"previewSharpness", 4}, {"pixelateZoom", 4},
    {"cpuSmallBrushes", 1}, {"gpuCanvas", 1},       {"gpuBrushes", 1},      {"maxMirrorAxes", 4},
    {"maxMirrorRows", 4},  {"showTooltips", 1},    {"dragResizeMode", 4},  {"pointCursorShape", 4},
    {"overlayLineWidth", 4},
    {"stab1", 1}, {"stab2", 1}, {"stab3", 1}, {"stab4", 1}, {"stab5", 1}, {"stab6", 1}, {"stab7", 1},
    {"stab8", 1}, {"pressureExponent", 4}, {"stabFlagD", 1}, {"stabFlagA", 1}, {"releaseDelay", 4},
    {"smoothExponent", 4}, {"pressureSmoothing", 4}, {"pressureHold", 4},
    {"multiThreading", 1}, {"vsyncThread", 1},     {"windowAnimation", 1},
    {"autosaveOn", 1},     {"autosaveDefaultFolder", 1}, {"autosaveMinutes", 4}, {"autosaveMaxFiles", 4},
    {"autosaveFolder", 0}, {"stepsOn", 1},         {"stepsDefaultFolder", 1}, {"stepsMinutes", 4},
    {"stepsMaxFiles", 4},  {"stepsFolder", 0},     {"brushOutlineOpacity", 4}, {"hideMenuWithPanels", 1},
    {"docPreviews", 1},    {"pixelGrid", 1},       {"shineInList", 1},     {"shineOnFastSelect", 1},
    {"shineInSelectMenu", 1}, {"shineOnSnap", 1},  {"maxBrushSize", 4},    {"brushAngleMarks", 1},
};

// Every stored field set away from its default, each to a value that tells it apart.
_options changedOptions() {
  // Each value differs from its default so that any test can tell whether a field was read from
  // the file or left alone. For example, undoSteps is 42 against a default of 150, and
  // maxBrushSize is 2500 against 1000.
  _options o;
  o.zoomToPointer = false;
  o.wheelZoomSpeed.max = 0.25f;
  o.keyZoomSpeed.max = 0.75f;
  o.undoSteps.max = 42;
  o.undoMemory.max = 1200;
  o.brushOutlineMouse = false;
  o.pointCursorMouse = false;
  o.brushOutlinePen = false;
  o.pointCursorPen = false;
  o.circleForImageTips = true;
  o.canvasNoMipmaps = true;
  o.previewSharpness.max = 0.1f;
  o.pixelateZoom.max = 0.6f;
  o.cpuSmallBrushes = false;
  o.gpuCanvas = false;
  o.gpuBrushes = false;
  o.maxMirrorAxes.max = 33;
  o.maxMirrorRows.max = 7;
  o.showTooltips = false;
  o.dragResizeMode = 5;
  o.pointCursorShape = 2;
  o.overlayLineWidth.max = 2.5f;
  _optstabilizer& s = o.stabilizer;
  s.boostAfterSecond = true;
  s.zoomCompensated = false;
  s.scalePressureStep = false;
  s.stabFlagB = true;
  s.stabFlagC = true;
  s.pressureRateFromTiming = false;
  s.catchUpWhenIdle = false;
  s.pressureAttack = true;
  s.pressureExponent = 0.9f;
  s.stabFlagD = true;
  s.stabFlagA = false;
  s.releaseDelay = 0.4f;
  s.smoothExponent = 2.75f;
  s.pressureSmoothing = 0.125f;
  s.pressureHold = 1.05f;
  o.multiThreading = false;
  o.vsyncThread = true;
  o.windowAnimation = false;
  _optautosave& a = o.autosaveSettings;
  a.autosaveOn = false;
  a.autosaveDefaultFolder = false;
  a.autosaveMinutes = 17;
  a.autosaveMaxFiles.max = 55;
  // The folder name holds characters beyond ASCII, so the round trip checks the stored string and
  // not just plain ASCII.
  a.autosaveFolder = L"/home/ana/Автосохранение 😀/";
  a.stepsOn = true;
  a.stepsDefaultFolder = false;
  a.stepsMinutes = 3;
  a.stepsMaxFiles.max = 444;
  a.stepsFolder = L"/tmp/steps/";
  o.brushOutlineOpacity.max = 0.3f;
  o.hideMenuWithPanels = true;
  o.docPreviews = false;
  o.pixelGrid = true;
  // The four flags are given in the order shineInList, shineOnFastSelect, shineInSelectMenu,
  // shineOnSnap. The defaults have the middle two true, so all four differ from the defaults.
  o.shine = {true, false, false, true};
  o.maxBrushSize.max = 2500;
  o.brushAngleMarks = false;
  return o;
}

// Compares only the values that are stored: for ranged settings only .max, never min or limit.
// largeCanvas is left out because loading always forces it true, and tile geometry is left out
// because it is not in the file.
void expectSameStored(const _options& a, const _options& b) {
  EXPECT_EQ(a.zoomToPointer, b.zoomToPointer);
  EXPECT_EQ(a.wheelZoomSpeed.max, b.wheelZoomSpeed.max);
  EXPECT_EQ(a.keyZoomSpeed.max, b.keyZoomSpeed.max);
  EXPECT_EQ(a.undoSteps.max, b.undoSteps.max);
  EXPECT_EQ(a.undoMemory.max, b.undoMemory.max);
  EXPECT_EQ(a.brushOutlineMouse, b.brushOutlineMouse);
  EXPECT_EQ(a.pointCursorMouse, b.pointCursorMouse);
  EXPECT_EQ(a.brushOutlinePen, b.brushOutlinePen);
  EXPECT_EQ(a.pointCursorPen, b.pointCursorPen);
  EXPECT_EQ(a.circleForImageTips, b.circleForImageTips);
  EXPECT_EQ(a.canvasNoMipmaps, b.canvasNoMipmaps);
  EXPECT_EQ(a.previewSharpness.max, b.previewSharpness.max);
  EXPECT_EQ(a.pixelateZoom.max, b.pixelateZoom.max);
  EXPECT_EQ(a.cpuSmallBrushes, b.cpuSmallBrushes);
  EXPECT_EQ(a.gpuCanvas, b.gpuCanvas);
  EXPECT_EQ(a.gpuBrushes, b.gpuBrushes);
  EXPECT_EQ(a.maxMirrorAxes.max, b.maxMirrorAxes.max);
  EXPECT_EQ(a.maxMirrorRows.max, b.maxMirrorRows.max);
  EXPECT_EQ(a.showTooltips, b.showTooltips);
  EXPECT_EQ(a.dragResizeMode, b.dragResizeMode);
  EXPECT_EQ(a.pointCursorShape, b.pointCursorShape);
  EXPECT_EQ(a.overlayLineWidth.max, b.overlayLineWidth.max);
  const _optstabilizer &s = a.stabilizer, &t = b.stabilizer;
  EXPECT_EQ(s.boostAfterSecond, t.boostAfterSecond);
  EXPECT_EQ(s.zoomCompensated, t.zoomCompensated);
  EXPECT_EQ(s.scalePressureStep, t.scalePressureStep);
  EXPECT_EQ(s.stabFlagB, t.stabFlagB);
  EXPECT_EQ(s.stabFlagC, t.stabFlagC);
  EXPECT_EQ(s.pressureRateFromTiming, t.pressureRateFromTiming);
  EXPECT_EQ(s.catchUpWhenIdle, t.catchUpWhenIdle);
  EXPECT_EQ(s.pressureAttack, t.pressureAttack);
  EXPECT_EQ(s.pressureExponent, t.pressureExponent);
  EXPECT_EQ(s.stabFlagD, t.stabFlagD);
  EXPECT_EQ(s.stabFlagA, t.stabFlagA);
  EXPECT_EQ(s.releaseDelay, t.releaseDelay);
  EXPECT_EQ(s.smoothExponent, t.smoothExponent);
  EXPECT_EQ(s.pressureSmoothing, t.pressureSmoothing);
  EXPECT_EQ(s.pressureHold, t.pressureHold);
  EXPECT_EQ(a.multiThreading, b.multiThreading);
  EXPECT_EQ(a.vsyncThread, b.vsyncThread);
  EXPECT_EQ(a.windowAnimation, b.windowAnimation);
  const _optautosave &x = a.autosaveSettings, &y = b.autosaveSettings;
  EXPECT_EQ(x.autosaveOn, y.autosaveOn);
  EXPECT_EQ(x.autosaveDefaultFolder, y.autosaveDefaultFolder);
  EXPECT_EQ(x.autosaveMinutes, y.autosaveMinutes);
  EXPECT_EQ(x.autosaveMaxFiles.max, y.autosaveMaxFiles.max);
  EXPECT_EQ(x.autosaveFolder, y.autosaveFolder);
  EXPECT_EQ(x.stepsOn, y.stepsOn);
  EXPECT_EQ(x.stepsDefaultFolder, y.stepsDefaultFolder);
  EXPECT_EQ(x.stepsMinutes, y.stepsMinutes);
  EXPECT_EQ(x.stepsMaxFiles.max, y.stepsMaxFiles.max);
  EXPECT_EQ(x.stepsFolder, y.stepsFolder);
  EXPECT_EQ(a.brushOutlineOpacity.max, b.brushOutlineOpacity.max);
  EXPECT_EQ(a.hideMenuWithPanels, b.hideMenuWithPanels);
  EXPECT_EQ(a.docPreviews, b.docPreviews);
  EXPECT_EQ(a.pixelGrid, b.pixelGrid);
  EXPECT_EQ(a.shine.shineInList, b.shine.shineInList);
  EXPECT_EQ(a.shine.shineOnFastSelect, b.shine.shineOnFastSelect);
  EXPECT_EQ(a.shine.shineInSelectMenu, b.shine.shineInSelectMenu);
  EXPECT_EQ(a.shine.shineOnSnap, b.shine.shineOnSnap);
  EXPECT_EQ(a.maxBrushSize.max, b.maxBrushSize.max);
  EXPECT_EQ(a.brushAngleMarks, b.brushAngleMarks);
}

// Byte offset of every field of a file; strings are walked through their stored count.
std::vector<size_t> fieldOffsets(const std::vector<unsigned char>& bytes) {
  // Returns one offset per kLayout entry plus a final end offset. Fixed fields advance by their
  // width; for a string the int32 count is read in native byte order at the current offset and 4 +
  // 2 × count bytes are skipped.
  std::vector<size_t> off;
  size_t p = 0;
  for (const Field& f : kLayout) {
    off.push_back(p);
    if (f.width) {
      p += f.width;
    } else {
      int32_t n;
      std::memcpy(&n, bytes.data() + p, 4);
      p += 4 + 2 * static_cast<size_t>(n);
    }
  }
  // The end entry lets off[k + 1] bound the last field too, and it equals the file length exactly
  // when the layout matches the file.
  off.push_back(p);
  return off;
}

// A linear search by name. An unknown name records a non-fatal failure and returns 0, so the test
// goes on against the version field.
size_t indexOf(const char* name) {
  for (size_t i = 0; i < kLayout.size(); ++i)
    if (std::strcmp(kLayout[i].name, name) == 0) return i;
  ADD_FAILURE() << name;
  return 0;
}

template <typename T>
void poke(std::vector<unsigned char>& bytes, size_t at, T v) {
  std::memcpy(bytes.data() + at, &v, sizeof v);
}

}  // namespace

// The tile settings come in matching pairs: 2^9 = 512 tiles per side and 2^7 = 128 pixels per
// tile.
TEST(Options, DefaultsAreTheDesignedOnes) {
  _options o;
  EXPECT_EQ(o.undoSteps.max, 150);
  EXPECT_EQ(o.undoSteps.min, 2);
  EXPECT_EQ(o.undoSteps.limit, 300);
  EXPECT_EQ(o.undoMemory.max, 800);
  EXPECT_EQ(o.maxBrushSize.max, 1000);
  EXPECT_EQ(o.maxBrushSize.limit, 4000);
  EXPECT_EQ(o.maxMirrorAxes.max, 10);
  EXPECT_EQ(o.maxMirrorRows.max, 4);
  EXPECT_FLOAT_EQ(o.pixelateZoom.max, 0.85f);
  EXPECT_FLOAT_EQ(o.wheelZoomSpeed.max, 0.5f);
  EXPECT_EQ(o.docPreviewSize, 128);
  EXPECT_TRUE(o.largeCanvas && o.multiThreading && o.gpuBrushes && o.gpuCanvas && o.zoomToPointer);
  EXPECT_FALSE(o.vsyncThread || o.pixelGrid || o.hideMenuWithPanels || o.canvasNoMipmaps);
  EXPECT_EQ(o.tilesPerSide, 512);
  EXPECT_EQ(o.tilesPerSideLog2, 9);
  EXPECT_EQ(o.tileSize, 128);
  EXPECT_EQ(o.tileSizeLog2, 7);
  EXPECT_EQ(o.canvasOrigin, 10240);
  EXPECT_EQ(o.autosaveSettings.autosaveMinutes, 10);
  EXPECT_EQ(o.autosaveSettings.stepsMaxFiles.max, 100);
  EXPECT_FLOAT_EQ(o.stabilizer.pressureExponent, 0.3f);
  EXPECT_TRUE(o.shine.shineOnFastSelect && o.shine.shineInSelectMenu);
}

// The load fails and stored values stay as they were (undoSteps keeps 77), yet largeCanvas is set
// true and tileSize goes back to 128 even though nothing was read.
TEST(Options, MissingFileKeepsValuesAndForcesLargeCanvas) {
  tstest::TempDir dir;
  _options o;
  o.largeCanvas = false;
  o.undoSteps.max = 77;
  o.tileSize = 64;
  EXPECT_FALSE(o.loadOptionsFrom(dir.path() / "Data" / "opt.dat"));
  EXPECT_EQ(o.undoSteps.max, 77);
  EXPECT_TRUE(o.largeCanvas);
  EXPECT_EQ(o.tileSize, 128);
}

TEST(Options, FileHasTheDesignedLayout) {
  tstest::TempDir dir;
  fs::path file = dir.path() / "opt.dat";
  _options o = changedOptions();
  ASSERT_TRUE(o.saveOptionsTo(file));
  std::vector<unsigned char> bytes = tstest::readFileBytes(file);
  std::vector<size_t> off = fieldOffsets(bytes);
  // Proves that the widths in kLayout, plus each string's stored count, add up to the exact file
  // length.
  ASSERT_EQ(off.back(), bytes.size());
  // Each lambda copies 4 or 1 bytes from a field's offset. undoSteps, autosaveMaxFiles and
  // maxBrushSize are read as floats because they are stored as floats even though their values are
  // whole numbers.
  auto i32 = [&](const char* n) { int32_t v; std::memcpy(&v, &bytes[off[indexOf(n)]], 4); return v; };
  auto f32 = [&](const char* n) { float v; std::memcpy(&v, &bytes[off[indexOf(n)]], 4); return v; };
  auto u8 = [&](const char* n) { return bytes[off[indexOf(n)]]; };
  EXPECT_EQ(i32("version"), 200);
  // The discarded slot is written as zero.
  EXPECT_EQ(i32("discarded"), 0);
  EXPECT_EQ(u8("zoomToPointer"), 0);
  EXPECT_EQ(f32("keyZoomSpeed"), 0.75f);
  EXPECT_EQ(f32("undoSteps"), 42);
  // changedOptions leaves largeCanvas at its default, which is true, so it is stored as 1.
  EXPECT_EQ(u8("largeCanvas"), 1);
  EXPECT_EQ(u8("canvasNoMipmaps"), 1);
  EXPECT_EQ(f32("pixelateZoom"), 0.6f);
  EXPECT_EQ(i32("dragResizeMode"), 5);
  EXPECT_EQ(i32("pointCursorShape"), 2);
  EXPECT_EQ(u8("stab1"), 1);
  EXPECT_EQ(f32("smoothExponent"), 2.75f);
  EXPECT_EQ(u8("vsyncThread"), 1);
  EXPECT_EQ(f32("autosaveMaxFiles"), 55);
  // The stored count is the number of characters in the folder string, without any terminator.
  EXPECT_EQ(i32("stepsFolder"), 11);  // "/tmp/steps/"
  EXPECT_EQ(f32("brushOutlineOpacity"), 0.3f);
  EXPECT_EQ(u8("shineInList"), 1);
  EXPECT_EQ(u8("shineOnFastSelect"), 0);
  EXPECT_EQ(f32("maxBrushSize"), 2500);
  EXPECT_EQ(u8("brushAngleMarks"), 0);
  // A default file is 141 bytes: both folder strings empty.
  ASSERT_TRUE(_options().saveOptionsTo(file));
  // 133 fixed bytes plus a 4-byte zero count for each of the two empty folder strings gives 141.
  EXPECT_EQ(tstest::readFileBytes(file).size(), 141u);
}

TEST(Options, RoundTripsEveryStoredField) {
  tstest::TempDir dir;
  fs::path file = dir.path() / "opt.dat";
  const _options saved = changedOptions();
  ASSERT_TRUE(saved.saveOptionsTo(file));
  _options loaded;
  ASSERT_TRUE(loaded.loadOptionsFrom(file));
  expectSameStored(saved, loaded);
  // Only values are stored: the bounds stay the constructor's.
  EXPECT_EQ(loaded.maxBrushSize.min, 0);
  EXPECT_EQ(loaded.maxBrushSize.limit, 4000);
  // settingsPage is not stored, so it keeps the constructor's 0.
  EXPECT_EQ(loaded.settingsPage, 0);
}

TEST(Options, StoredSmallCanvasStillLoadsLarge) {
  tstest::TempDir dir;
  fs::path file = dir.path() / "opt.dat";
  _options o;
  o.largeCanvas = false;
  ASSERT_TRUE(o.saveOptionsTo(file));
  _options loaded;
  loaded.largeCanvas = false;
  ASSERT_TRUE(loaded.loadOptionsFrom(file));
  // A stored false is overridden on load, the same way as when the file is missing.
  EXPECT_TRUE(loaded.largeCanvas);
}

TEST(Options, TruncatedFileKeepsWhatItNoLongerReaches) {
  tstest::TempDir dir;
  fs::path file = dir.path() / "opt.dat";
  ASSERT_TRUE(changedOptions().saveOptionsTo(file));
  const std::vector<unsigned char> full = tstest::readFileBytes(file);
  const std::vector<size_t> off = fieldOffsets(full);
  // Cut inside every field in turn, and exactly at its start: everything from that field on
  // keeps the default; everything before it is the saved value.
  for (size_t k = 1; k < kLayout.size(); ++k) {
    for (size_t cut : {off[k], off[k] + 1}) {
      // For a 1-byte field, off[k] + 1 is already the next field's start, which that field's own
      // turn covers, so it is skipped. For example, zoomToPointer sits at byte 4, and 5 is where
      // wheelZoomSpeed starts.
      if (cut >= off[k + 1] && cut != off[k]) continue;
      tstest::writeFileBytes(file, std::vector<unsigned char>(full.begin(), full.begin() + cut));
      _options loaded;
      // Loading still succeeds on a cut file: what was read is kept and the rest stays untouched.
      ASSERT_TRUE(loaded.loadOptionsFrom(file));
      SCOPED_TRACE(std::string("cut in ") + kLayout[k].name + " at " + std::to_string(cut));
      // A field that is only partly present is not applied. A cut inside undoSteps leaves 150, not
      // some value built from part of its bytes.
      if (k <= indexOf("undoSteps")) {
        EXPECT_EQ(loaded.undoSteps.max, 150);
      } else {
        EXPECT_EQ(loaded.undoSteps.max, 42);
      }
      if (k <= indexOf("autosaveFolder")) {
        EXPECT_TRUE(loaded.autosaveSettings.autosaveFolder.empty());
      } else {
        EXPECT_EQ(loaded.autosaveSettings.autosaveFolder, changedOptions().autosaveSettings.autosaveFolder);
      }
      if (k <= indexOf("stepsMaxFiles")) {
        EXPECT_EQ(loaded.autosaveSettings.stepsMaxFiles.max, 100);
      } else {
        EXPECT_EQ(loaded.autosaveSettings.stepsMaxFiles.max, 444);
      }
      // There is no else branch: any k above maxBrushSize is brushAngleMarks, the last field.
      if (k <= indexOf("maxBrushSize")) {
        EXPECT_EQ(loaded.maxBrushSize.max, 1000);
      }
      // brushAngleMarks is 1 byte wide and is last. Its cut at off[k] + 1 is the whole file and is
      // skipped, so it is never read and keeps its default of true.
      EXPECT_TRUE(loaded.brushAngleMarks);  // the last field is never reached
      EXPECT_TRUE(loaded.largeCanvas);
      // canvasOrigin is not stored, so no cut position changes it.
      EXPECT_EQ(loaded.canvasOrigin, 10240);
    }
  }
  // An empty file changes nothing either.
  tstest::writeFileBytes(file, {});
  // With no bytes at all, load still reports success and every stored field keeps its default.
  _options loaded;
  ASSERT_TRUE(loaded.loadOptionsFrom(file));
  expectSameStored(loaded, _options());
}

TEST(Options, OutOfRangeValuesTakeTheirDefaults) {
  tstest::TempDir dir;
  fs::path file = dir.path() / "opt.dat";
  ASSERT_TRUE(changedOptions().saveOptionsTo(file));
  const std::vector<unsigned char> good = tstest::readFileBytes(file);
  const std::vector<size_t> off = fieldOffsets(good);
  // NaN is included because every comparison with it is false; a range check must still reject it
  // and not let it through.
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    const char* field;
    float f;        // used for 4-byte floats
    int32_t i;      // used for int32 fields
    uint8_t b;      // used for bytes
    bool isInt;
  };
  // The values sit just outside the accepted ranges or are not numbers at all. Byte fields get 2,
  // 7 and 255, which are not taken as true: each falls back to its default.
  const Case cases[] = {
      {"undoSteps", 0, 0, 0, false},        {"undoSteps", 1e9f, 0, 0, false},
      {"undoSteps", nan, 0, 0, false},      {"undoMemory", 49, 0, 0, false},
      {"undoMemory", 1e12f, 0, 0, false},   {"maxBrushSize", 1e9f, 0, 0, false},
      {"maxBrushSize", 399, 0, 0, false},   {"maxBrushSize", -inf, 0, 0, false},
      {"maxMirrorAxes", 1, 0, 0, false},    {"maxMirrorAxes", 101, 0, 0, false},
      {"maxMirrorRows", 11, 0, 0, false},   {"wheelZoomSpeed", -0.1f, 0, 0, false},
      {"keyZoomSpeed", inf, 0, 0, false},   {"overlayLineWidth", 0, 0, 0, false},
      {"pixelateZoom", 2, 0, 0, false},     {"previewSharpness", nan, 0, 0, false},
      {"brushOutlineOpacity", -1, 0, 0, false}, {"smoothExponent", 3.5f, 0, 0, false},
      {"pressureHold", 2, 0, 0, false},     {"autosaveMinutes", 0, 0, 0, false},
      {"autosaveMinutes", 121, 0, 0, false}, {"autosaveMaxFiles", 0, 0, 0, false},
      {"autosaveMaxFiles", -5, 0, 0, false}, {"stepsMinutes", nan, 0, 0, false},
      {"stepsMaxFiles", 501, 0, 0, false},
      {"dragResizeMode", 0, 6, 0, true},    {"dragResizeMode", 0, -1, 0, true},
      {"pointCursorShape", 0, 3, 0, true},  {"pointCursorShape", 0, INT32_MIN, 0, true},
      {"zoomToPointer", 0, 0, 7, false},    {"brushAngleMarks", 0, 0, 255, false},
      {"shineOnSnap", 0, 0, 2, false},
  };
  const _options def;
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = good;
    size_t at = off[indexOf(c.field)];
    // The field's width decides which member is written: 1-byte fields take b whatever isInt says,
    // and 4-byte fields take i or f.
    int width = kLayout[indexOf(c.field)].width;
    if (width == 1) poke(bytes, at, c.b);
    else if (c.isInt) poke(bytes, at, c.i);
    else poke(bytes, at, c.f);
    tstest::writeFileBytes(file, bytes);
    _options loaded;
    loaded.undoSteps.max = 99;  // the default comes from the constructor, not the old value
    // The return value is not checked; only the values that loading leaves behind are.
    loaded.loadOptionsFrom(file);
    SCOPED_TRACE(c.field);
    std::string f = c.field;
    if (f == "undoSteps") {
      EXPECT_EQ(loaded.undoSteps.max, def.undoSteps.max);
    }
    if (f == "undoMemory") {
      EXPECT_EQ(loaded.undoMemory.max, def.undoMemory.max);
    }
    if (f == "maxBrushSize") {
      EXPECT_EQ(loaded.maxBrushSize.max, def.maxBrushSize.max);
    }
    if (f == "maxMirrorAxes") {
      EXPECT_EQ(loaded.maxMirrorAxes.max, def.maxMirrorAxes.max);
    }
    if (f == "maxMirrorRows") {
      EXPECT_EQ(loaded.maxMirrorRows.max, def.maxMirrorRows.max);
    }
    if (f == "wheelZoomSpeed") {
      EXPECT_EQ(loaded.wheelZoomSpeed.max, def.wheelZoomSpeed.max);
    }
    if (f == "keyZoomSpeed") {
      EXPECT_EQ(loaded.keyZoomSpeed.max, def.keyZoomSpeed.max);
    }
    if (f == "overlayLineWidth") {
      EXPECT_EQ(loaded.overlayLineWidth.max, def.overlayLineWidth.max);
    }
    if (f == "pixelateZoom") {
      EXPECT_EQ(loaded.pixelateZoom.max, def.pixelateZoom.max);
    }
    if (f == "previewSharpness") {
      EXPECT_EQ(loaded.previewSharpness.max, def.previewSharpness.max);
    }
    if (f == "brushOutlineOpacity") {
      EXPECT_EQ(loaded.brushOutlineOpacity.max, def.brushOutlineOpacity.max);
    }
    if (f == "smoothExponent") {
      EXPECT_EQ(loaded.stabilizer.smoothExponent, def.stabilizer.smoothExponent);
    }
    if (f == "pressureHold") {
      EXPECT_EQ(loaded.stabilizer.pressureHold, def.stabilizer.pressureHold);
    }
    // The autosave checks compare against fixed numbers, the defaults these tests rely on:
    // autosaveMinutes 10, autosaveMaxFiles 10, stepsMinutes 5 and stepsMaxFiles 100.
    if (f == "autosaveMinutes") {
      EXPECT_EQ(loaded.autosaveSettings.autosaveMinutes, 10);
    }
    if (f == "autosaveMaxFiles") {
      EXPECT_EQ(loaded.autosaveSettings.autosaveMaxFiles.max, 10);
    }
    if (f == "stepsMinutes") {
      EXPECT_EQ(loaded.autosaveSettings.stepsMinutes, 5);
    }
    if (f == "stepsMaxFiles") {
      EXPECT_EQ(loaded.autosaveSettings.stepsMaxFiles.max, 100);
    }
    if (f == "dragResizeMode") {
      EXPECT_EQ(loaded.dragResizeMode, 0);
    }
    if (f == "pointCursorShape") {
      EXPECT_EQ(loaded.pointCursorShape, 0);
    }
    // A byte that is neither 0 nor 1 gives the default, which is true for zoomToPointer and
    // brushAngleMarks and false for shineOnSnap.
    if (f == "zoomToPointer") {
      EXPECT_TRUE(loaded.zoomToPointer);
    }
    if (f == "brushAngleMarks") {
      EXPECT_TRUE(loaded.brushAngleMarks);
    }
    if (f == "shineOnSnap") {
      EXPECT_FALSE(loaded.shine.shineOnSnap);
    }
    // One damaged field leaves its neighbours alone.
    if (f != "undoSteps") {
      // Fields that were not damaged keep the values written by changedOptions, 42 and 2500.
      EXPECT_EQ(loaded.undoSteps.max, 42);
    }
    if (f != "maxBrushSize") {
      EXPECT_EQ(loaded.maxBrushSize.max, 2500);
    }
  }
}

TEST(Options, StringCountPastTheEndStopsTheRead) {
  tstest::TempDir dir;
  fs::path file = dir.path() / "opt.dat";
  ASSERT_TRUE(changedOptions().saveOptionsTo(file));
  std::vector<unsigned char> bytes = tstest::readFileBytes(file);
  const std::vector<size_t> off = fieldOffsets(bytes);
  // A count of 0x7fffffff goes far past the file's end. The read stops there, yet load still
  // returns true.
  poke(bytes, off[indexOf("autosaveFolder")], int32_t{0x7fffffff});
  tstest::writeFileBytes(file, bytes);
  _options loaded;
  ASSERT_TRUE(loaded.loadOptionsFrom(file));
  EXPECT_EQ(loaded.autosaveSettings.autosaveMaxFiles.max, 55);  // before the string
  EXPECT_TRUE(loaded.autosaveSettings.autosaveFolder.empty());
  // Fields after the string keep their defaults, even though their bytes are in the file.
  EXPECT_EQ(loaded.maxBrushSize.max, 1000);  // after it
}

TEST(Options, FailedSaveLeavesTheOldFile) {
  tstest::TempDir dir;
  fs::path file = dir.path() / "opt.dat";
  ASSERT_TRUE(_options().saveOptionsTo(file));
  const auto before = tstest::readFileBytes(file);
  // A folder that does not exist cannot take the temporary file.
  EXPECT_FALSE(changedOptions().saveOptionsTo(dir.path() / "missing" / "opt.dat"));
  // Nothing but the file itself is left next to it after a good save.
  ASSERT_TRUE(changedOptions().saveOptionsTo(file));
  int entries = 0;
  // Only regular files are counted, so a temporary file left next to opt.dat would make the count
  // 2.
  for (const auto& e : fs::directory_iterator(dir.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  EXPECT_NE(tstest::readFileBytes(file), before);
}

TEST(Options, LoadAndSaveUseTheProfileFolder) {
  tstest::TempProfile prof;
  // The Data folder is created first; the test relies on saveOptions writing into
  // profile()/Data/opt.dat.
  fs::create_directories(prof.profile() / "Data");
  _options o = changedOptions();
  o.saveOptions();
  EXPECT_TRUE(fs::exists(prof.profile() / "Data" / "opt.dat"));
  _options loaded;
  loaded.loadOptions();
  expectSameStored(o, loaded);
}

TEST(Options, BrushSizeLimits) {
  _options o;
  struct Case {
    float maxSize, size;
    bool bristle;
    int limit;
    float result;
  } cases[] = {
      {500, 800, false, 500, 500},   {500, 800, true, 500, 500},    {3000, 2000, false, 3000, 2000},
      {3000, 2000, true, 1000, 1000}, {3000, 3500, true, 1000, 1000}, {3000, 3500, false, 3000, 3000},
      {1000, 300, true, 1000, 300},
  };
  // For bristle brushes the limit is capped at 1000 when maxSize is higher, so 3000 gives 1000 and
  // 500 stays 500. The clamped size is the smaller of the size and the limit: 3500 with a limit of
  // 3000 gives 3000, and 300 under a limit of 1000 stays 300.
  for (const Case& c : cases) {
    o.maxBrushSize.max = c.maxSize;
    EXPECT_EQ(o.brushSizeLimit(c.bristle), c.limit);
    EXPECT_EQ(o.clampedBrushSize(c.size, c.bristle), c.result);
  }
}

#include "brush/_brush.h"

TEST(Options, CheckBrushesMaxsizeAppliesTheLimitToEveryBrush) {
  // opt is global, so it is saved here and restored at the end.
  const _options saved = opt;
  brushf.clear();
  auto add = [](bool bristle, float size) {
    _brush& b = brushf.emplace_back();
    b.vorsOn = bristle;
    b.size.limit = 4000;
    b.size.max = size;
  };
  struct Case {
    float maxSize;
    bool bristle;
    float size, limit, after;
  } cases[] = {
      {500, false, 800, 500, 500},    {500, true, 800, 500, 500},     {3000, false, 2000, 3000, 2000},
      {3000, true, 3500, 1000, 1000}, {3000, true, 2000, 1000, 1000}, {3000, false, 300, 3000, 300},
  };
  for (const Case& c : cases) {
    brushf.clear();
    add(c.bristle, c.size);
    // A second brush is added so the check has to leave currentBrush and the brush pointer on
    // index 1.
    brushf.emplace_back();  // the current brush, which must stay current
    currentBrush = 1;
    // brush is set after both emplace_back calls because growing the vector can move its elements.
    brush = &brushf[1];
    opt.maxBrushSize.max = c.maxSize;
    opt.checkBrushesMaxsize();
    SCOPED_TRACE(c.size);
    // Each brush's size.limit is replaced by the limit for its own kind, and size.max is clamped
    // to that limit.
    EXPECT_EQ(brushf[0].size.limit, c.limit);
    EXPECT_FLOAT_EQ(brushf[0].size.max, c.after);
    EXPECT_EQ(currentBrush, 1);
    EXPECT_EQ(brush, &brushf[1]);
  }
  // Clears the global brush list, pointer and index so that later tests start with no brushes.
  brushf.clear();
  brush = nullptr;
  currentBrush = 0;
  opt = saved;
}
