// Brush files: the settings (".dat", with its library-entry and presets sections), the controls
// (".cdat"), the factory copies, presets, the persistent id and deleting a brush's files.
//
// Readers never trust the file: every count, length and string is checked against the bytes that
// are left in its enclosing section before anything is allocated, the brush is parsed into a copy
// and only parts that were read whole replace what the user had, and every value is brought back
// into its range, so that a damaged or hostile file can neither crash the brush engine nor lose a
// brush.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "brush/_brush.h"
#include "brush/_dblbrush.h"
#include "files/_options.h"
#include "library/_brform.h"
#include "library/_brprev.h"
#include "library/_converoldbrushestonew.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

using Bytes = std::vector<unsigned char>;

namespace {

// Section and record ids written before each length-prefixed part; readers compare the int32 they
// find with these and stop, or report, when it differs.
constexpr int32_t kMainSectionId = 10001;
constexpr int32_t kEntryRecordId = 1001;
constexpr int32_t kPresetsSectionId = 10102;
constexpr int32_t kPresetRecordId = 4410102;
constexpr int32_t kPresetSettingsId = 2001;
constexpr int32_t kPresetControlsId = 2002;
// The spacing limit the current format stores in the settings record; when a file stores any other
// value, convertLoaded rescales that brush's spacing.
constexpr float kSpacingFormatMarker = 5000;
constexpr float kMinSqueeze = 0.01f;  // the form dab divides by the squeeze
// Blend modes outside 0..26 are reset to 0 by clampSettings.
constexpr int kBlendModeCount = 27;
// Longest single path component splitRelativePath accepts.
constexpr size_t kMaxPathComponent = 255;

void errorBox(const wchar_t* text) { MessageBoxW(0, text, L"error", 0); }

// Reads little-endian fields from a stream of known size, never past `end`. The first failure
// sticks: later reads do nothing, and the caller checks bad() once.
class In {
 public:
  // end_ starts as the stream's total size; enter and leave narrow it and restore it for nested
  // records, and every read is checked against it.
  In(FILE* f, long size) : f_(f), end_(size) {}
  long pos() const { return std::ftell(f_); }
  long end() const { return end_; }
  // Never negative, even when the position has moved past the current range end.
  long left() const { return std::max(0L, end_ - pos()); }
  static constexpr bool reading = true;
  bool bad() const { return bad_; }
  void fail() { bad_ = true; }
  // Whether an older file, which ends early, still holds the next field.
  bool more() const { return !bad_ && left() > 0; }
  // After skipping a damaged record whose own length was sound, reading goes on behind it.
  void recover() { bad_ = false; }
  // Narrows the readable range to `len` bytes from here; false (and bad) when they are not there.
  bool enter(int32_t len, long* outerEnd) {
    // The length is checked against the current range, so a nested part can never claim bytes
    // beyond its parent; on success the caller keeps outerEnd to hand back to leave.
    if (bad_ || len < 0 || len > left()) return fail(), false;
    *outerEnd = end_;
    end_ = pos() + len;
    return true;
  }
  // Skips to the end of the current range and widens it back.
  void leave(long outerEnd) {
    // Seeking to end_ skips whatever the reader did not consume inside the part, such as fields it
    // does not know, so the next record is found at its declared boundary.
    std::fseek(f_, end_, SEEK_SET);
    end_ = outerEnd;
  }

  bool raw(void* p, size_t n) {
    // A short read and a read past the range both set the sticky failure and may leave the
    // destination partly written, so the typed readers below read into a temporary and copy only
    // on success.
    if (bad_ || (long)n > left() || std::fread(p, 1, n, f_) != n) return fail(), false;
    return true;
  }
  // Returns 0 after a failure; callers check bad() rather than the value.
  int32_t i32() {
    int32_t v = 0;
    raw(&v, 4);
    return v;
  }
  void b(bool& v) {
    uint8_t x = 0;
    if (raw(&x, 1)) v = x != 0;
  }
  void u8(uint8_t& v) { raw(&v, 1); }
  void i(int32_t& v) {
    int32_t x = 0;
    if (raw(&x, 4)) v = x;
  }
  void f(float& v) {
    float x = 0;
    if (raw(&x, 4)) v = x;
  }
  void prop(_property& p) {  // min, then max
    float mn = 0, mx = 0;
    // Both halves must arrive before either is stored, so a truncated pair leaves the property
    // unchanged.
    if (raw(&mn, 4) && raw(&mx, 4)) p.min = mn, p.max = mx;
  }
  // Same as prop, but the file holds max first.
  void propMaxMin(_property& p) {
    float mn = 0, mx = 0;
    if (raw(&mx, 4) && raw(&mn, 4)) p.min = mn, p.max = mx;
  }
  // A maximum stored as a fraction around 100 %.
  void percent(_property& p, bool /*rounded*/) {
    // The stored fraction v becomes max = v * 100 + 100, so 0.25 gives 125 and -1 gives 0; min is
    // left alone, and the rounded flag is used only when writing.
    float v = 0;
    f(v);
    p.max = v * 100 + 100;
  }
  // A file string; its count is checked against this range, not only the file.
  void str(std::wstring& s) {
    // peekCount(2) sizes the count at two bytes per character against this range before the
    // library reader allocates; the string is read into a copy, so a failure or an overrun past
    // end_ leaves s as it was.
    if (!peekCount(2)) return;
    std::wstring t = s;
    if (freadWstringFromFile(t, f_) == 0 || pos() > end_) return fail();
    s = std::move(t);
  }
  void curve(_graphminibase& c) {
    // The same guard for a curve, sized by its points.
    if (!peekCount((long)sizeof(_graphpoint))) return;
    if (!readGraphminibaseFromFile(c, f_) || pos() > end_) fail();
  }

 private:
  // The int32 count at the read position, checked that count * unit bytes follow it.
  bool peekCount(long unit) {
    // The position is remembered so the library reader that follows reads the count again itself.
    const long at = pos();
    int32_t n = 0;
    if (!raw(&n, 4)) return false;
    // Widened to long long so a huge count cannot overflow: a count of 1000 with unit 2 needs 2000
    // bytes left. Only positive counts are sized here.
    if (n > 0 && (long long)n * unit > left()) return fail(), false;
    std::fseek(f_, at, SEEK_SET);
    return true;
  }

