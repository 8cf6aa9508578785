// Blocks of the own format whose contents belong to other components: ruler set-ups, the paper
// texture's settings and image, statistics, kaleidoscope and the text of text layers; and the
// in-memory PNG and JPEG codecs the format uses.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "document/_DOCUMENT.h"
#include "files/_rastor.h"
#include "files/_tsd-internal.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"

// ---- codecs ----------------------------------------------------------------------------------

static void appendBytes(void* ctx, void* data, int size) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  if (size > 0) v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

bool tsdEncodePng(int w, int h, int channels, const uint8_t* pixels, std::vector<uint8_t>& out) {
  out.clear();
  if (w <= 0 || h <= 0 || channels < 1 || channels > 4) return false;
  return stbi_write_png_to_func(appendBytes, &out, w, h, channels, pixels, w * channels) != 0 && !out.empty();
}

// Through the raster reader's memory decode, never stb_image directly: it sends JPEG content to the
// JPEG codec (stb_image's JPEG decoder writes past its Huffman tables on a crafted header) and
// refuses damaged structure before stb_image allocates.
static bool decodeStb(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out) {
  out.clear();
  if (n == 0 || n > size_t(INT32_MAX) || channels < 1 || channels > 4) return false;
  // A decoded picture must fit the machine: a small file may claim a huge image. (JPEG content,
  // starting 0xFF, is never shown to stb_image, not even its header reader.)
  int iw = 0, ih = 0, ic = 0;
  if (data[0] != 0xFF && stbi_info_from_memory(data, int(n), &iw, &ih, &ic) &&
      (iw <= 0 || ih <= 0 || iw > GRID_PIXELS || ih > GRID_PIXELS ||
       !machineCanHold(uint64_t(iw) * uint64_t(ih) * uint64_t(channels + 4) * 2)))
    return false;
  int dn = 0;
  unsigned char* px = rastorDecodeMemory(data, n, GRID_PIXELS, channels, iw, ih, dn);
  if (!px) return false;
  if (dn != channels || !machineCanHold(uint64_t(iw) * uint64_t(ih) * uint64_t(channels + 4) * 2)) {
    std::free(px);
    return false;
  }
  w = iw, h = ih;
  bool ok = true;
  try {
    out.assign(px, px + size_t(iw) * size_t(ih) * size_t(channels));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::free(px);
  return ok;
}

bool tsdDecodePng(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out) {
  return decodeStb(data, n, channels, w, h, out);
}

bool tsdDecodeJpeg(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out) {
  return decodeStb(data, n, channels, w, h, out);
}

bool tsdSafeTextureComponent(const std::wstring& s) {
  if (s.empty() || s.size() > 200 || s == L"." || s == L"..") return false;
  // a lone surrogate half (or anything past Unicode) has no UTF-8 form for the file system
  for (wchar_t c : s)
    if (c < 32 || c == 127 || c == L'/' || c == L'\\' || c == L':' || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
      return false;
  return true;
}

// ---- ruler set-ups (resource 1012) -----------------------------------------------------------

namespace {
// Values a set-up holds today: ints, floats and points of the ruler, symmetry and guides groups.
constexpr int kInts[3] = {2, 6, 8};
constexpr int kFloats[3] = {14, 4, 5};
constexpr int kPoints[3] = {12, 3, 0};
constexpr int kMaxSetups = 1000;
constexpr int kMaxGroupValues = 4096;
}  // namespace

bool _tsd::write_Rstates(_DOCUMENT& d) {
  putU8(d.ruler.enabled);
  putU8(d.mirrors[0].on);
  putI32(d.guideMode);
  putI32(d.rulerStates.current);
  putI32(int32_t(d.rulerStates.states.size()));
  for (const _rulerstatebuf& s : d.rulerStates.states) {
    putI32(s.kind);
    for (int g = 0; g < 3; g++) {
      putI32(int32_t(s.ints[g].size()));
      put(s.ints[g].data(), s.ints[g].size() * 4);
      putI32(int32_t(s.floats[g].size()));
      put(s.floats[g].data(), s.floats[g].size() * 4);
      putI32(int32_t(s.points[g].size()));
      for (const _vec2d& p : s.points[g]) putF64(p.x), putF64(p.y);
    }
  }
  return !writeFailed_;
}

void _tsd::read_Rstates(_docStage& st) {
  st.rulerStates.clearAllStates();
  st.rulersOn = get<uint8_t>();
  st.mirrorOn = get<uint8_t>();
  st.guideMode = get<int32_t>();
  int32_t current = get<int32_t>();
  const int32_t n = get<int32_t>();
  if (n < 0 || n > kMaxSetups) return;
  for (int32_t i = 0; i < n; i++) {
    _rulerstatebuf s;
    s.kind = get<int32_t>();
    for (int g = 0; g < 3; g++) {
      int32_t c = get<int32_t>();
      if (c < 0 || c > kMaxGroupValues || offset + int64_t(c) * 4 > limit_) return;
      s.ints[g].resize(size_t(c));
      get(s.ints[g].data(), size_t(c) * 4);
      c = get<int32_t>();
      if (c < 0 || c > kMaxGroupValues || offset + int64_t(c) * 4 > limit_) return;
      s.floats[g].resize(size_t(c));
      get(s.floats[g].data(), size_t(c) * 4);
      c = get<int32_t>();
      if (c < 0 || c > kMaxGroupValues || offset + int64_t(c) * 16 > limit_) return;
      s.points[g].resize(size_t(c));
      for (auto& p : s.points[g]) p.x = get<double>(), p.y = get<double>();
    }
    // Older files keep 10 ruler floats; the four newer ones default around the canvas centre.
    if (s.floats[0].size() == 10) {
      const float x = float(width_ / 2), e = float(2 * (width_ / 16));
      s.floats[0].resize(14);
      const float add[6] = {x, x - e, x, x, x + e, x};
      for (int k = 0; k < 6; k++) s.floats[0][8 + k] = add[k];
    }
    // The tools index these arrays directly: every group gets at least today's sizes.
    for (int g = 0; g < 3; g++) {
      if (s.ints[g].size() < size_t(kInts[g])) s.ints[g].resize(kInts[g]);
      if (s.floats[g].size() < size_t(kFloats[g])) s.floats[g].resize(kFloats[g]);
      if (s.points[g].size() < size_t(kPoints[g])) s.points[g].resize(kPoints[g]);
    }
    st.rulerStates.states.push_back(std::move(s));
  }
  st.rulerStates.current = current >= 0 && current < n ? current : -1;
}

// ---- paper-texture settings (resource 1016) ----------------------------------------------------

bool _tsd::write_CanvasTexture(_DOCUMENT& d) {
  const _doctex& t = d.doctex;
  putF32(t.scale);
  putF32(float((std::lround(t.brightness) - 100) / 100.0));
  putF32(float((std::lround(t.contrast) - 100) / 100.0));
  putF32(t.opacity);
  putF32(t.opacity2);
  putU8(t.flag);
  put(t.flags, 3);
  putF32(t.place1);
  putF32(t.place2);
  putI32(t.blendMode);
  putI32(t.last);
  return !writeFailed_;
}

void _tsd::read_CanvasTexture(_docStage& st) {
  _doctex& t = st.tex;
  auto finite = [](float v, float def) { return std::isfinite(v) ? v : def; };
  t.scale = std::clamp(finite(get<float>(), 512), 1.0f, 4096.0f);
  t.brightness = (finite(get<float>(), 0) + 1) * 100;
  t.contrast = (finite(get<float>(), 0) + 1) * 100;
  t.opacity = finite(get<float>(), 1);
  t.opacity2 = finite(get<float>(), 1);
  t.flag = get<uint8_t>();
  get(t.flags, 3);
  t.place1 = finite(get<float>(), 0);
  t.place2 = finite(get<float>(), 0);
  const int32_t bm = get<int32_t>();
  t.blendMode = bm >= 0 && bm <= 26 ? bm : 12;
  t.last = get<int32_t>();
}

// ---- paper-texture image (resources 1017, 1018, 1019) ------------------------------------------

bool _tsd::write_CanvasTextureImage(_DOCUMENT& d) {
  const _doctex& t = d.doctex;
  std::wstring folder, name;
  const size_t slash = t.texturePath.find(L'/');
  if (slash != std::wstring::npos) {
    folder = t.texturePath.substr(0, slash);
    name = std::filesystem::path(t.texturePath.substr(slash + 1)).stem().wstring();
  }
  // pending: the texture list holds the document's texture image; until then no image is embedded
  putU8(0);
  putStr(folder);
  putStr(name);
  return !writeFailed_;
}

void _tsd::read_CanvasTextureImage(_docStage& st, int id, int64_t end) {
  const uint8_t enabled = get<uint8_t>();
  std::wstring folder, name;
  if (!getStr(folder, 1024) || !getStr(name, 1024)) return;
  st.tex.texturePath = folder + L"/" + name + L".png";
  st.tex.textureIndex = 0;  // pending: index of a loaded texture-list entry with this path
  if (!enabled) return;
  // A name from a file must stay one component inside the textures folder.
  if (!tsdSafeTextureComponent(folder) || !tsdSafeTextureComponent(name)) {
    st.tex.texturePath.clear();
    return;
  }
  const int32_t storedLength = get<int32_t>();
  std::vector<uint8_t> pixels;
  int w = 0, h = 0, ch = 0;
  if (id == 1017) {
    w = get<int32_t>(), h = get<int32_t>(), ch = get<int32_t>();
    const int32_t plen = get<int32_t>();
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || (ch != 1 && ch != 3) || plen < 0 || offset + plen > end) return;
    std::vector<uint8_t> packed(static_cast<size_t>(plen));
    if (!get(packed.data(), packed.size())) return;
    std::vector<uint8_t> planes(size_t(w) * h * ch);
    if (!unpackRle(packed.data(), packed.size(), planes.data(), ch * h, w)) return;
    pixels.resize(size_t(w) * h * ch);
    tsdInterleavePlanes(planes.data(), size_t(w) * h, ch, pixels.data(), ch);
  } else {
    w = get<int32_t>(), h = get<int32_t>(), ch = get<int32_t>();
    if (id == 1019) get<int32_t>();  // quality
    const int32_t len = get<int32_t>();
    if ((ch != 1 && ch != 3 && ch != 4) || len < 0 || offset + len > end) return;
    std::vector<uint8_t> enc(static_cast<size_t>(len));
    if (!get(enc.data(), enc.size())) return;
    int dw = 0, dh = 0;
    if (!decodeStb(enc.data(), enc.size(), ch, dw, dh, pixels) || dw != w || dh != h) return;
  }

  // The embedded image goes beside the user's textures. An existing file of the stored length is
  // taken as the same texture; any other existing file is never overwritten.
  namespace fs = std::filesystem;
  // a reader never lets an exception out: a texture that cannot be placed is left out
  try {
    const fs::path root = fs::path(appPath(L"Brush/Textures/"));
    fs::path dir = root / folder;
    fs::path target = dir / (name + L".png");
    std::error_code ec;
    if (fs::exists(target, ec)) {
      if (storedLength > 0 && uint64_t(storedLength) == myGetFileSize(target.wstring())) {
        st.tex.textureIndex = 0;  // pending: the texture list entry of this file
        return;
      }
      std::mt19937 rng(std::random_device{}());
      std::wstring free;
      for (int tries = 0; tries < 200 && free.empty(); tries++) {
        const std::wstring cand = name + std::to_wstring(10 + int(rng() % 79));
        if (!fs::exists(dir / (cand + L".png"), ec)) free = cand;
      }
      if (free.empty()) return;
      name = free;
      target = dir / (name + L".png");
    }
    fs::create_directories(dir, ec);
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; i++) {
      const uint8_t* s = &pixels[i * ch];
      rgba[i * 4] = s[0];
      rgba[i * 4 + 1] = ch >= 3 ? s[1] : s[0];
      rgba[i * 4 + 2] = ch >= 3 ? s[2] : s[0];
      rgba[i * 4 + 3] = ch == 4 ? s[3] : 255;
    }
    if (rastorWritePng(target.wstring().c_str(), w, h, rgba.data())) {
      st.tex.texturePath = folder + L"/" + name + L".png";
      // pending: append the file to the texture list, load it and make it the document's texture
    }
  } catch (const std::exception&) {
    st.tex.texturePath.clear();
  }
}

