// Stabiliser presets and their ".tsrstab" files (declared in _stabpresets.h).
#include "aids/_stabpresets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "aids/_stabglob.h"
#include "platform/_globalFUNC.h"
#include "windows/_wnd.h"

namespace {

// Block layout: bytes 0-7 eight flags, 8-11 a float, 12-13 two flags, 14-29 four floats.
constexpr size_t kPresetBlockBytes = 30;  // 10 flag bytes and 5 floats
constexpr wchar_t kPresetsFile[] = L"Data/stabpresets.tsrstab";
constexpr wchar_t kExtension[] = L".tsrstab";

// The window of the stabiliser presets (its list and name field belong to the window).
constexpr int kPresetsWindow = WND_STAB_PRESETS;

std::wstring presetsWindowNameText() {
  // pending: the text of the name field of the stabiliser presets window.
  return L"Preset";
}

// The 30-byte block of the fifteen preset fields, in file order.
void packBlock(const _stabilizer& s, unsigned char* out) {
  // Flags are stored as bytes 0 or 1 and floats as their raw 4 bytes in host order, the same order
  // unpackBlock reads.
  const bool flags1[8] = {s.boostAfterSecond, s.zoomCompensated, s.scalePressureStep, s.stabFlagB,
                          s.stabFlagC,        s.pressureRateFromTiming, s.catchUpWhenIdle, s.pressureAttack};
  for (int i = 0; i < 8; i++) out[i] = flags1[i] ? 1 : 0;
  std::memcpy(out + 8, &s.pressureExponent.max, 4);
  out[12] = s.stabFlagD ? 1 : 0;
  out[13] = s.stabFlagA ? 1 : 0;
  std::memcpy(out + 14, &s.releaseDelay.max, 4);
  std::memcpy(out + 18, &s.smoothExponent.max, 4);
  std::memcpy(out + 22, &s.pressureSmoothing.max, 4);
  std::memcpy(out + 26, &s.pressureHold.max, 4);
}

// A non-finite value takes the record's current max, then any value is clamped to [0, limit]: -3
// reads as 0.
float readFloatInRange(const unsigned char* p, const _property& range) {
  float v = 0;
  std::memcpy(&v, p, 4);
  if (!std::isfinite(v)) v = range.max;
  return std::clamp(v, 0.0f, range.limit);
}

// Any non-zero flag byte reads as true.
void unpackBlock(const unsigned char* in, _stabilizer& s) {
  bool* flags1[8] = {&s.boostAfterSecond, &s.zoomCompensated,        &s.scalePressureStep, &s.stabFlagB,
                     &s.stabFlagC,        &s.pressureRateFromTiming, &s.catchUpWhenIdle,   &s.pressureAttack};
  for (int i = 0; i < 8; i++) *flags1[i] = in[i] != 0;
  s.pressureExponent.max = readFloatInRange(in + 8, s.pressureExponent);
  s.stabFlagD = in[12] != 0;
  s.stabFlagA = in[13] != 0;
  s.releaseDelay.max = readFloatInRange(in + 14, s.releaseDelay);
  s.smoothExponent.max = readFloatInRange(in + 18, s.smoothExponent);
  s.pressureSmoothing.max = readFloatInRange(in + 22, s.pressureSmoothing);
  s.pressureHold.max = readFloatInRange(in + 26, s.pressureHold);
}

// The file is read in 64 KiB chunks; out is cleared only once the file opens, and a read error
// gives false.
bool readWholeFile(const std::wstring& path, std::vector<unsigned char>& out) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  out.clear();
  unsigned char buf[65536];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

void reportWriteError(const std::wstring& path, const std::string& why) {
  MessageBoxW(0, L"Error write " + path + L"\n" + stringToWstring(why), L"error", 0);
}

}  // namespace

// Without a brush the preset keeps a default stabiliser.
void _stabprs::setFromBrushstabilizer() {
  if (brush) stab = brush->stabilizer;
}

// Layout: int32 version (read, not checked), int32 preset count, then per preset an int32 count of
// UTF-16 units, the units little-endian and the 30-byte block.
bool _stabpresets::parse(const void* data, size_t bytes, std::vector<_stabprs>& out) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  size_t at = 0;
  auto left = [&] { return bytes - at; };
  auto i32 = [&](int32_t& v) {
    if (left() < 4) return false;
    std::memcpy(&v, p + at, 4);
    at += 4;
    return true;
  };
  int32_t version = 0, n = 0;
  if (!i32(version) || !i32(n)) return false;
  // every preset takes at least an empty name's count and its block
  if (n < 0 || (uint64_t)n * (4 + kPresetBlockBytes) > left()) return false;
  std::vector<_stabprs> list((size_t)n);
  for (_stabprs& pr : list) {
    int32_t units = 0;
    // The unit count is checked the same way, so the name bytes are never read past the end.
    if (!i32(units) || units < 0 || (uint64_t)units * 2 > left()) return false;
    std::u16string u16((size_t)units, u'\0');
    for (int32_t k = 0; k < units; k++) u16[k] = char16_t(p[at + 2 * k] | p[at + 2 * k + 1] << 8);
    at += (size_t)units * 2;
    std::wstring name;
    // The name ends at the first zero unit; the units after it are still skipped.
    for (size_t k = 0; k < u16.size(); k++) {
      char32_t c = u16[k];
      if (c == 0) break;
      // A high surrogate followed by a low one joins into one code point: D83D DE00 gives 0x10000
      // + 0xF400 + 0x200 = 0x1F600; an unpaired surrogate is kept as it is.
      if (c >= 0xD800 && c < 0xDC00 && k + 1 < u16.size() && u16[k + 1] >= 0xDC00 && u16[k + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (u16[k + 1] - 0xDC00);
        k++;
      }
      name.push_back((wchar_t)c);
    }
    pr.name = std::move(name);
    if (left() < kPresetBlockBytes) return false;
    unpackBlock(p + at, pr.stab);
    at += kPresetBlockBytes;
  }
  // The caller's list is replaced only after every preset has parsed.
  out = std::move(list);
  return true;
}

