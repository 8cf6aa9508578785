// ASE import into the colour library (declared in _collib.h). ASE is big-endian: a signature, a
// version, a block count, then blocks of type, length, UTF-16 name and, for colours, the model
// and its float values.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/_globalFUNC.h"
#include "windows/_collib.h"

namespace {

struct AseColour {
  std::wstring name;
  _rgbaf rgb;
};

float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

class BigEndian {
 public:
  BigEndian(const std::vector<uint8_t>& b, size_t from, size_t end) : b_(b), at_(from), end_(end) {}
  bool u16(uint16_t& v) {
    uint16_t raw;
    if (!take(&raw, 2)) return false;
    v = _collib::swap2b(raw);
    return true;
  }
  bool u32(uint32_t& v) {
    uint32_t raw;
    if (!take(&raw, 4)) return false;
    v = _collib::swap4b(raw);
    return true;
  }
  bool f32(float& v) {
    uint32_t u;
    if (!u32(u)) return false;
    std::memcpy(&v, &u, 4);
    return true;
  }
  bool bytes(void* out, size_t n) { return take(out, n); }
  size_t at() const { return at_; }

 private:
  bool take(void* out, size_t n) {
    if (end_ - at_ < n) return false;
    std::memcpy(out, &b_[at_], n);
    at_ += n;
    return true;
  }
  const std::vector<uint8_t>& b_;
  size_t at_, end_;
};

// One colour block's body; false when it is cut short or its model is not one of the four.
bool readColour(BigEndian& r, AseColour& out) {
  uint16_t units = 0;
  if (!r.u16(units)) return false;
  std::wstring name;
  bool ended = false;
  for (uint16_t k = 0; k < units; k++) {
    uint16_t u;
    if (!r.u16(u)) return false;
    if (u == 0) ended = true;
    if (!ended) name.push_back(wchar_t(u));
  }
  char model[4];
  if (!r.bytes(model, 4)) return false;
  float v[4] = {};
  const int count = !std::memcmp(model, "Gray", 4) ? 1 : !std::memcmp(model, "CMYK", 4) ? 4 : 3;
  for (int i = 0; i < count; i++)
    if (!r.f32(v[i])) return false;
  out.name = name;
  if (!std::memcmp(model, "Gray", 4)) {
    const float g = unit(v[0]);
    out.rgb = {g, g, g, 1.0f};
  } else if (!std::memcmp(model, "CMYK", 4)) {
    out.rgb = cmyk2rgb(unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3]));
  } else if (!std::memcmp(model, "LAB ", 4)) {
    const float L = unit(v[0]) * 100;
    const float a = std::isnan(v[1]) ? 0 : std::clamp(v[1], -128.0f, 127.0f);
    const float b = std::isnan(v[2]) ? 0 : std::clamp(v[2], -128.0f, 127.0f);
    out.rgb = lba2rgb(L, a, b);
  } else {
    out.rgb = {unit(v[0]), unit(v[1]), unit(v[2]), 1.0f};
  }
  return true;
}

// Every colour of the file, in file order; reads stop at the file's end.
std::vector<AseColour> parseAse(const std::vector<uint8_t>& b) {
  std::vector<AseColour> out;
  BigEndian head(b, 0, b.size());
  uint32_t skip, blocks = 0;
  if (!head.u32(skip) || !head.u32(skip) || !head.u32(blocks)) return out;
  size_t at = 12;
  for (uint32_t i = 0; i < blocks && int32_t(blocks) > 0; i++) {
    BigEndian r(b, at, b.size());
    uint16_t type = 0;
    uint32_t length = 0;
    if (!r.u16(type) || !r.u32(length)) break;
    if (length > b.size() - r.at()) break;  // a block that runs past the end ends the file
    const size_t end = r.at() + length;
    if (type == 0x0001 && length > 0) {
      BigEndian body(b, r.at(), end);
      AseColour c;
      if (readColour(body, c)) out.push_back(std::move(c));
    }
    at = end;
  }
  return out;
}

}  // namespace

bool _collib::importAse(int mode) {
  if (mode != 0 && mode != 1) return false;
  const std::wstring path = myOpenDialog(L"ase");
  if (path.empty()) return false;
  return importAseFrom(path, mode);
}

bool _collib::importAseFrom(const std::wstring& path, int mode) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  const uint64_t size = myGetFileSize(path);
  std::vector<uint8_t> bytes;
  bool ok = size <= ASE_MAX_BYTES;
  if (ok) {
    bytes.resize(size_t(size));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok) {
    MessageBoxW(0, size > ASE_MAX_BYTES ? L"The ASE file is too large" : L"The ASE file could not be read",
                L"Tessaro Studio", 0);
    return false;
  }
  const std::vector<AseColour> found = parseAse(bytes);
  if (mode == 1) {
    // The library keeps at least one entry: a file without colours replaces nothing.
    if (found.empty()) {
      MessageBoxW(0, L"The ASE file holds no colours", L"Tessaro Studio", 0);
      return false;
    }
    std::vector<_colorlib_color> fresh;
    for (const AseColour& c : found) {
      _colorlib_color e;
      e.name = c.name, e.color = c.rgb, e.colorMode = 0;
      fresh.insert(fresh.begin(), std::move(e));
    }
    colors = std::move(fresh);
    for (size_t i = 0; i < colors.size(); i++) colors[i].id = colors[i].arrange = int32_t(i);
    current = 0;
    reinitSheet();
    redraw();
    return true;
  }
  addFolderForFile(path);
  std::vector<int> added;
  for (const AseColour& c : found) {
    newColor(0);
    _colorlib_color& e = colors[size_t(current)];
    e.name = c.name, e.color = c.rgb, e.colorMode = 0;
    added.push_back(current);
  }
  // Each new colour went directly above the last: reversed, the folder lists them in file order.
  std::vector<int32_t> places;
  for (int i : added) places.push_back(colors[size_t(i)].arrange);
  for (size_t j = 0; j < added.size(); j++) colors[size_t(added[j])].arrange = places[added.size() - 1 - j];
  return true;
}