// ---- statistics (resource 1020) ----------------------------------------------------------------

bool _tsd::write_docStats(_DOCUMENT& d) {
  const _docstat& s = d.docstat;
  int32_t month = 0, day = 0;
  docstatToday(month, day);
  putI32(s.opened);
  putI32(s.strokes + s.strokesNow);
  putI32(s.days);
  putF64(s.openTime + s.openSecondsNow());
  putF64(s.activeTime + s.activeNow);
  putI32(month);
  putI32(day);
  return !writeFailed_;
}

void _tsd::read_docStats(_docStage& st) {
  _docstat& s = st.stat;
  s.opened = get<int32_t>() + 1;
  s.strokes = get<int32_t>();
  s.days = get<int32_t>();
  const double open = get<double>(), active = get<double>();
  s.openTime = std::isfinite(open) && open > 0 ? open : 0;
  s.activeTime = std::isfinite(active) && active > 0 ? active : 0;
  const int32_t month = get<int32_t>(), day = get<int32_t>();
  int32_t m = 0, dd = 0;
  docstatToday(m, dd);
  if (month != m || day != dd) s.days++;
  s.month = month;
  s.day = day;
}

// ---- kaleidoscope (resource 1021) --------------------------------------------------------------

bool _tsd::write_kalei(_DOCUMENT& d) {
  const _kalei& k = d.kalei;
  putF64(k.centerX), putF64(k.centerY), putF64(k.handleX), putF64(k.handleY);
  putU8(k.chain);
  putI32(k.allLayers);
  putF32(k.value);
  putU8(k.duplicate);
  putU8(k.lock);
  putI32(k.mode);
  putU8(k.duplicateSub);
  putU8(k.button9);
  putU8(k.switch344);
  return !writeFailed_;
}