  FILE* f_;
  long end_;
  bool bad_ = false;
};

// Writes little-endian fields; the first failure sticks.
class Out {
 public:
  // A null stream starts the writer failed, so every later write does nothing.
  explicit Out(FILE* f) : f_(f), ok_(f != nullptr) {}
  static constexpr bool reading = false;
  // Also reports stream errors that ok_ does not track, such as those of the string writer.
  bool ok() const { return ok_ && !std::ferror(f_); }
  // The field walk's questions, with the writer's answers: never failed, every field goes out.
  bool bad() const { return false; }
  bool more() const { return true; }
  void raw(const void* p, size_t n) {
    if (ok_ && std::fwrite(p, 1, n, f_) != n) ok_ = false;
  }
  void i32(int32_t v) { raw(&v, 4); }
  void f32(float v) { raw(&v, 4); }
  void i(int32_t v) { i32(v); }
  void f(float v) { f32(v); }
  void b(bool v) {
    const uint8_t x = v ? 1 : 0;
    raw(&x, 1);
  }
  void u8(uint8_t v) { raw(&v, 1); }
  void prop(const _property& p) { f32(p.min), f32(p.max); }
  void propMaxMin(const _property& p) { f32(p.max), f32(p.min); }
  // The inverse of In::percent: max 125 writes 0.25; with rounded, 124.6 first rounds to 125 and
  // also writes 0.25.
  void percent(const _property& p, bool rounded) { f32(((rounded ? std::round(p.max) : p.max) - 100) / 100); }
  void str(const std::wstring& s) {
    if (ok_) fwriteWstringToFile(s, f_);
  }
  void curve(const _graphminibase& c) {
    if (ok_ && !writeGraphminibaseToFile(c, f_)) ok_ = false;
  }
  // A length field written as 0 and patched by endLength once its part is complete.
  long beginLength() {
    // Returns the placeholder's position for endLength to patch.
    const long at = std::ftell(f_);
    i32(0);
    return at;
  }
  void endLength(long at) {
    // Nothing is patched once the writer has failed.
    if (!ok_) return;
    const long endPos = std::ftell(f_);
    // The length counts the bytes after the 4-byte field itself: a placeholder at 100 and an end
    // at 140 give 36.
    const int32_t len = (int32_t)(endPos - at - 4);
    // Seeks back to patch, then returns to the end so later writes append; either failed seek
    // marks the writer failed.
    if (std::fseek(f_, at, SEEK_SET) != 0) ok_ = false;
    i32(len);
    if (std::fseek(f_, endPos, SEEK_SET) != 0) ok_ = false;
  }

