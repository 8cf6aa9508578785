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

// Why a colour block's body could not be taken; empty when it was.
std::wstring readColour(BigEndian& r, AseColour& out) {
  static const std::wstring cut = L"the file is damaged: a colour entry is cut short";
  uint16_t units = 0;
  if (!r.u16(units)) return cut;
  std::vector<uint16_t> name(units);
  for (uint16_t& u : name)
    if (!r.u16(u)) return cut;
  char model[4];
  if (!r.bytes(model, 4)) return cut;
  const bool gray = !std::memcmp(model, "Gray", 4), cmyk = !std::memcmp(model, "CMYK", 4);
  const bool lab = !std::memcmp(model, "LAB ", 4), rgb = !std::memcmp(model, "RGB ", 4);
  if (!gray && !cmyk && !lab && !rgb) {
    std::wstring shown;
    for (char c : model) shown.push_back(c >= 32 && c < 127 ? wchar_t(c) : L'?');
    while (!shown.empty() && shown.back() == L' ') shown.pop_back();
    return L"a colour uses the unknown colour model \"" + shown + L"\"";
  }
  float v[4] = {};
  const int count = gray ? 1 : cmyk ? 4 : 3;
  for (int i = 0; i < count; i++)
    if (!r.f32(v[i])) return cut;
  out.name = _collib::wideFromUtf16(name);
  const size_t zero = out.name.find(L'\0');
  if (zero != std::wstring::npos) out.name.resize(zero);
  if (gray) {
    const float g = unit(v[0]);
    out.rgb = {g, g, g, 1.0f};
  } else if (cmyk) {
    out.rgb = cmyk2rgb(unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3]));
  } else if (lab) {
    const float L = unit(v[0]) * 100;
    const float a = std::isnan(v[1]) ? 0 : std::clamp(v[1], -128.0f, 127.0f);
    const float b = std::isnan(v[2]) ? 0 : std::clamp(v[2], -128.0f, 127.0f);
    out.rgb = lba2rgb(L, a, b);
  } else {
    out.rgb = {unit(v[0]), unit(v[1]), unit(v[2]), 1.0f};
  }
  return {};
}

struct AseRead {
  std::vector<AseColour> colours;  // in file order, as far as the file could be read
  std::wstring failure;            // why it could not be read whole; empty when it was
};

AseRead parseAse(const std::vector<uint8_t>& b) {
  AseRead out;
  if (b.size() < 4 || std::memcmp(b.data(), "ASEF", 4) != 0) {
    out.failure = L"it is not an ASE swatch file";
    return out;
  }
  BigEndian head(b, 0, b.size());
  uint32_t skip, blocks = 0;
  if (!head.u32(skip) || !head.u32(skip) || !head.u32(blocks)) {
    out.failure = L"the file is damaged: it is cut short";
    return out;
  }
  out.colours.reserve(std::min<size_t>(blocks, b.size() / 22));  // the smallest colour block
  size_t at = 12;
  for (uint32_t i = 0; i < blocks; i++) {
    BigEndian r(b, at, b.size());
    uint16_t type = 0;
    uint32_t length = 0;
    if (!r.u16(type) || !r.u32(length)) {
      out.failure = L"the file is damaged: it ends before its last block";
      return out;
    }
    if (length > b.size() - r.at()) {
      out.failure = L"the file is damaged: a block runs past its end";
      return out;
    }
    const size_t end = r.at() + length;
    if (type == 0x0001 && length > 0) {
      BigEndian body(b, r.at(), end);
      AseColour c;
      out.failure = readColour(body, c);
      if (!out.failure.empty()) return out;
      out.colours.push_back(std::move(c));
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
  const auto refuse = [&path](const std::wstring& why) {
    MessageBoxW(0, L"Can not import " + path + L": " + why + L".", L"Tessaro Studio", 0);
  };
  FILE* f = _wfopen(path, L"rb");
  if (!f) {
    refuse(L"the file can not be opened");
    return false;
  }
  const uint64_t size = myGetFileSize(path);
  std::vector<uint8_t> bytes;
  bool ok = size <= ASE_MAX_BYTES;
  if (ok) {
    bytes.resize(size_t(size));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok) {
    refuse(size > ASE_MAX_BYTES ? L"the file is too large" : L"the file could not be read");
    return false;
  }
  const AseRead read = parseAse(bytes);
  const std::vector<AseColour>& found = read.colours;
  const bool damaged = !read.failure.empty();
  if (damaged) refuse(read.failure);
  if (mode == 1) {
    // A library is replaced by a whole file only.
    if (damaged) return false;
    // The library keeps at least one entry: a file without colours replaces nothing.
    if (found.empty()) {
      refuse(L"the file holds no colours");
      return false;
    }
    // The first colour of the file on top.
    std::vector<_colorlib_color> fresh(found.size());
    for (size_t i = 0; i < found.size(); i++) {
      const AseColour& c = found[found.size() - 1 - i];
      _colorlib_color& e = fresh[i];
      e.id = e.arrange = int32_t(i);
      e.name = c.name, e.color = c.rgb, e.colorMode = 0;
    }
    colors = std::move(fresh);
    current = 0;
    reinitSheet();
    redraw();
    return true;
  }
  // The colours read before any damage stay, in their folder.
  if (damaged && found.empty()) return false;
  addFolderForFile(path);
  // The folder on top, the file's colours under it in file order.
  const int folder = current;
  const int below = colors[size_t(folder)].arrange;
  const int n = int(found.size());
  colors.reserve(colors.size() + found.size());
  for (int j = 0; j < n; j++) {
    _colorlib_color& e = colors.emplace_back();
    e.id = int32_t(colors.size() - 1);
    e.arrange = below + n - 1 - j;
    e.parent = folder;
    e.name = found[size_t(j)].name, e.color = found[size_t(j)].rgb, e.colorMode = 0;
  }
  colors[size_t(folder)].arrange = below + n;
  if (n > 0) current = int32_t(colors.size() - 1);
  reinitSheet();
  redraw();
  return !damaged;
}