void _tsd::read_kalei(_docStage& st) {
  _kalei& k = st.kalei;
  auto fin = [](double v, double def) { return std::isfinite(v) ? v : def; };
  k.centerX = fin(get<double>(), 500), k.centerY = fin(get<double>(), 500);
  k.handleX = fin(get<double>(), 500), k.handleY = fin(get<double>(), 200);
  k.chain = get<uint8_t>();
  k.allLayers = get<int32_t>() ? 1 : 0;
  const float v = get<float>();
  k.value = std::isfinite(v) ? std::clamp(v, 2.0f, 30.0f) : 3.0f;
  k.duplicate = get<uint8_t>();
  k.lock = get<uint8_t>();
  k.mode = get<int32_t>() == 1 ? 1 : 0;
  k.duplicateSub = get<uint8_t>();
  k.button9 = get<uint8_t>();
  k.switch344 = get<uint8_t>();
  k.enabled = 0;
}

// ---- text of a text layer (layer block 1014) ----------------------------------------------------

namespace {
constexpr int32_t TXT_TEXT = 10500, TXT_LINE = 10501, TXT_RUN = 10502;
constexpr int32_t kMaxLines = 10000, kMaxRuns = 100000;
}  // namespace

bool _tsd::write_layerText(_layer& l) {
  const _mtext& t = l.mtext;
  int64_t at = beginBlock(TXT_TEXT);
  putI32(t.boxX), putI32(t.boxY);
  putF64(t.angle);
  putU8(t.flag);
  for (double c : t.corners) putF64(c);
  patch(at);
  putI32(int32_t(t.lines.size()));
  for (const _mstrings& line : t.lines) {
    at = beginBlock(TXT_LINE);
    putI32(line.value1), putI32(line.value2);
    for (int32_t m : line.metrics) putI32(m);
    putStr(line.name1);
    putStr(line.name2);
    patch(at);
    putI32(int32_t(line.runs.size()));
    for (const _msubstr& r : line.runs) {
      at = beginBlock(TXT_RUN);
      putI32(r.fontSize), putI32(r.r), putI32(r.g), putI32(r.b);
      putI32(r.text.empty() ? 0 : int32_t(r.text[0]));
      putStr(r.family);
      putStr(r.style);
      patch(at);
    }
  }
  return !writeFailed_;
}