 private:
  FILE* f_;
  bool ok_;
};

// ---- resources by persistent id ----

// The id a brush file records for a resource index: the scanned resource's, else (no resource
// scanned) the id the file gave.
int32_t formWri(int index, int32_t kept) {
  if (brformf.empty() || numberOfBrforms <= 0) return kept;  // none scanned, or the blank record
  // An index outside the scanned list falls back to the first scanned resource's id.
  if (index < 0 || index >= (int)brformf.size()) return brformf[0].wri;
  return brformf[index].wri;
}

std::wstring formName(int index) {
  // Empty for any index outside the scanned list.
  if (index < 0 || index >= (int)brformf.size()) return L"";
  return brformf[index].name;
}

// Exact-name linear search; an unknown name maps to index 0, the first form.
int formIndexByName(const std::wstring& name) {
  for (size_t i = 0; i < brformf.size(); i++)
    if (brformf[i].name == name) return (int)i;
  return 0;
}

// Exact-name linear search; an unknown name maps to texture 0.
int textureIndexByName(const std::wstring& name) {
  for (size_t i = 0; i < texturef.size(); i++)
    if (texturef[i].name == name) return (int)i;
  return 0;
}

// Only indices below both the declared count and the list size are looked up; any other gives back
// the value the file carried.
int32_t textureWri(int index, int32_t kept = 0) {
  return index >= 0 && index < std::min(numberOfTextures, (int)texturef.size()) ? texturef[index].wri : kept;
}
std::wstring textureName(int index, const std::wstring& kept = L"") {
  return index >= 0 && index < std::min(numberOfTextures, (int)texturef.size()) ? texturef[index].name : kept;
}

// ---- value ranges ----

void fixProp(_property& p, float floor = 0) {
  // A non-finite limit counts as 1, so the ceiling below is never NaN.
  const float lim = std::isfinite(p.limit) ? p.limit : 1;
  if (!std::isfinite(p.max)) p.max = lim;
  if (!std::isfinite(p.min)) p.min = floor;
  // Order matters: max is clamped into [floor, limit] first, then min into [floor, max], so min <=
  // max holds afterwards; limit 10, max 15 and min 12 become max 10, min 10. The std::max keeps
  // the bounds ordered when the limit is below the floor.
  p.max = std::clamp(p.max, floor, std::max(floor, lim));
  p.min = std::clamp(p.min, floor, p.max);
  // cur is only replaced when it is not finite; it is never clamped.
  if (!std::isfinite(p.cur)) p.cur = p.max;
}

void fixFloat(float& v, float fallback = 0) {
  if (!std::isfinite(v)) v = fallback;
}

void fixControl(_control& c) {
  // Only the random bounds and fade length of a control have ranges to keep.
  fixProp(c.randomBounds);
  fixProp(c.fadeLength);
}

// Every value of a settings record inside the range the brush engine is built for.
void clampSettings(_brushsettings& s) {
  // Properties with a floor of 0; the squeezes follow with their own floor, since the form dab
  // divides by them.
  for (_property* p : {&s.brformColor, &s.texBrightness, &s.paperBrightness, &s.hardness, &s.vorsSize, &s.blur,
                       &s.texContrast, &s.paperContrast, &s.spacing, &s.size, &s.jitter, &s.dabCount, &s.angleB,
                       &s.feature, &s.angle, &s.opacity, &s.colorAmount, &s.transparency, &s.hale, &s.pack, &s.grad,
                       &s.hue, &s.sat, &s.bri, &s.texScale, &s.texEffect, &s.paperEffect, &s.bristB, &s.dblEffect,
                       &s.dirtyStrength, &s.stabilizer.strength, &s.stabilizer.smoothExponent,
                       &s.stabilizer.releaseDelay, &s.stabilizer.pressureSmoothing, &s.stabilizer.pressureExponent,
                       &s.stabilizer.pressureHold})
    fixProp(*p);
  fixProp(s.squeezeX, kMinSqueeze);
  fixProp(s.squeezeY, kMinSqueeze);
  // Spacing must stay positive, but fixProp allows 0, so 0 or less is raised to 0.0001.
  if (s.spacing.max <= 0) s.spacing.max = 0.0001f;
  for (float& v : s.dirtyColor) fixFloat(v);
  // A non-finite alpha becomes 1, a non-finite colour channel 0.
  fixFloat(s.tagColor.r), fixFloat(s.tagColor.g), fixFloat(s.tagColor.b), fixFloat(s.tagColor.a, 1);
  fixFloat(s.formShift.shift), fixFloat(s.formShift.shiftAngle), fixFloat(s.formShift.shiftRandom);
  // brMode is 1 or 2; anything else becomes 1.
  if (s.brMode != 1 && s.brMode != 2) s.brMode = 1;
  if (s.blendMode < 0 || s.blendMode >= kBlendModeCount) s.blendMode = 0;
  if (s.brformColorMode < 0 || s.brformColorMode > 2) s.brformColorMode = 0;
  // Keeps the stop count within the fixed stops array.
  s.gradient.count = std::clamp(s.gradient.count, 0, gradientMaxStops);
  for (_gradstop& st : s.gradient.stops) {
    // Every component of every stop, in use or not, is made finite and kept in 0..1.
    for (float* v : {&st.r, &st.g, &st.b, &st.a, &st.position}) {
      fixFloat(*v);
      *v = std::clamp(*v, 0.0f, 1.0f);
    }
    fixFloat(st.reservedf, 1);
  }
  for (_control& c : s.controls) fixControl(c);
}

// ---- controls ----

// One control's fields in file order, walked by the reader (Io = In) and the writer (Io = Out).
template <class Io, class C>
void controlFields(Io& io, C& c) {
  // Seventeen one-byte flags in this fixed order, which is the file format: reordering them would
  // misread every existing file.
  for (auto* v : {&c.usePressure, &c.useTiltDirection, &c.useTilt, &c.useRotation, &c.useSpeed, &c.useRandom,
                  &c.useFade, &c.useStrokeLength, &c.useDirection, &c.fadeRepeat, &c.fadeByStrokeRandom,
                  &c.fadeByPressure, &c.fadeBySpeed})
    io.b(*v);
  for (auto* v : {&c.useRandomRange, &c.useStrokeRandom, &c.lengthByPeakPressure, &c.useDistance}) io.b(*v);
  io.prop(c.randomBounds);
  io.prop(c.fadeLength);
  for (auto* g : {&c.pressureCurve, &c.randomCurve, &c.tiltCurve, &c.speedCurve, &c.fadeCurve, &c.lengthCurve,
                  &c.distanceCurve}) {
    // Each curve is a one-byte edited flag, followed by the curve only when it is set; reading,
    // the flag just read decides whether a curve follows, so an unedited curve keeps its in-memory
    // points.
    io.u8(g->edited);
    if (g->edited) io.curve(*g);
  }
}

void writeControlBlock(Out& o, const _control& c) { controlFields(o, c); }
void readControlBlock(In& in, _control& c) { controlFields(in, c); }

// The control's distribution from its sources: one source gives that source button's value, more
// than one gives 27.
void computeDistribution(_brushsettings& s, int index) {
  _control& c = s.controls[index];
  const bool src[10] = {c.usePressure, c.useTiltDirection, c.useTilt,         c.useRotation,  c.useSpeed,
                        c.useRandom,   c.useFade,          c.useStrokeLength, c.useDirection, c.useDistance};
  int n = 0;
  // Starts at 1 for no source; each set source overwrites it, so with exactly one source the
  // result is that source's value.
  c.distribution = 1;
  for (int k = 0; k < 10; k++)
    if (src[k]) c.distribution = controllerSourceValue(k), n++;
  // The angle controls also count their follows-start flag as source 11, and the pack control
  // counts form cycling as source 10.
  const bool extra = (index == CTRL_ANGLE && s.angleFollowsStartA) || (index == CTRL_ANGLE_B && s.angleFollowsStartB);
  if (extra) c.distribution = controllerSourceValue(11), n++;
  if (index == CTRL_PACK && s.ownForms.cycle) c.distribution = controllerSourceValue(10), n++;
  // Pressure plus random gives n = 2 and the combined value 27.
  if (n > 1) c.distribution = 27;
}

// ---- settings record (main body fields 3 to 103) ----

struct ReadContext {
  _brush* owner = nullptr;  // the brush for the main body; null inside a preset
  // The writer keeps the current format; the reader overwrites this with the file's version.
  int32_t version = brushDatFileVersion;
  // The partner link comes from the library, not the file, and is given to every settings record
  // read.
  int32_t partnerOf = -1;
  // The writer stores this marker; the reader overwrites it with what the file held, and
  // convertLoaded rescales spacing when the two differ.
  float storedSpacingLimit = kSpacingFormatMarker;
  // The texture id an older file recorded, handed to the library conversion for files up to
  // version 229.
  int32_t oldTextureId = 0;
};

// The settings record's fields in file order (main body fields 3 to 103, and a preset's settings),
// walked by the reader (Io = In, S = _brushsettings) and the writer (Io = Out, const S) alike, so
// the two directions cannot drift apart. Where the file stores something other than the field
// itself (a resource's persistent id, a percentage), each direction's conversion stands side by
// side. `owner` is null inside a preset. False when an older file ended before its own-texture list.
template <class Io, class S, class Owner>
bool settingsFields(Io& io, S& s, Owner* owner, ReadContext& c) {
  constexpr bool reading = Io::reading;
  io.prop(s.spacing);
  io.prop(s.size);
  io.prop(s.jitter);
  io.b(s.jitterRandomDirection);
  io.prop(s.dabCount);
  io.prop(s.angleB);
  io.prop(s.feature);
  io.b(s.dirty);
  for (auto& v : s.dirtyColor) io.f(v);
  // Owner-only fields are left out of a preset's record, so whether owner is null changes the
  // layout on both sides.
  if (owner) io.str(owner->displayName);
  io.prop(s.angle);
  io.b(s.doubleBrushOn);
  io.b(s.pickUnder);
  io.curve(s.hardnessCurve);
  io.prop(s.opacity);
  io.prop(s.colorAmount);
  io.i(s.brMode);
  io.i(s.blendMode);
  io.prop(s.stabilizer.strength);
  io.prop(s.transparency);
  io.b(s.vorsOn);
  io.b(s.eraser);
  io.prop(s.hale);
  io.prop(s.pack);
  io.prop(s.grad);
  io.b(s.gradColorOn);
  io.i(s.gradMode);
  io.prop(s.hue);
  io.prop(s.sat);
  io.prop(s.bri);
  io.f(s.texScale.max);
  io.b(s.textureOn);
  io.prop(s.texEffect);
  // The file holds the form's persistent id; the reader keeps it, so a brush whose form is not
  // scanned writes the same id back.
  if constexpr (reading) {
    s.keptFormId = io.i32();
    s.formIndex = findIdbyWri(s.keptFormId);
  } else {
    io.i32(formWri(s.formIndex, s.keptFormId));
  }
  io.b(s.spacingAbsolute);
  if constexpr (reading) {
    io.i32();  // the partner's id; the link comes from the library
    s.partnerIndex = c.partnerOf;
  } else {
    // Writes the partner's id with the index clamped into the scanned brushes, or 0 when there are
    // none.
    const int n = std::min<int>(numberOfBrushes, (int)brushf.size());
    const int p = std::clamp(s.partnerIndex, 0, std::max(0, n - 1));
    io.i32(n > 0 ? brushf[p].wri : 0);
  }
  io.b(s.invertMask);
  io.f(s.tagColor.r), io.f(s.tagColor.g), io.f(s.tagColor.b), io.f(s.tagColor.a);
  if (owner) {
    for (auto& k : owner->shortcut) {
      if constexpr (reading) {
        uint8_t key = 0;
        io.u8(key);
        // Key codes of 150 and above are read as 200.
        k = key >= 150 ? 200 : key;
      } else {
        io.u8((uint8_t)std::clamp(k, 0, 255));
      }
    }
  }
  io.b(s.wet);
  io.prop(s.squeezeX);
  io.prop(s.squeezeY);
  if (owner) io.i(owner->arrangeIndex);
  // dirty is stored a second time here; when reading, this later value is the one kept.
  io.b(s.dirty);
  io.prop(s.bristB);
  io.b(s.jitterScalesWithSize);
  io.f(c.storedSpacingLimit);  // the writer's context holds the current format's marker
  io.b(s.texInvert);
  io.b(s.preserveDirty);
  io.b(s.texScaleRandom);
  io.u8(s.texOffsetMode);
  io.f(s.dirtyStrength.max);
  io.f(s.texContrast.min);
  // texContrast keeps its min as a plain float and its max as a percentage fraction.
  io.percent(s.texContrast, false);
  io.i(s.textureMode);
  io.b(s.partnerSizeLink);
  io.b(s.ropeOn);
  io.b(s.ropeSpring);
  if constexpr (reading) {
    // A stop count beyond the fixed array fails the read before any stop is copied; each stop is
    // copied as the raw bytes of its struct.
    const int32_t n = io.i32();
    if (n < 0 || n > gradientMaxStops) return io.fail(), true;
    for (int i = 0; i < n; i++) io.raw(&s.gradient.stops[i], sizeof(_gradstop));
    s.gradient.count = n;
  } else {
    const int stops = std::clamp(s.gradient.count, 0, gradientMaxStops);
    io.i32(stops);
    for (int i = 0; i < stops; i++) {
      // A copy is written with its reserved bytes zeroed, so those bytes always go out as zero.
      _gradstop st = s.gradient.stops[i];
      std::memset(st.reserved, 0, sizeof st.reserved);
      io.raw(&st, sizeof st);
    }
  }
  io.i(s.gradientIndex);
  if constexpr (reading) {
    const int32_t m = io.i32();
    // Each own form is a 4-byte id, so m ids need m * 4 bytes; this is checked before the vector
    // is sized, so m = 2^30 is refused unless 4 GiB remain.
    if (m < 0 || (long long)m * 4 > io.left()) return io.fail(), true;
    std::vector<std::wstring> names((size_t)m);
    // Ids are turned into names through the scanned forms; the writer maps each name back to an id
    // the same way.
    for (auto& name : names) name = formName(findIdbyWri(io.i32()));
    s.ownForms.names = std::move(names);
  } else {
    io.i32((int32_t)s.ownForms.names.size());
    for (const std::wstring& name : s.ownForms.names) io.i32(formWri(formIndexByName(name), 0));
  }
  io.i(s.packMode);
  if constexpr (reading) {
    const int32_t icon = io.i32();
    if (owner) owner->fileIconId = icon;
    s.keptIconId = icon;
    // The icon id is kept on the owner, in the record so it can be written back unchanged, and as
    // the index found among the scanned previews.
    s.groupIconIndex = brprev.findIdByWri(icon);
    // textureIndex is reset here; files from version 230 on set it by name further down.
    c.oldTextureId = s.keptTextureId = io.i32();
    s.textureIndex = 0;
  } else {
    // Writes the scanned preview's id when the index is valid, else the id the file gave.
    const bool iconScanned = s.groupIconIndex >= 0 && s.groupIconIndex < brprev.count;
    io.i32(iconScanned ? brprev.getWri(s.groupIconIndex) : s.keptIconId);
    io.i32(textureWri(s.textureIndex, s.keptTextureId));
  }
  if (owner) io.b(owner->tipAsIcon);
  for (auto* v : {&s.syncAngle, &s.syncOpacity, &s.syncOffset, &s.syncPack, &s.syncSize, &s.syncFollowStroke,
                  &s.syncSqueeze, &s.syncSpare, &s.syncTransparency, &s.partnerPaintsColor})
    io.b(*v);
  io.f(s.formShift.shiftAngle);
  io.f(s.formShift.shiftRandom);
  io.f(s.formShift.shift);
  io.b(s.formShift.flipX), io.b(s.formShift.flipY), io.b(s.formShift.affectGrads);
  io.prop(s.blur);
  io.b(s.cloneOn);
  io.f(s.texScale.min);
  // gpuOn only exists from version 200; reading an older file, it is cleared when vorsOn is set
  // and otherwise keeps its value.
  if (c.version >= 200) {
    io.b(s.gpuOn);
  } else if constexpr (reading) {
    if (s.vorsOn) s.gpuOn = false;
  }
  io.b(s.ownForms.cycle);
  auto& st = s.stabilizer;
  for (auto* v : {&st.boostAfterSecond, &st.zoomCompensated, &st.scalePressureStep, &st.stabFlagB, &st.stabFlagC,
                  &st.pressureRateFromTiming, &st.catchUpWhenIdle, &st.pressureAttack})
    io.b(*v);
  io.f(st.pressureExponent.max);
  io.b(st.stabFlagD), io.b(st.stabFlagA);
  io.f(st.releaseDelay.max), io.f(st.smoothExponent.max), io.f(st.pressureSmoothing.max), io.f(st.pressureHold.max);
  io.b(s.useGlobalStabilizer);
  io.b(s.hardnessCurveOn);
  io.f(s.hardness.max);
  // From version 230 the texture is stored by name, which overrides the reset above; an unknown
  // name gives texture 0.
  if (c.version >= 230) {
    if constexpr (reading) {
      io.str(s.keptTextureName);
      s.textureIndex = textureIndexByName(s.keptTextureName);
    } else {
      io.str(textureName(s.textureIndex, s.keptTextureName));
    }
  }
  // A failure anywhere above returns true, so readSettings never puts the single-texture default
  // over a damaged record.
  if (io.bad()) return true;

  // Older files end somewhere below; a field that is not there keeps its value.
  if (!io.more()) return false;
  io.percent(s.texBrightness, true);
  if (!io.more()) return false;
  for (auto* v : {&s.texMirror, &s.texAffectOpacity, &s.texAffectTransparency, &s.texAffectColor, &s.paperOn})
    io.b(*v);
  if (!io.more()) return false;
  io.propMaxMin(s.paperEffect);
  if (!io.more()) return false;
  io.b(s.paperInvert);
  if (!io.more()) return false;
  io.i(s.paperTextureMode);
  if (!io.more()) return false;
  io.percent(s.paperBrightness, true);
  if (!io.more()) return false;
  io.percent(s.paperContrast, true);
  if (!io.more()) return false;
  io.b(s.ownTextures.perStroke);
  // Once the per-stroke flag has been read, an early end returns true, so readSettings leaves the
  // own-texture fields as they are.
  if (!io.more()) return true;
  io.i(s.ownTextures.cycle);
  if (!io.more()) return true;
  if constexpr (reading) {
    const int32_t k = io.i32();
    // Each name takes at least its 4-byte count, so k names need k * 4 bytes; the names go into a
    // fresh list that replaces the old one only if every name was read.
    if (k < 0 || (long long)k * 4 > io.left()) return io.fail(), true;
    std::vector<std::wstring> names((size_t)k);
    for (auto& name : names) io.str(name);
    if (io.bad()) return true;
    s.ownTextures.names = std::move(names);
    s.ownTextures.slot = 0;
    // With per-stroke textures the stroke starts from slot 0's texture.
    if (s.ownTextures.perStroke) s.textureIndex = s.ownTextures.getTexId(0);
  } else {
    io.i32((int32_t)s.ownTextures.names.size());
    for (const std::wstring& name : s.ownTextures.names) io.str(name);
  }
  if (!io.more()) return true;
  io.b(s.dither);
  if (!io.more()) return true;
  io.prop(s.vorsSize);
  if (!io.more()) return true;
  io.b(s.angleFollowsStartA), io.b(s.angleFollowsStartB);
  if (!io.more()) return true;
  io.propMaxMin(s.brformColor);
  if (!io.more()) return true;
  io.i(s.brformColorBlendMode);
  if (!io.more()) return true;
  io.i(s.brformColorMode);
  if (!io.more()) return true;
  io.propMaxMin(s.dblEffect);
  if (!io.more()) return true;
  io.b(s.formShift.randomFlipX), io.b(s.formShift.randomFlipY);
  return true;
}

void writeSettings(Out& o, const _brushsettings& s, const _brush* owner) {
  // A default context carries the current version, so every version-gated field is written,
  // together with the current spacing marker.
  ReadContext c;  // the current version and format marker
  settingsFields(o, s, owner, c);
}

// The values a settings record read from a file must hold before anything else looks at it.
void clampReadSettings(_brushsettings& s) {
  if (s.spacing.max <= 0) s.spacing.max = 0.0001f;
  // cur is always reset to 1 on load.
  s.spacing.cur = 1.0f;
  // The size limit comes from the options, not the file; min and max are cut down to it.
  s.size.limit = opt.maxBrushSize.max;
  s.size.min = std::min(s.size.min, s.size.limit);
  s.size.max = std::min(s.size.max, s.size.limit);
  // Transparency is a fraction in 0..1 with min <= max.
  s.transparency.max = std::clamp(s.transparency.max, 0.0f, 1.0f);
  s.transparency.min = std::clamp(s.transparency.min, 0.0f, s.transparency.max);
}

void readSettings(In& in, _brushsettings& s, ReadContext& c) {
  const bool ownTextures = settingsFields(in, s, c.owner, c);
  clampReadSettings(s);
  // Only a file that read cleanly but ended before its per-stroke flag gets this default, with
  // per-stroke textures off.
  if (!ownTextures && !in.bad()) {
    // a file from before the brush's own texture list: the first texture is its only one
    s.ownTextures.perStroke = false;
    s.ownTextures.names.assign(1, textureName(0));
  }
}

// ---- presets ----

void writeControlsSubrecord(Out& o, const _brushsettings& s) {
  // Writes the full control count; each block is followed directly by its off, fadeMax and
  // fadeBySize flags, unlike the .cdat layout, which puts them after all the blocks.
  o.i32(brushControlCount);
  for (const _control& c : s.controls) {
    writeControlBlock(o, c);
    o.b(c.off), o.b(c.fadeMax), o.b(c.fadeBySize);
  }
}

void writePreset(Out& o, const _brushsettings& p) {
  Crumb trap("saveBrush_Preset");
  // Layout: record id and length, then two length-prefixed subrecords, the name with its settings
  // and then the controls.
  o.i32(kPresetRecordId);
  // Lengths are closed innermost first, so each patch covers its whole part.
  const long rec = o.beginLength();
  o.i32(kPresetSettingsId);
  const long sub1 = o.beginLength();
  o.str(p.name);
  writeSettings(o, p, nullptr);
  o.endLength(sub1);
  o.i32(kPresetControlsId);
  const long sub2 = o.beginLength();
  writeControlsSubrecord(o, p);
  o.endLength(sub2);
  o.endLength(rec);
}

// One preset record into `p`; false when it is damaged (the caller keeps the old presets).
bool readPreset(In& in, _brushsettings& p, int32_t partnerOf) {
  Crumb trap("loadBrush_Preset");
  if (in.i32() != kPresetRecordId || in.bad()) return false;
  long outer = 0;
  // The record length bounds everything read inside it.
  if (!in.enter(in.i32(), &outer)) return false;
  // Subrecords are read until fewer than 8 bytes (id and length) remain or an unknown id appears;
  // an unknown id ends the loop without a failure, and the final leave skips the rest.
  while (!in.bad() && in.left() >= 8) {
    const int32_t id = in.i32();
    if (id != kPresetSettingsId && id != kPresetControlsId) break;
    long recordEnd = 0;
    if (!in.enter(in.i32(), &recordEnd)) break;
    if (id == kPresetSettingsId) {
      ReadContext c;
      c.partnerOf = partnerOf;
      in.str(p.name);
      // The fresh context has a null owner, so the owner-only fields are absent, as the writer
      // left them out.
      readSettings(in, p, c);
    } else {
      const int32_t n = in.i32();
      // A count above the brush's control count fails the preset; a smaller one reads only the
      // first n controls and leaves the rest.
      if (n < 0 || n > brushControlCount) in.fail();
      for (int i = 0; i < n && !in.bad(); i++) {
        readControlBlock(in, p.controls[i]);
        in.b(p.controls[i].off), in.b(p.controls[i].fadeMax), in.b(p.controls[i].fadeBySize);
      }
      for (int i = 0; !in.bad() && i < n; i++) computeDistribution(p, i);
    }
    if (in.bad()) break;
    in.leave(recordEnd);
  }
  // A failure can leave p partly overwritten; the caller reads into copies and discards them.
  if (in.bad()) return false;
  in.leave(outer);
  clampSettings(p);
  return true;
}

void writeSections(Out& o, const _brush& b) {
  {
    Crumb trap("saveBrush_sectionMain");
    o.i32(kMainSectionId);
    const long section = o.beginLength();
    o.i32(kEntryRecordId);
    const long rec = o.beginLength();
    o.b(b.isFolder);
    o.b(b.folderOpen);
    // With an invalid folder index, -1, -1 and a single space stand in for the folder's id,
    // position and name.
    const bool linked = brushf.validIndex(b.folderIndex);
    o.i32(linked ? brushf[b.folderIndex].wri : -1);
    o.i32(linked ? brushf[b.folderIndex].arrangeIndex : -1);
    o.str(linked ? brushf[b.folderIndex].displayName : std::wstring(L" "));
    o.b(b.isSeparator);
    o.endLength(rec);
    o.endLength(section);
  }
  {
    Crumb trap("saveBrush_sectionPresets");
    o.i32(kPresetsSectionId);
    const long section = o.beginLength();
    o.i32(b.currentPreset);
    const int32_t c = (int32_t)b.presets.size();
    o.i32(c);
    for (const _brushsettings& p : b.presets) writePreset(o, p);
    // A partner brush's presets follow its own, one for each preset; a missing partner preset is
    // written as a default-constructed record.
    const bool partner = b.partnerOf != -1;
    o.b(partner);
    if (partner) {
      const _brushsettings blank;
      for (int i = 0; i < c; i++) writePreset(o, i < (int)b.partnerPresets.size() ? b.partnerPresets[i] : blank);
    }
    o.endLength(section);
  }
}

// The main section into the library-entry fields of `b`. False when the section itself cannot be
// found; then nothing after it can be located either.
bool readMainSection(In& in, _brush& b) {
  Crumb trap("loadBrush_sectionMain");
  long outer = 0;
  // Returns false when the section cannot be found, since without its length nothing behind it can
  // be found either.
  if (in.i32() != kMainSectionId || in.bad() || !in.enter(in.i32(), &outer)) {
    errorBox(L"Error read Main Section");
    return false;
  }
  // Fields are read into locals and copied to the brush only if the whole section reads.
  bool isFolder = b.isFolder, folderOpen = b.folderOpen, isSeparator = b.isSeparator;
  int32_t linkId = b.folderLinkId, linkPos = b.folderLinkPos;
  std::wstring linkName = b.folderLinkName;
  while (!in.bad() && in.left() >= 8) {
    const int32_t id = in.i32();
    if (id != kEntryRecordId) break;
    long sectionEnd = 0;
    if (!in.enter(in.i32(), &sectionEnd)) break;
    in.b(isFolder);
    in.b(folderOpen);
    in.i(linkId);
    in.i(linkPos);
    in.str(linkName);
    in.b(isSeparator);
    if (in.bad()) break;
    in.leave(sectionEnd);
  }
  // A damaged entry is reported but still returns true: leave skips to the section end and recover
  // clears the failure, so the presets section can still be read.
  if (in.bad()) {
    errorBox(L"Error read Main Section");
  } else {
    b.isFolder = isFolder, b.folderOpen = folderOpen, b.isSeparator = isSeparator;
    b.folderLinkId = linkId, b.folderLinkPos = linkPos, b.folderLinkName = linkName;
  }
  in.leave(outer);
  in.recover();
  return true;
}

void readPresetsSection(In& in, _brush& b) {
  Crumb trap("loadBrush_sectionPresets");
  long outer = 0;
  if (in.i32() != kPresetsSectionId || in.bad() || !in.enter(in.i32(), &outer)) {
    errorBox(L"Error read Presets Section");
    return;
  }
  const int32_t current = in.i32();
  const int32_t c = in.i32();
  // every preset record takes at least its id and length
  if (in.bad() || c < 0 || (long long)c * 8 > in.left()) {
    errorBox(L"Error read Presets Section");
    return in.leave(outer);
  }
  // Reads into copies of the current presets, so a damaged section keeps the user's presets.
  std::vector<_brushsettings> presets = b.presets, partnerPresets = b.partnerPresets;
  // Both lists take the own count; partner presets are read only when the flag says so, and
  // otherwise the resized copies keep old or default entries.
  presets.resize(c);
  partnerPresets.resize(c);
  bool ok = true;
  for (int i = 0; ok && i < c; i++) ok = readPreset(in, presets[i], b.partnerOf);
  bool partner = false;
  if (ok) in.b(partner);
  for (int i = 0; ok && partner && i < c; i++) ok = readPreset(in, partnerPresets[i], b.partnerOf);
  if (!ok || in.bad()) {
    errorBox(L"Error read preset Section");
  } else {
    b.currentPreset = current;
    b.presets = std::move(presets);
    b.partnerPresets = std::move(partnerPresets);
  }
  in.leave(outer);
}

// ---- whole files ----

// The version conversions of an old main body and the checks of every loaded brush.
void convertLoaded(_brush& b, const ReadContext& c) {
  b.nanFix();
  // A jitter or dab count below 0.1 is replaced by fixed small values, keeping its limit.
  if (b.jitter.max < 0.1f) b.jitter = {0.001f, 0.001f, 0, b.jitter.limit};
  if (b.dabCount.max < 0.1f) b.dabCount = {0.001f, 1.0f, 0, b.dabCount.limit};
  // Version 200 and earlier are remapped: hue max 90 becomes 90 / 360 + 0.5 = 0.75, saturation max
  // 0.2 becomes 0.6, and all three mins become 0.5.
  if (c.version <= 200) {
    b.hue.max = b.hue.max / 360 + 0.5f;
    b.sat.max = b.sat.max * 0.5f + 0.5f;
    b.bri.max = b.bri.max * 0.5f + 0.5f;
    b.hue.min = b.sat.min = b.bri.min = 0.5f;
  }
  if (c.version <= 210) b.hardnessCurveOn = true;
  // Any marker other than the current one means older spacing: relative spacing with a stored
  // limit over 20 is first divided by ten, then max 3 becomes t = (1 + 3) * 25 = 100 and min 1.5
  // scales to 100 / 3 * 1.5 = 50; absolute spacing with a limit up to 20 is multiplied by ten.
  if (c.storedSpacingLimit != kSpacingFormatMarker) {
    _property& sp = b.spacing;
    if (!b.spacingAbsolute && c.storedSpacingLimit > 20) sp.max /= 10, sp.min /= 10;
    if (!b.spacingAbsolute) {
      const float t = (1 + sp.max) * 25;
      sp.min = t / sp.max * sp.min;
      sp.max = t;
    }
    if (b.spacingAbsolute && c.storedSpacingLimit <= 20) sp.max *= 10, sp.min *= 10;
    sp.limit = kSpacingFormatMarker;
  }
  clampSettings(b);
}

long streamSize(FILE* f) {
  // The size becomes the reader's outer range; -1 when the stream cannot seek.
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  return n;
}

// Runs a reader over a file or over bytes in memory.
template <class Reader>
bool withFile(const std::wstring& path, Reader read) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  const long n = streamSize(f);
  const bool ok = n >= 0 && read(f, n);
  std::fclose(f);
  return ok;
}

