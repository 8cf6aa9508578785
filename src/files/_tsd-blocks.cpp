// Blocks of the own format whose contents belong to other components: ruler set-ups, the paper
// texture's settings and image, statistics, kaleidoscope and the text of text layers; and the
// in-memory PNG and JPEG codecs the format uses.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include <sys/sysinfo.h>

#include "document/_DOCUMENT.h"
#include "files/_rastor.h"
#include "files/_tsd-internal.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"

bool tsdLoadIntoCurrentDoc = false;
bool tsdPlaceImageMode = false;
bool tsdIsAutosaving = false;

int tsdFirstFreeDocSlot() {
  if (!doc) return -1;
  for (int i = 1; i <= 9; i++)
    if (!doc[i].layers) return i;
  return -1;
}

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

// A decoded picture must fit the machine: a small file may claim a huge image.
static bool fitsMemory(uint64_t bytes) {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return true;
  return bytes < (uint64_t(si.totalram) + uint64_t(si.totalswap)) * si.mem_unit;
}

static bool decodeStb(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out) {
  out.clear();
  if (n == 0 || n > size_t(INT32_MAX)) return false;
  int iw = 0, ih = 0, ic = 0;
  if (!stbi_info_from_memory(data, int(n), &iw, &ih, &ic)) return false;
  if (iw <= 0 || ih <= 0 || iw > GRID_PIXELS || ih > GRID_PIXELS) return false;
  if (!fitsMemory(uint64_t(iw) * uint64_t(ih) * uint64_t(channels + 4) * 2)) return false;
  stbi_uc* px = stbi_load_from_memory(data, int(n), &iw, &ih, &ic, channels);
  if (!px) return false;
  w = iw, h = ih;
  out.assign(px, px + size_t(iw) * size_t(ih) * size_t(channels));
  stbi_image_free(px);
  return true;
}

bool tsdDecodePng(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out) {
  return decodeStb(data, n, channels, w, h, out);
}

bool tsdDecodeJpeg(const uint8_t* data, size_t n, int channels, int& w, int& h, std::vector<uint8_t>& out) {
  return decodeStb(data, n, channels, w, h, out);
}

