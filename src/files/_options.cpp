#include "files/_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "brush/_brush.h"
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
  void i32(int32_t v) { raw(&v, 4); }
  void f32(float v) { raw(&v, 4); }
  void b8(bool v) {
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
  const _optstabilizer& ds = def.stabilizer;
  const _optautosave& da = def.autosaveSettings;
  const _optshine& dh = def.shine;
  _optreader r(f);

  int32_t version;
  r.raw(&version, 4);  // read, never compared
  r.b8(o.zoomToPointer, def.zoomToPointer);
  r.prop(o.wheelZoomSpeed, def.wheelZoomSpeed);
  r.prop(o.keyZoomSpeed, def.keyZoomSpeed);
  int32_t unused;
  r.raw(&unused, 4);
  r.prop(o.undoSteps, def.undoSteps);
  r.prop(o.undoMemory, def.undoMemory);
  r.b8(o.largeCanvas, def.largeCanvas);
  r.b8(o.brushOutlineMouse, def.brushOutlineMouse);
  r.b8(o.pointCursorMouse, def.pointCursorMouse);
  r.b8(o.brushOutlinePen, def.brushOutlinePen);
  r.b8(o.pointCursorPen, def.pointCursorPen);
  r.b8(o.circleForImageTips, def.circleForImageTips);
  r.b8(o.canvasNoMipmaps, def.canvasNoMipmaps);
  r.prop(o.previewSharpness, def.previewSharpness);
  r.prop(o.pixelateZoom, def.pixelateZoom);
  r.b8(o.cpuSmallBrushes, def.cpuSmallBrushes);
  r.b8(o.gpuCanvas, def.gpuCanvas);
  r.b8(o.gpuBrushes, def.gpuBrushes);
  r.prop(o.maxMirrorAxes, def.maxMirrorAxes);
  r.prop(o.maxMirrorRows, def.maxMirrorRows);
  r.b8(o.showTooltips, def.showTooltips);
  r.i32(o.dragResizeMode, 0, 5, def.dragResizeMode);
  r.i32(o.pointCursorShape, 0, 2, def.pointCursorShape);
  r.prop(o.overlayLineWidth, def.overlayLineWidth, 1.0f);

  _optstabilizer& s = o.stabilizer;
  r.b8(s.boostAfterSecond, ds.boostAfterSecond);
  r.b8(s.zoomCompensated, ds.zoomCompensated);
  r.b8(s.scalePressureStep, ds.scalePressureStep);
  r.b8(s.stabFlagB, ds.stabFlagB);
  r.b8(s.stabFlagC, ds.stabFlagC);
  r.b8(s.pressureRateFromTiming, ds.pressureRateFromTiming);
  r.b8(s.catchUpWhenIdle, ds.catchUpWhenIdle);
  r.b8(s.pressureAttack, ds.pressureAttack);
  r.f32(s.pressureExponent, 0, 1, ds.pressureExponent);
  r.b8(s.stabFlagD, ds.stabFlagD);
  r.b8(s.stabFlagA, ds.stabFlagA);
  r.f32(s.releaseDelay, 0, 1, ds.releaseDelay);
  r.f32(s.smoothExponent, 0, 3, ds.smoothExponent);
  r.f32(s.pressureSmoothing, 0, 1, ds.pressureSmoothing);
  r.f32(s.pressureHold, 0, 1.1f, ds.pressureHold);

  r.b8(o.multiThreading, def.multiThreading);
  r.b8(o.vsyncThread, def.vsyncThread);
  r.b8(o.windowAnimation, def.windowAnimation);

  // Intervals as the settings window accepts them (1..120 minutes); at least three files kept,
  // so pruning can never empty a folder.
  _optautosave& a = o.autosaveSettings;
  r.b8(a.autosaveOn, da.autosaveOn);
  r.b8(a.autosaveDefaultFolder, da.autosaveDefaultFolder);
  r.f32(a.autosaveMinutes, 1, 120, da.autosaveMinutes);
  r.prop(a.autosaveMaxFiles, da.autosaveMaxFiles, 3);
  r.str(a.autosaveFolder);
  r.b8(a.stepsOn, da.stepsOn);
  r.b8(a.stepsDefaultFolder, da.stepsDefaultFolder);
  r.f32(a.stepsMinutes, 1, 120, da.stepsMinutes);
  r.prop(a.stepsMaxFiles, da.stepsMaxFiles, 3);
  r.str(a.stepsFolder);

  r.prop(o.brushOutlineOpacity, def.brushOutlineOpacity);
  r.b8(o.hideMenuWithPanels, def.hideMenuWithPanels);
  r.b8(o.docPreviews, def.docPreviews);
  r.b8(o.pixelGrid, def.pixelGrid);
  r.b8(o.shine.shineInList, dh.shineInList);
  r.b8(o.shine.shineOnFastSelect, dh.shineOnFastSelect);
  r.b8(o.shine.shineInSelectMenu, dh.shineInSelectMenu);
  r.b8(o.shine.shineOnSnap, dh.shineOnSnap);
  // The slider never goes below 400, so a smaller stored value is damage too.
  r.prop(o.maxBrushSize, def.maxBrushSize, 400);
  r.b8(o.brushAngleMarks, def.brushAngleMarks);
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
  const _optstabilizer& s = stabilizer;
  const _optautosave& a = autosaveSettings;

  w.i32(fileVersion);
  w.b8(zoomToPointer);
  w.f32(wheelZoomSpeed.max);
  w.f32(keyZoomSpeed.max);
  w.i32(0);
  w.f32(undoSteps.max);
  w.f32(undoMemory.max);
  w.b8(largeCanvas);
  w.b8(brushOutlineMouse);
  w.b8(pointCursorMouse);
  w.b8(brushOutlinePen);
  w.b8(pointCursorPen);
  w.b8(circleForImageTips);
  w.b8(canvasNoMipmaps);
  w.f32(previewSharpness.max);
  w.f32(pixelateZoom.max);
  w.b8(cpuSmallBrushes);
  w.b8(gpuCanvas);
  w.b8(gpuBrushes);
  w.f32(maxMirrorAxes.max);
  w.f32(maxMirrorRows.max);
  w.b8(showTooltips);
  w.i32(dragResizeMode);
  w.i32(pointCursorShape);
  w.f32(overlayLineWidth.max);

  w.b8(s.boostAfterSecond);
  w.b8(s.zoomCompensated);
  w.b8(s.scalePressureStep);
  w.b8(s.stabFlagB);
  w.b8(s.stabFlagC);
  w.b8(s.pressureRateFromTiming);
  w.b8(s.catchUpWhenIdle);
  w.b8(s.pressureAttack);
  w.f32(s.pressureExponent);
  w.b8(s.stabFlagD);
  w.b8(s.stabFlagA);
  w.f32(s.releaseDelay);
  w.f32(s.smoothExponent);
  w.f32(s.pressureSmoothing);
  w.f32(s.pressureHold);

  w.b8(multiThreading);
  w.b8(vsyncThread);
  w.b8(windowAnimation);

  w.b8(a.autosaveOn);
  w.b8(a.autosaveDefaultFolder);
  w.f32(a.autosaveMinutes);
  w.f32(a.autosaveMaxFiles.max);
  w.str(a.autosaveFolder);
  w.b8(a.stepsOn);
  w.b8(a.stepsDefaultFolder);
  w.f32(a.stepsMinutes);
  w.f32(a.stepsMaxFiles.max);
  w.str(a.stepsFolder);

  w.f32(brushOutlineOpacity.max);
  w.b8(hideMenuWithPanels);
  w.b8(docPreviews);
  w.b8(pixelGrid);
  w.b8(shine.shineInList);
  w.b8(shine.shineOnFastSelect);
  w.b8(shine.shineInSelectMenu);
  w.b8(shine.shineOnSnap);
  w.f32(maxBrushSize.max);
  w.b8(brushAngleMarks);

  if (!w.ok()) af.fail();
  return af.commit();
}

void _options::loadOptions() {
  loadOptionsFrom(optionsPath());
  // pending: hand `stabilizer`, `autosaveSettings` and `shine` to stabglob, autosave and shinel.
}

void _options::saveOptions() {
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