template <class Reader>
bool withBytes(const void* data, size_t bytes, Reader read) {
  if (bytes == 0) return false;
  // Memory is read through a read-only FILE, so the same In-based readers serve files and bytes;
  // zero bytes are refused up front.
  FILE* f = fmemopen(const_cast<void*>(data), bytes, "rb");
  if (!f) return false;
  const bool ok = read(f, (long)bytes);
  std::fclose(f);
  return ok;
}

bool readDat(_brush& b, FILE* f, long size) {
  In in(f, size);
  // Parses into a copy; the brush is replaced only after its body has read whole, so a failing
  // file leaves it untouched.
  auto tmp = std::make_unique<_brush>(b);
  ReadContext c;
  c.owner = tmp.get();
  c.version = in.i32();
  c.partnerOf = b.partnerOf;
  const int32_t category = in.i32();
  readSettings(in, *tmp, c);
  if (in.bad()) return false;
  tmp->fileVersion = c.version;
  tmp->category = category;
  // Sections exist from version 250; while a factory copy is loading they are skipped, keeping the
  // user's presets and library entry.
  if (c.version >= 250 && !brtool.loadingDefault) {
    if (readMainSection(in, *tmp)) readPresetsSection(in, *tmp);
  }
  convertLoaded(*tmp, c);
  b = std::move(*tmp);
  // Files up to version 229 go through the library conversion and mark the brush changed.
  if (c.version <= 229) {
    cobton.convert200to230(b.ownIndex, c.oldTextureId);
    b.changed = true;
  }
  return true;
}