bool _tsd::read_layerText(_layer& l, int64_t end) {
  _mtext& t = l.mtext;
  auto record = [&](int32_t want, auto&& body) {
    const int32_t tag = get<int32_t>();
    const int32_t len = get<int32_t>();
    const int64_t rend = offset + int64_t(len);
    if (len < 0 || rend > end) return false;
    if (tag == want) {
      const int64_t saved = limit_;
      limit_ = rend;
      body();
      limit_ = saved;
    }
    return seekTo(rend);
  };
  if (!record(TXT_TEXT, [&] {
        t.boxX = get<int32_t>(), t.boxY = get<int32_t>();
        t.angle = get<double>();
        t.flag = get<uint8_t>();
        for (double& c : t.corners) c = get<double>();
      }))
    return false;
  const int32_t lines = get<int32_t>();
  if (lines < 0 || lines > kMaxLines || offset + int64_t(lines) * 8 > end) return false;
  t.lines.assign(size_t(lines), _mstrings{});
  for (_mstrings& line : t.lines) {
    if (!record(TXT_LINE, [&] {
          line.value1 = get<int32_t>(), line.value2 = get<int32_t>();
          for (int32_t& m : line.metrics) m = get<int32_t>();
          getStr(line.name1, 1024);
          getStr(line.name2, 1024);
        }))
      return false;
    const int32_t runs = get<int32_t>();
    if (runs < 0 || runs > kMaxRuns || offset + int64_t(runs) * 8 > end) return false;
    line.runs.assign(size_t(runs), _msubstr{});
    for (_msubstr& r : line.runs) {
      if (!record(TXT_RUN, [&] {
            r.fontSize = get<int32_t>();
            r.r = get<int32_t>(), r.g = get<int32_t>(), r.b = get<int32_t>();
            const int32_t ch = get<int32_t>();
            r.text = ch > 0 && ch <= 0x10FFFF ? std::wstring(1, wchar_t(ch)) : std::wstring();
            getStr(r.family, 1024);
            getStr(r.style, 1024);
          }))
        return false;
    }
  }
  t.originX = l.xoffset;
  t.originY = l.yoffset;
  // pending: compare the fonts with the catalogue and reset the text tool's remembered layer
  return true;
}