bool tsdSafeTextureComponent(const std::wstring& s) {
  if (s.empty() || s.size() > 200 || s == L"." || s == L"..") return false;
  for (wchar_t c : s)
    if (c < 32 || c == 127 || c == L'/' || c == L'\\' || c == L':') return false;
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
  putU8(d.ruler.on);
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

void _tsd::read_Rstates(_tsdStage& st) {
  st.rulerStates.clearAllStates();
  st.rulersOn = getU8();
  st.mirrorOn = getU8();
  st.guideMode = getI32();
  int32_t current = getI32();
  const int32_t n = getI32();
  if (n < 0 || n > kMaxSetups) return;
  for (int32_t i = 0; i < n; i++) {
    _rulerstatebuf s;
    s.kind = getI32();
    for (int g = 0; g < 3; g++) {
      int32_t c = getI32();
      if (c < 0 || c > kMaxGroupValues || offset + int64_t(c) * 4 > limit_) return;
      s.ints[g].resize(size_t(c));
      get(s.ints[g].data(), size_t(c) * 4);
      c = getI32();
      if (c < 0 || c > kMaxGroupValues || offset + int64_t(c) * 4 > limit_) return;
      s.floats[g].resize(size_t(c));
      get(s.floats[g].data(), size_t(c) * 4);
      c = getI32();
      if (c < 0 || c > kMaxGroupValues || offset + int64_t(c) * 16 > limit_) return;
      s.points[g].resize(size_t(c));
      for (auto& p : s.points[g]) p.x = getF64(), p.y = getF64();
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

void _tsd::read_CanvasTexture(_tsdStage& st) {
  _doctex& t = st.tex;
  auto finite = [](float v, float def) { return std::isfinite(v) ? v : def; };
  t.scale = std::clamp(finite(getF32(), 512), 1.0f, 4096.0f);
  t.brightness = (finite(getF32(), 0) + 1) * 100;
  t.contrast = (finite(getF32(), 0) + 1) * 100;
  t.opacity = finite(getF32(), 1);
  t.opacity2 = finite(getF32(), 1);
  t.flag = getU8();
  get(t.flags, 3);
  t.place1 = finite(getF32(), 0);
  t.place2 = finite(getF32(), 0);
  const int32_t bm = getI32();
  t.blendMode = bm >= 0 && bm <= 26 ? bm : 12;
  t.last = getI32();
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

void _tsd::read_CanvasTextureImage(_tsdStage& st, int id, int64_t end) {
  const uint8_t enabled = getU8();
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
  const int32_t storedLength = getI32();
  std::vector<uint8_t> pixels;
  int w = 0, h = 0, ch = 0;
  if (id == 1017) {
    w = getI32(), h = getI32(), ch = getI32();
    const int32_t plen = getI32();
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || (ch != 1 && ch != 3) || plen < 0 || offset + plen > end) return;
    std::vector<uint8_t> packed(static_cast<size_t>(plen));
    if (!get(packed.data(), packed.size())) return;
    std::vector<uint8_t> planes(size_t(w) * h * ch);
    if (!unpackRle(packed.data(), packed.size(), planes.data(), ch * h, w)) return;
    pixels.resize(size_t(w) * h * ch);
    const size_t plane = size_t(w) * h;
    for (size_t i = 0; i < plane; i++)
      for (int c = 0; c < ch; c++) pixels[i * ch + c] = planes[c * plane + i];
  } else {
    if (id == 1019) {
      w = getI32(), h = getI32(), ch = getI32();
      getI32();  // quality
    } else {
      w = getI32(), h = getI32(), ch = getI32();
    }
    const int32_t len = getI32();
    if ((ch != 1 && ch != 3 && ch != 4) || len < 0 || offset + len > end) return;
    std::vector<uint8_t> enc(static_cast<size_t>(len));
    if (!get(enc.data(), enc.size())) return;
    int dw = 0, dh = 0;
    if (!decodeStb(enc.data(), enc.size(), ch, dw, dh, pixels) || dw != w || dh != h) return;
  }

  // The embedded image goes beside the user's textures. An existing file of the stored length is
  // taken as the same texture; any other existing file is never overwritten.
  namespace fs = std::filesystem;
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

void _tsd::read_docStats(_tsdStage& st) {
  _docstat& s = st.stat;
  s.opened = getI32() + 1;
  s.strokes = getI32();
  s.days = getI32();
  const double open = getF64(), active = getF64();
  s.openTime = std::isfinite(open) && open > 0 ? open : 0;
  s.activeTime = std::isfinite(active) && active > 0 ? active : 0;
  const int32_t month = getI32(), day = getI32();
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

void _tsd::read_kalei(_tsdStage& st) {
  _kalei& k = st.kalei;
  auto fin = [](double v, double def) { return std::isfinite(v) ? v : def; };
  k.centerX = fin(getF64(), 500), k.centerY = fin(getF64(), 500);
  k.handleX = fin(getF64(), 500), k.handleY = fin(getF64(), 200);
  k.chain = getU8();
  k.allLayers = getI32() ? 1 : 0;
  const float v = getF32();
  k.value = std::isfinite(v) ? std::clamp(v, 2.0f, 30.0f) : 3.0f;
  k.duplicate = getU8();
  k.lock = getU8();
  k.mode = getI32() == 1 ? 1 : 0;
  k.duplicateSub = getU8();
  k.button9 = getU8();
  k.switch344 = getU8();
  k.enabled = 0;
}

// ---- text of a text layer (layer block 1014) ----------------------------------------------------

namespace {
constexpr int32_t TXT_TEXT = 10500, TXT_LINE = 10501, TXT_RUN = 10502;
constexpr int32_t kMaxLines = 10000, kMaxRuns = 100000;
}  // namespace

bool _tsd::write_layerText(_layer& l) {
  const _mtext& t = l.mtext;
  putI32(TXT_TEXT);
  int64_t at = placeholder();
  putI32(t.boxX), putI32(t.boxY);
  putF64(t.angle);
  putU8(t.flag);
  for (double c : t.corners) putF64(c);
  patch(at);
  putI32(int32_t(t.lines.size()));
  for (const _mstrings& line : t.lines) {
    putI32(TXT_LINE);
    at = placeholder();
    putI32(line.value1), putI32(line.value2);
    for (int32_t m : line.metrics) putI32(m);
    putStr(line.name1);
    putStr(line.name2);
    patch(at);
    putI32(int32_t(line.runs.size()));
    for (const _msubstr& r : line.runs) {
      putI32(TXT_RUN);
      at = placeholder();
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
    const int32_t tag = getI32();
    const int32_t len = getI32();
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
        t.boxX = getI32(), t.boxY = getI32();
        t.angle = getF64();
        t.flag = getU8();
        for (double& c : t.corners) c = getF64();
      }))
    return false;
  const int32_t lines = getI32();
  if (lines < 0 || lines > kMaxLines || offset + int64_t(lines) * 8 > end) return false;
  t.lines.assign(size_t(lines), _mstrings{});
  for (_mstrings& line : t.lines) {
    if (!record(TXT_LINE, [&] {
          line.value1 = getI32(), line.value2 = getI32();
          for (int32_t& m : line.metrics) m = getI32();
          getStr(line.name1, 1024);
          getStr(line.name2, 1024);
        }))
      return false;
    const int32_t runs = getI32();
    if (runs < 0 || runs > kMaxRuns || offset + int64_t(runs) * 8 > end) return false;
    line.runs.assign(size_t(runs), _msubstr{});
    for (_msubstr& r : line.runs) {
      if (!record(TXT_RUN, [&] {
            r.fontSize = getI32();
            r.r = getI32(), r.g = getI32(), r.b = getI32();
            const int32_t ch = getI32();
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