// The atomic file is committed only if the header and every block were written.
bool _stabpresets::writeFile(const std::wstring& path, const std::vector<_stabprs>& list, std::string* error) {
  _atomicfile af(path);
  bool ok = af.ok();
  const int32_t version = stabPresetsFileVersion, n = (int32_t)list.size();
  ok = ok && af.write(&version, 4) && af.write(&n, 4);
  for (const _stabprs& pr : list) {
    if (!ok) break;
    fwriteWstringToFile(pr.name, af.f());
    unsigned char block[kPresetBlockBytes];
    packBlock(pr.stab, block);
    ok = af.write(block, sizeof block);
  }
  if (ok && af.commit()) return true;
  // A failure the atomic file gives no text for gets a general message.
  if (error) *error = af.error().empty() ? "the file could not be written" : af.error();
  return false;
}

// A name is kept when the character eight places from its end is a dot, as in "set.tsrstab"; "set"
// becomes "set.tsrstab".
std::wstring _stabpresets::exportName(const std::wstring& chosen) {
  const size_t n = std::char_traits<wchar_t>::length(kExtension);
  if (chosen.size() < n || chosen[chosen.size() - n] != L'.') return chosen + kExtension;
  return chosen;
}

// Only the fifteen preset fields reach the brush, and the presets window is redrawn.
void _stabpresets::set() {
  if (current < 0 || current >= getSize() || !brush) return;
  _stabglob::stabilToStabil(brush->stabilizer, presets[current].stab);
  if (wnd) wnd[kPresetsWindow].redraw = 1;
}

void _stabpresets::remakeItems() {
  // pending: rebuilds the presets list of the stabiliser presets window, one item per preset name.
}

// A missing or damaged file leaves the list as it was.
void _stabpresets::load() {
  loadfile(appPath(kPresetsFile), false);
  remakeItems();
}

// Appending keeps the selection; replacing clears it, since the old index no longer names the same
// preset.
bool _stabpresets::loadfile(const std::wstring& path, bool append) {
  std::vector<unsigned char> bytes;
  if (!readWholeFile(path, bytes)) return false;
  std::vector<_stabprs> list;
  if (!parse(bytes.data(), bytes.size(), list)) return false;
  if (append) {
    presets.insert(presets.end(), list.begin(), list.end());
  } else {
    presets = std::move(list);
    current = -1;
  }
  return true;
}

// A failed write is shown in a message box as well as returned.
bool _stabpresets::save(std::string* error) {
  std::string why;
  if (writeFile(appPath(kPresetsFile), presets, &why)) return true;
  if (error) *error = why;
  reportWriteError(appPath(kPresetsFile), why);
  return false;
}

// The index then names the next preset; removing the last one clears it: with 3 presets, deleting
// index 2 gives -1, deleting 0 keeps 0, now the former second.
void _stabpresets::deleteCurPreset() {
  if (presets.empty() || current < 0 || current >= getSize()) return;
  presets.erase(presets.begin() + current);
  if (current >= getSize()) current = -1;
  remakeItems();
  save();
}

void _stabpresets::addNewPreset() { addNewPreset(presetsWindowNameText()); }

// The new preset goes right after the selected one and becomes selected: with 3 presets and index
// 1 it lands at 2; with none selected it is appended.
void _stabpresets::addNewPreset(const std::wstring& name) {
  _stabprs pr;
  pr.setFromBrushstabilizer();
  pr.name = name;
  if (current < 0 || current >= getSize()) {
    presets.push_back(pr);
    current = getSize() - 1;
  } else {
    presets.insert(presets.begin() + current + 1, pr);
    current++;
  }
  remakeItems();
  save();
}

void _stabpresets::Import(bool append) {
  const std::wstring file = myOpenDialog(L"tsrstab");
  // An empty path means the dialog was cancelled.
  if (file.empty()) return;
  // The user's presets stay as they are until the imported file has been read whole.
  if (!loadfile(file, append)) {
    MessageBoxW(0, L"Error read " + file, L"error", 0);
    return;
  }
  remakeItems();
  save();
}

void _stabpresets::Export() {
  const std::wstring chosen = mySaveDialog(L"tsrstab");
  if (chosen.empty()) return;
  const std::wstring path = exportName(chosen);
  std::string why;
  if (!writeFile(path, presets, &why)) reportWriteError(path, why);
}

// The stored file is removed and the empty list is not saved, so the next load finds no presets.
void _stabpresets::resetToDefault() {
  myDeleteFile(appPath(kPresetsFile));
  presets.clear();
  current = -1;
  remakeItems();
}
