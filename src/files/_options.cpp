// Application options `opt` and their file "Data/opt.dat" (declared in _options.h).
#include "files/_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "brush/_brush.h"
#include "files/_autosave.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;

namespace {

// A value from the file stands only when it is finite and inside the range its slider allows;
// otherwise the default holds, so a damaged file can never reach an allocation or an index.
float inRange(float v, float lo, float hi, float def) {
  return (std::isfinite(v) && v >= lo && v <= hi) ? v : def;
}
int32_t inRange(int32_t v, int32_t lo, int32_t hi, int32_t def) { return (v >= lo && v <= hi) ? v : def; }

// Sequential reader: once a field runs past the end of the file, it and every later field stay
// as they were.
class _optreader {
 public:
  explicit _optreader(FILE* f) : f_(f) {}
  bool raw(void* p, size_t n) {
    if (!ok_) return false;
    if (std::fread(p, 1, n, f_) != n) ok_ = false;
    return ok_;
  }
  // A word taken as it stands.
  void word(int32_t& v) { raw(&v, 4); }
  void i32(int32_t& v, int32_t lo, int32_t hi, int32_t def) {
    int32_t x;
    if (raw(&x, 4)) v = inRange(x, lo, hi, def);
  }
  void f32(float& v, float lo, float hi, float def) {
    float x;
    if (raw(&x, 4)) v = inRange(x, lo, hi, def);
  }
  void prop(_property& p, const _property& def) { f32(p.max, def.min, def.limit, def.max); }
  void prop(_property& p, const _property& def, float floor) { f32(p.max, floor, def.limit, def.max); }
  // Booleans are single bytes in this file; anything but 0 or 1 is damage.
  void b8(bool& v, bool def) {
    uint8_t x;
    if (raw(&x, 1)) v = x == 0 ? false : x == 1 ? true : def;
  }
  void str(std::wstring& s) {
    if (!ok_) return;
    std::wstring x = s;
    int n = freadWstringFromFile(x, f_);
    // A count cut off by the end of the file stops the read here.
    if (n == 0 || std::feof(f_) || std::ferror(f_)) {
      ok_ = false;
      return;
    }
    // An empty stored folder keeps the folder as it was.
    if (!x.empty()) s = x;
  }
  bool ok() const { return ok_; }

 private:
  FILE* f_;
  bool ok_ = true;
};

class _optwriter {
 public:
  explicit _optwriter(FILE* f) : f_(f) {}
  void raw(const void* p, size_t n) {
    if (ok_ && std::fwrite(p, 1, n, f_) != n) ok_ = false;
  }
  void word(int32_t v) { raw(&v, 4); }
  void i32(int32_t v, int32_t, int32_t, int32_t) { word(v); }
  void f32(float v, float, float, float) { raw(&v, 4); }
  void prop(const _property& p, const _property&, float = 0) { raw(&p.max, 4); }
  void b8(bool v, bool) {
    uint8_t x = v ? 1 : 0;
    raw(&x, 1);
  }
  void str(const std::wstring& s) {
    if (!ok_) return;
    fwriteWstringToFile(s, f_);
    if (std::ferror(f_)) ok_ = false;
  }
  bool ok() const { return ok_ && !std::ferror(f_); }