bool readCdat(_brush& b, FILE* f, long size) {
  In in(f, size);
  in.i32();  // version, any
  const int32_t n = in.i32();
  // The control count is bounded before any block is read.
  if (in.bad() || n < 0 || n > brushControlCount) return false;
  _brushsettings tmp;
  // Starts from the brush's own controls, so controls beyond n keep their values.
  std::copy(std::begin(b.controls), std::end(b.controls), std::begin(tmp.controls));
  // The .cdat layout puts all blocks first, then every off flag, then the fade flag pairs.
  for (int i = 0; i < n; i++) readControlBlock(in, tmp.controls[i]);
  for (int i = 0; i < n; i++) in.b(tmp.controls[i].off);
  for (int i = 0; i < n; i++) in.b(tmp.controls[i].fadeMax), in.b(tmp.controls[i].fadeBySize);
  if (in.bad()) return false;
  // Distribution also depends on settings outside the controls, copied in so computeDistribution
  // sees the brush's values.
  tmp.angleFollowsStartA = b.angleFollowsStartA;
  tmp.angleFollowsStartB = b.angleFollowsStartB;
  tmp.ownForms.cycle = b.ownForms.cycle;
  for (int i = 0; i < n; i++) {
    computeDistribution(tmp, i);
    fixControl(tmp.controls[i]);
  }
  std::copy(std::begin(tmp.controls), std::end(tmp.controls), std::begin(b.controls));
  return true;
}

bool validComponent(const std::wstring& c) {
  // Rejects empty, overlong, dot and dot-dot parts, control characters and either slash, so a
  // component cannot climb out of a folder or split into more parts.
  if (c.empty() || c.size() > kMaxPathComponent || c == L"." || c == L"..") return false;
  for (wchar_t ch : c)
    if (ch < 0x20 || ch == 0x7f || ch == L'/' || ch == L'\\') return false;
  return true;
}

// The parts of a relative brush path ("category/stem" or "category/Dbl/stem"); empty when it
// would leave the brush folders.
std::vector<std::wstring> splitRelativePath(const std::wstring& rel) {
  // "Ink/Dbl/12" gives three parts; "Ink" gives one and is refused; "Ink//x" has an empty part and
  // is refused.
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = rel.find(L'/', start);
    parts.push_back(rel.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
    if (slash == std::wstring::npos) break;
    start = slash + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return {};
  for (const auto& p : parts)
    if (!validComponent(p)) return {};
  return parts;
}

bool commitOrReport(_atomicfile& af, bool written, const std::wstring& path, std::string* error) {
  // Commits only when every write succeeded; the report falls back to a general text when the
  // atomic file gives no reason.
  if (written && af.commit()) return true;
  const std::string why = af.error().empty() ? "the file could not be written" : af.error();
  if (error) *error = why;
  // The box is left out while the tool asks for quiet writes; the error string is still filled.
  if (!brtool.quietWrites) MessageBoxW(0, L"Error write " + path + L"\n" + stringToWstring(why), L"error", 0);
  return false;
}

}  // namespace