 private:
  FILE* f_;
  bool ok_ = true;
};

// The record's fields in file order, walked by the reader and the writer alike so the two cannot
// drift apart. Each field names its default and, for numbers, the range a stored value must lie in
// (the writer ignores both).
template <class Io, class O>
void optionFields(Io& io, O& o, const _options& def) {
  const _optstabilizer& ds = def.stabilizer;
  const _optautosave& da = def.autosaveSettings;
  const _optshine& dh = def.shine;
  int32_t version = o.fileVersion;  // read, never compared
  io.word(version);
  io.b8(o.zoomToPointer, def.zoomToPointer);
  io.prop(o.wheelZoomSpeed, def.wheelZoomSpeed);
  io.prop(o.keyZoomSpeed, def.keyZoomSpeed);
  int32_t unused = 0;
  io.word(unused);
  io.prop(o.undoSteps, def.undoSteps);
  io.prop(o.undoMemory, def.undoMemory);
  io.b8(o.largeCanvas, def.largeCanvas);
  io.b8(o.brushOutlineMouse, def.brushOutlineMouse);
  io.b8(o.pointCursorMouse, def.pointCursorMouse);
  io.b8(o.brushOutlinePen, def.brushOutlinePen);
  io.b8(o.pointCursorPen, def.pointCursorPen);
  io.b8(o.circleForImageTips, def.circleForImageTips);
  io.b8(o.canvasNoMipmaps, def.canvasNoMipmaps);
  io.prop(o.previewSharpness, def.previewSharpness);
  io.prop(o.pixelateZoom, def.pixelateZoom);
  io.b8(o.cpuSmallBrushes, def.cpuSmallBrushes);
  io.b8(o.gpuCanvas, def.gpuCanvas);
  io.b8(o.gpuBrushes, def.gpuBrushes);
  io.prop(o.maxMirrorAxes, def.maxMirrorAxes);
  io.prop(o.maxMirrorRows, def.maxMirrorRows);
  io.b8(o.showTooltips, def.showTooltips);
  io.i32(o.dragResizeMode, 0, 5, def.dragResizeMode);
  io.i32(o.pointCursorShape, 0, 2, def.pointCursorShape);
  io.prop(o.overlayLineWidth, def.overlayLineWidth, 1.0f);

  auto& s = o.stabilizer;
  io.b8(s.boostAfterSecond, ds.boostAfterSecond);
  io.b8(s.zoomCompensated, ds.zoomCompensated);
  io.b8(s.scalePressureStep, ds.scalePressureStep);
  io.b8(s.stabFlagB, ds.stabFlagB);
  io.b8(s.stabFlagC, ds.stabFlagC);
  io.b8(s.pressureRateFromTiming, ds.pressureRateFromTiming);
  io.b8(s.catchUpWhenIdle, ds.catchUpWhenIdle);
  io.b8(s.pressureAttack, ds.pressureAttack);
  io.f32(s.pressureExponent, 0, 1, ds.pressureExponent);
  io.b8(s.stabFlagD, ds.stabFlagD);
  io.b8(s.stabFlagA, ds.stabFlagA);
  io.f32(s.releaseDelay, 0, 1, ds.releaseDelay);
  io.f32(s.smoothExponent, 0, 3, ds.smoothExponent);
  io.f32(s.pressureSmoothing, 0, 1, ds.pressureSmoothing);
  io.f32(s.pressureHold, 0, 1.1f, ds.pressureHold);

  io.b8(o.multiThreading, def.multiThreading);
  io.b8(o.vsyncThread, def.vsyncThread);
  io.b8(o.windowAnimation, def.windowAnimation);

  // Intervals as the settings window accepts them (1..120 minutes); at least three files kept,
  // so pruning can never empty a folder.
  auto& a = o.autosaveSettings;
  io.b8(a.autosaveOn, da.autosaveOn);
  io.b8(a.autosaveDefaultFolder, da.autosaveDefaultFolder);
  io.f32(a.autosaveMinutes, 1, 120, da.autosaveMinutes);
  io.prop(a.autosaveMaxFiles, da.autosaveMaxFiles, 3);
  io.str(a.autosaveFolder);
  io.b8(a.stepsOn, da.stepsOn);
  io.b8(a.stepsDefaultFolder, da.stepsDefaultFolder);
  io.f32(a.stepsMinutes, 1, 120, da.stepsMinutes);
  io.prop(a.stepsMaxFiles, da.stepsMaxFiles, 3);
  io.str(a.stepsFolder);

  io.prop(o.brushOutlineOpacity, def.brushOutlineOpacity);
  io.b8(o.hideMenuWithPanels, def.hideMenuWithPanels);
  io.b8(o.docPreviews, def.docPreviews);
  io.b8(o.pixelGrid, def.pixelGrid);
  io.b8(o.shine.shineInList, dh.shineInList);
  io.b8(o.shine.shineOnFastSelect, dh.shineOnFastSelect);
  io.b8(o.shine.shineInSelectMenu, dh.shineInSelectMenu);
  io.b8(o.shine.shineOnSnap, dh.shineOnSnap);
  // The slider never goes below 400, so a smaller stored value is damage too.
  io.prop(o.maxBrushSize, def.maxBrushSize, 400);
  io.b8(o.brushAngleMarks, def.brushAngleMarks);
}

fs::path optionsPath() { return fs::path(appPath(L"Data/opt.dat")); }

}  // namespace

void _options::setTileGeometry() {
  tilesPerSide = 512;
  tilesPerSideLog2 = 9;
  tileSize = 128;
  tileSizeLog2 = 7;
  canvasOrigin = 10240;
}

bool _options::loadOptionsFrom(const fs::path& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    largeCanvas = true;
    setTileGeometry();
    return false;
  }
  // Read into a copy, so the defaults of out-of-range values come from a fresh record and nothing
  // is half-applied if reading throws.
  const _options def;
  _options o = *this;
  _optreader r(f);
  optionFields(r, o, def);
  std::fclose(f);

  *this = o;
  largeCanvas = true;
  setTileGeometry();
  return true;
}

bool _options::saveOptionsTo(const fs::path& file) const {
  _atomicfile af(file.wstring());
  if (!af.ok()) return false;
  _optwriter w(af.f());
  optionFields(w, *this, _options());

  if (!w.ok()) af.fail();
  return af.commit();
}

void _options::loadOptions() {
  loadOptionsFrom(optionsPath());
  static_cast<_optautosave&>(autosave) = autosaveSettings;
  // pending: hand `stabilizer` and `shine` to stabglob and shinel.
}

void _options::saveOptions() {
  autosaveSettings = autosave;
  fs::path file = optionsPath();
  if (!saveOptionsTo(file)) {
    MessageBoxW(0, L"Can not save the settings to " + file.wstring(), L"Application", 0);
  }
}

int _options::brushSizeLimit(bool bristle) const {
  int m = static_cast<int>(maxBrushSize.max);
  return bristle ? std::min(m, 1000) : m;
}

float _options::clampedBrushSize(float size, bool bristle) const {
  // A bristle brush between 1000 and the maximum comes down to its own limit as well.
  float limit = static_cast<float>(brushSizeLimit(bristle));
  return size > limit ? limit : size;
}

void _options::checkBrushesMaxsize() {
  _brush* savedBrush = brush;
  int savedIndex = currentBrush;
  for (size_t i = 0; i < brushf.size(); ++i) {
    _brush& b = brushf[i];
    float limit = static_cast<float>(brushSizeLimit(b.vorsOn));
    b.size.limit = limit;
    float target = clampedBrushSize(b.size.max, b.vorsOn);
    if (b.size.max > target && b.size.max > 0) {
      // Resized as the current brush, so a linked partner follows as it would under the user.
      currentBrush = static_cast<int>(i);
      brush = &b;
      b.sizeChange(target / b.size.max, true);
      b.size.max = std::min(b.size.max, limit);
    }
  }
  currentBrush = savedIndex;
  brush = savedBrush;
}