// ---- members of _brush ----

bool _brush::saveBrush(const std::wstring& path, std::string* error) {
  // A brush with category -1 is not saved and counts as a success.
  if (category == -1) return true;
  Crumb trap("saveBrush");
  try {
    _atomicfile af(path);
    Out o(af.f());
    if (af.ok()) {
      // Layout: version, category, the settings record with its owner fields, then the main and
      // presets sections.
      o.i32(brushDatFileVersion);
      o.i32(category);
      writeSettings(o, *this, this);
      writeSections(o, *this);
    }
    return commitOrReport(af, af.ok() && o.ok(), path, error);
  } catch (...) {
    mtry.myCatch("saveBrush");
    return false;
  }
}

bool _brush::saveBrushCtrl(const std::wstring& path, std::string* error) {
  Crumb trap("saveBrushCtrl");
  _atomicfile af(path);
  Out o(af.f());
  if (af.ok()) {
    o.i32(brushCtrlFileVersion);
    // The full control count is written and every control goes out.
    o.i32(brushControlCount);
    for (const _control& c : controls) writeControlBlock(o, c);
    for (const _control& c : controls) o.b(c.off);
    for (const _control& c : controls) o.b(c.fadeMax), o.b(c.fadeBySize);
  }
  return commitOrReport(af, af.ok() && o.ok(), path, error);
}

bool _brush::loadBrush(const std::wstring& path) {
  Crumb trap("loadBrush");
  return withFile(path, [&](FILE* f, long n) { return readDat(*this, f, n); });
}

bool _brush::loadBrushData(const void* data, size_t bytes) {
  return withBytes(data, bytes, [&](FILE* f, long n) { return readDat(*this, f, n); });
}

bool _brush::loadBrushCtrl(const std::wstring& path) {
  Crumb trap("loadBrushCtrl");
  return withFile(path, [&](FILE* f, long n) { return readCdat(*this, f, n); });
}

bool _brush::loadBrushCtrlData(const void* data, size_t bytes) {
  return withBytes(data, bytes, [&](FILE* f, long n) { return readCdat(*this, f, n); });
}

void _brush::getWri() {
  const std::wstring stem = getFilenameFromPath(relativePath);
  const int n = _wtoi(stem);
  // A stem that parses to 1001 or more and has at least six characters is the id itself: "001234"
  // gives 1234.
  if (n >= 1001 && stem.size() >= 6) {
    wri = n;
    return;
  }
  uint32_t sum = 0;  // wraps like the stored ids expect
  for (size_t i = 0; i < relativePath.size(); i++)
    sum += (uint32_t)relativePath[i] * (uint32_t)(30 + 3 * i);
  wri = (int32_t)sum;
}

std::wstring _brush::brushFilePath(const std::wstring& ext, bool factoryCopy) const {
  // Builds the path under Brush/Settings; factory copies go in a Default folder right under the
  // category, so "Ink/Dbl/12" becomes Ink/Default/Dbl/12. Empty when the relative path is refused.
  const std::vector<std::wstring> parts = splitRelativePath(relativePath);
  if (parts.empty()) return L"";
  std::wstring rel = parts[0];
  if (factoryCopy) rel += L"/Default";
  for (size_t i = 1; i < parts.size(); i++) rel += L"/" + parts[i];
  return appPath(L"Brush/Settings/" + rel + ext);
}

bool _brush::SaveDefaultBrush() {
  // Only when mainIndex is -1 and the entry is neither a folder nor a separator.
  if (mainIndex != -1 || isFolder || isSeparator) return false;
  const std::wstring dat = brushFilePath(L".dat", true);
  if (dat.empty()) return false;
  std::error_code ec;
  // The directory must exist before the files are written; an error here shows up as a failed
  // save.
  std::filesystem::create_directories(std::filesystem::path(wstringToString(deleteFilenameFromPath(dat))), ec);
  // The control file is written only when the settings file was.
  const bool ok = saveBrush(dat) && saveBrushCtrl(brushFilePath(L".cdat", true));
  dblb.saveDefaultDoubleBrush(ownIndex);
  return ok;
}

void _brush::loadDefaultBrush() {
  if (mainIndex != -1 || isFolder || isSeparator) return;
  const std::wstring dat = brushFilePath(L".dat", true);
  if (dat.empty()) return;
  // Position, category and shortcuts belong to the library entry and survive the reset.
  const int32_t keepArrange = arrangeIndex, keepCategory = category;
  int32_t keepShortcut[4];
  std::copy(std::begin(shortcut), std::end(shortcut), keepShortcut);
  const bool wasReading = brtool.loadingDefault;
  // With loadingDefault set, readDat skips the sections; the earlier flag value is put back
  // afterwards.
  brtool.loadingDefault = true;
  loadBrush(dat);
  brtool.loadingDefault = wasReading;
  loadBrushCtrl(brushFilePath(L".cdat", true));
  arrangeIndex = keepArrange;
  category = keepCategory;
  // Derived data is rebuilt once both files are in, then listeners are told.
  makeCircleFade();
  genVors();
  if (irf) irf->brushChange(currentBrush);
  dblb.loadDefaultDoubleBrush(ownIndex);
  makeBrushPreviewBlack(true);
  std::copy(std::begin(keepShortcut), std::end(keepShortcut), shortcut);
  if (wnd) wnd[WND_BRUSH].redraw = wnd[WND_BRUSHES].redraw = 1;
}

void _brush::changePreset(int n) {
  // -1 selects the factory settings.
  if (n == -1) {
    currentPreset = n;
    brtool.onLoadDefaultBrush_forUndo();
    loadDefaultBrush();
  } else if (n >= 0 && n < (int)presets.size()) {
    currentPreset = n;
    // Presets apply to the current brush; the partner is announced, then this brush again.
    const int self = currentBrush;
    // Only when the partner index is valid and has a preset at n; otherwise only this brush
    // changes.
    if (brushf.validIndex(partnerOf) && n < (int)partnerPresets.size()) {
      _brush& partner = brushf[partnerOf];
      _brushtool::copyBrush(&partnerPresets[n], &partner);
      partner.makeCircleFade();
      if (irf) irf->brushChange(partnerOf);
      makeBrushPreviewBlack(true);
      if (irf) irf->brushChange(self);
    }
    _brushtool::copyBrush(&presets[n], this);
    makeCircleFade();
    if (irf) irf->brushChange(self);
    makeBrushPreviewBlack(true);
  }
  if (wnd) wnd[WND_BRUSH].redraw = 1;
}

void _brush::deleteBrushFiles() {
  // User files first; factory copies exist only for .dat and .cdat, and folders and separators
  // have none.
  for (const wchar_t* ext : {L".dat", L".cdat", L".pdat", L".idat"}) {
    const std::wstring p = brushFilePath(ext);
    if (!p.empty()) myDeleteFile(p);
  }
  if (isFolder || isSeparator) return;
  for (const wchar_t* ext : {L".dat", L".cdat"}) {
    const std::wstring p = brushFilePath(ext, true);
    if (!p.empty()) myDeleteFile(p);
  }
  dblb.deleteDoubleBrushFiles(ownIndex);
}

namespace {

bool readAll(const std::wstring& path, Bytes& out) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  out.clear();
  unsigned char buf[65536];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + got);
  // A read error, as opposed to the end of the file, makes the whole read fail.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

bool _brush::moveBrushFiles(const std::wstring& newRelativePath) {
  // A scratch brush computes the new paths by the same rules.
  _brush target;
  target.relativePath = newRelativePath;
  struct Move {
    std::wstring from, to;
  };
  std::vector<Move> moves;
  for (bool factory : {false, true})
    for (const wchar_t* ext : {L".dat", L".cdat", L".pdat", L".idat"}) {
      if (factory && (std::wstring(ext) == L".pdat" || std::wstring(ext) == L".idat")) continue;
      const std::wstring from = brushFilePath(ext, factory), to = target.brushFilePath(ext, factory);
      // A path refused at either location aborts before anything is copied.
      if (from.empty() || to.empty()) return false;
      if (FileExistsWchar(from)) moves.push_back({from, to});
    }
  for (const Move& m : moves) {
    Bytes data, check;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(wstringToString(deleteFilenameFromPath(m.to))), ec);
    // Each file is copied and read back byte for byte before anything is deleted; a mismatch
    // aborts with the originals in place, though copies already written stay.
    if (!readAll(m.from, data) || !writeWholeFile(m.to, data.data(), data.size()) || !readAll(m.to, check) ||
        check != data) {
      MessageBoxW(0, L"Error write " + m.to, L"error", 0);
      return false;
    }
  }
  // Sources are removed only after every copy has been checked.
  for (const Move& m : moves) myDeleteFile(m.from);
  relativePath = newRelativePath;
  fullPath = appPath(L"Brush/Settings/" + relativePath);
  return true;
}

void _brushtool::onLoadDefaultBrush_forUndo() {
  // pending: keeps a copy of the current brush and its partner for undo before a factory reset.
}
