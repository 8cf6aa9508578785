// Quick export (declared in _fastexport.h).
#include "files/_fastexport.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "files/_rastor.h"
#include "files/_savefile.h"
#include "platform/_fps.h"
#include "platform/_globalFUNC.h"
#include "platform/_globalMATH.h"
#include "platform/_mac.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kFileMagic = 250;
constexpr int kComponents = 8;
// Bytes of one entry with every string empty: the smallest an entry can take in the file.
constexpr int64_t kMinEntryBytes = (4 + 4 + 1 + 4 + 4 + 1 + 4 + 4 + kComponents * 8) + (4 * 4 + 1) + 1;
// A name part taken from a document, a layer or typed text keeps at most this much.
constexpr size_t kPartBytes = 80;

// Text from a document, a layer or the user inside a file name: no separators or control
// characters; the leading-dot rule is applied to the whole name.
std::wstring cleanPart(const std::wstring& t) {
  // An empty part comes back empty, and calcName drops empty literal pieces, so it adds nothing to
  // a name.
  if (t.empty()) return t;
  std::wstring s = toSafeNameComponent(t, kPartBytes);
  // The leading dot is put back after toSafeNameComponent, so the dot rule is decided once, on the
  // whole stem that calcName builds (there a leading dot becomes '_').
  if (t[0] == L'.') s[0] = L'.';
  return s;
}

// A document's name without the ending of a file kind the program reads ("cat.tsd" -> "cat");
// any other dot is part of the name.
std::wstring withoutDocumentEnding(const std::wstring& name) {
  // The ending is compared in lower case, so "Cat.PSD" gives "Cat"; "photo.tif" stays whole, and a
  // name that is only ".tsd" is kept because it must be longer than its ending.
  const std::wstring ext = getExtensionFromPath(name);
  std::wstring lower;
  for (wchar_t c : ext) lower += wchar_t(towlower(c));
  for (const wchar_t* known : {L".tsd", L".psd", L".jpg", L".jpeg", L".png", L".bmp"})
    if (lower == known && name.size() > ext.size()) return name.substr(0, name.size() - ext.size());
  return name;
}

// Any format other than 2 names JPEG.
const wchar_t* extensionOf(int format) { return format == 2 ? L".png" : L".jpg"; }

bool endsWithNoCase(const std::wstring& s, const std::wstring& tail) {
  // Compares the last tail.size() characters one by one through towlower, so ".JPG" matches
  // ".jpg".
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); i++)
    if (towlower(s[s.size() - tail.size() + i]) != towlower(tail[i])) return false;
  return true;
}

// The kind a typed name asks for by its own ending (1 JPEG, 2 PNG), 0 when it names neither.
int formatOfName(const std::wstring& name) {
  // The name must be longer than the ending, so ".jpg" alone gives 0 and exportAs still appends an
  // ending; both ".jpg" and ".jpeg" give JPEG.
  for (const wchar_t* e : {L".jpg", L".jpeg"})
    if (name.size() > wcslen(e) && endsWithNoCase(name, e)) return 1;
  if (name.size() > 4 && endsWithNoCase(name, L".png")) return 2;
  return 0;
}

// One piece of a name pattern: literal text, a counter of at least `digits` digits, or four random
// characters.
struct _piece {
  std::wstring literal;
  int digits = 0;
  bool random = false;
};

// A counter type maps to its least width and every other type to 0; calcName and matchPieces use 0
// to tell a counter piece from the others.
int counterDigits(int32_t type) {
  switch (type) {
    case FEXP_COUNTER1: return 1;
    case FEXP_COUNTER2: return 2;
    case FEXP_COUNTER3: return 3;
    default: return 0;
  }
}

// Matches stem against pieces from position i; the last counter's value goes to counter.
bool matchPieces(const std::vector<_piece>& pieces, size_t k, const std::wstring& stem, size_t i, long long& counter) {
  // A match must use every piece and end exactly at the stem's end; any piece that fails makes the
  // caller try another length.
  if (k == pieces.size()) return i == stem.size();
  const _piece& p = pieces[k];
  if (p.random) {
    // A random piece takes exactly four characters that iswalnum accepts, which covers the letters
    // and digits getRand4wchars draws from.
    if (i + 4 > stem.size()) return false;
    for (size_t j = i; j < i + 4; j++)
      if (!iswalnum(stem[j])) return false;
    return matchPieces(pieces, k + 1, stem, i + 4, counter);
  }
  if (p.digits == 0) {
    // Literal text must match exactly, case included.
    if (stem.compare(i, p.literal.size(), p.literal) != 0) return false;
    return matchPieces(pieces, k + 1, stem, i + p.literal.size(), counter);
  }
  // The digit run is tried from its longest usable length down to the counter's width. Example:
  // pieces "cat_" and a three-digit counter against "cat_0042": run 4, n 4 reaches the stem's end,
  // counter 42; "cat_12" fails because 2 is below 3.
  size_t run = 0;
  while (i + run < stem.size() && stem[i + run] >= L'0' && stem[i + run] <= L'9') run++;
  // Longest first; a number of more than nine digits is not one this export wrote.
  for (size_t n = std::min<size_t>(run, 9); n >= size_t(p.digits) && n > 0; n--) {
    // A counter found in later pieces wins over this one, so the last counter in the pattern gives
    // the value; nine digits or fewer always fit in stoll.
    long long later = -1;
    if (!matchPieces(pieces, k + 1, stem, i + n, later)) continue;
    counter = later >= 0 ? later : std::stoll(stem.substr(i, n));
    return true;
  }
  return false;
}

// dst (W x H) gets src (w x h) with its top-left corner at (ox, oy), clipped.
void placeImage(std::vector<uint8_t>& dst, int W, int H, const uint8_t* src, int w, int h, int ox, int oy) {
  // Only the rows and columns that fall inside dst are copied. Example: W 100, ox -10, w 50: x0
  // 10, x1 50, so source columns 10..49 land on columns 0..39.
  for (int y = 0; y < h; y++) {
    const int ty = oy + y;
    if (ty < 0 || ty >= H) continue;
    const int x0 = std::max(0, -ox), x1 = std::min(w, W - ox);
    if (x1 <= x0) continue;
    std::memcpy(&dst[(size_t(ty) * W + size_t(ox + x0)) * 4], src + (size_t(y) * w + x0) * 4, size_t(x1 - x0) * 4);
  }
}

// Each writer tests this before it allocates W x H x 4 bytes.
bool sizeAllowed(long long w, long long h) { return w >= 1 && h >= 1 && w <= RASTOR_MAX_SIDE && h <= RASTOR_MAX_SIDE; }

template <typename T>
bool readValue(FILE* f, T& v) {
  return std::fread(&v, sizeof v, 1, f) == 1;
}

// Any non-zero byte reads as true.
bool readByteBool(FILE* f, bool& b) {
  uint8_t v = 0;
  if (!readValue(f, v)) return false;
  b = v != 0;
  return true;
}

void writeByteBool(FILE* f, bool b) {
  const uint8_t v = b ? 1 : 0;
  std::fwrite(&v, 1, 1, f);
}

// Values from the file brought into the ranges the settings allow.
void clampPreset(_fastexportpreset& p) {
  // Values outside the known choices fall back to a default rather than failing the load.
  if (p.format != 1 && p.format != 2) p.format = 1;
  if (p.folderMode < 0 || p.folderMode > 3) p.folderMode = 0;
  for (_fastexportcomponent& c : p.comp)
    if (c.type < 0 || c.type >= FEXP_TYPES) c.type = FEXP_NONE;
  float& level = p.jpgLevel.max;
  // A NaN level becomes 10, and any other level is held within 0..10.
  level = std::isnan(level) ? 10 : std::clamp(level, 0.0f, 10.0f);
  if (p.layerMode < 0 || p.layerMode >= FEXP_LAYER_MODES) p.layerMode = FEXP_LAYER_CANVAS;
  p.customWidth = std::clamp(p.customWidth, 1, RASTOR_MAX_SIDE);
  p.customHeight = std::clamp(p.customHeight, 1, RASTOR_MAX_SIDE);
  // The gap is at most half the smaller custom side: for 500 x 300 it is at most 150.
  p.gap = std::clamp(p.gap, 0, std::min(p.customWidth, p.customHeight) / 2);
}

}  // namespace

// Level 10 by default; the canvas name starts as document name, "_", three-digit counter, and the
// layer name starts with the layer's name.
_fastexport::_fastexport() {
  jpgLevel = _property{10, 1, 0, 10};
  comp[0].type = FEXP_DOCNAME;
  comp[1].type = FEXP_UNDERSCORE;
  comp[2].type = FEXP_COUNTER3;
  comp[4].type = FEXP_LAYERNAME;
}

// ---- Names ----------------------------------------------------------------------------------

int _fastexport::caclJpgQuality(float level) {
  // Level to JPEG quality, for example level 7 gives 90.
  static const int quality[11] = {40, 45, 50, 55, 60, 70, 80, 90, 95, 98, 100};
  // A level that is NaN, outside 0..10 or not a whole number (7.5) gives 100.
  if (!(level >= 0 && level <= 10) || level != std::floor(level)) return 100;
  return quality[int(level)];
}

int _fastexport::caclJpgQuality() const { return caclJpgQuality(jpgLevel.max); }

std::wstring _fastexport::getRand4wchars() {
  // std::size counts the terminating zero, so the last index picked is size - 2, the final '9'.
  static const wchar_t alphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator is seeded once from eight random_device values and is then shared by every call.
  static std::mt19937 gen = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937(seq);
  }();
  std::uniform_int_distribution<int> pick(0, int(std::size(alphabet)) - 2);
  std::wstring s;
  for (int i = 0; i < 4; i++) s += alphabet[pick(gen)];
  return s;
}

// counter and layerSlot matter only for counter and layer-name components; calcName passes 0 for
// the counter while it builds the match pattern.
std::wstring _fastexport::componentText(const _fastexportcomponent& c, int counter, int layerSlot) const {
  const _DOCUMENT* d = currentDoc();
  switch (c.type) {
    case FEXP_DOCNAME: return d ? cleanPart(withoutDocumentEnding(d->name)) : std::wstring();
    // pending: the text is first refreshed from the export-settings window's field of the component
    case FEXP_TEXT: return cleanPart(c.text);
    case FEXP_COUNTER1:
    case FEXP_COUNTER2:
    case FEXP_COUNTER3: {
      std::wstring n = std::to_wstring(counter);
      const size_t digits = size_t(counterDigits(c.type));
      // Zeros pad up to the width only: 7 gives "007" for a three-digit counter, 1234 stays
      // "1234".
      if (n.size() < digits) n.insert(0, digits - n.size(), L'0');
      return n;
    }
    case FEXP_SPACE: return L" ";
    case FEXP_UNDERSCORE: return L"_";
    case FEXP_DASH: return L"-";
    case FEXP_LAYERNAME: {
      if (!d) return {};
      // A negative slot means the document's current layer.
      const int slot = layerSlot >= 0 ? layerSlot : d->CL;
      return validSlot(*d, slot) ? cleanPart(d->layers[slot].name) : std::wstring();
    }
    case FEXP_RANDOM: return getRand4wchars();
    default: return {};
  }
}

// Picks the file name from the preset's components: it reads the folder for the highest counter
// already used and takes the next.
std::wstring _fastexport::calcName(const std::wstring& folderIn, int fmt, bool canvas, int layerSlot) {
  std::wstring dir = folderIn;
  while (dir.size() > 1 && (dir.back() == L'/' || dir.back() == L'\\')) dir.pop_back();
  // Components 0..3 name a canvas export, 4..7 a layer export.
  const int first = canvas ? 0 : 4;
  const std::wstring ext = extensionOf(fmt);

  // Literal texts that touch are merged into one piece, so "cat", "_" and a three-digit counter
  // give the pieces "cat_" and a counter.
  std::vector<_piece> pieces;
  bool hasCounter = false;
  for (int k = first; k < first + 4; k++) {
    const _fastexportcomponent& c = comp[k];
    _piece p;
    if ((p.digits = counterDigits(c.type)) > 0) hasCounter = true;
    else if (c.type == FEXP_RANDOM) p.random = true;
    else p.literal = componentText(c, 0, layerSlot);
    if (p.digits == 0 && !p.random && p.literal.empty()) continue;
    if (!pieces.empty() && p.digits == 0 && !p.random && pieces.back().digits == 0 && !pieces.back().random)
      pieces.back().literal += p.literal;
    else
      pieces.push_back(p);
  }

  // The folder is read only when the pattern has a counter. A folder that cannot be read ends the
  // scan with highest 0, so the count starts at 1.
  long long highest = 0;
  if (hasCounter) {
    std::error_code ec;
    for (fs::directory_iterator it(wstringToString(dir), ec), end; !ec && it != end; it.increment(ec)) {
      const std::wstring file = stringToWstring(it->path().filename().string());
      // The ending must match exactly, case included. Example: cat_001.jpg and cat_007.jpg give
      // highest 7.
      if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0) continue;
      long long n = -1;
      if (matchPieces(pieces, 0, file.substr(0, file.size() - ext.size()), 0, n)) highest = std::max(highest, n);
    }
  }

  // componentText runs again for each candidate, so random pieces get new characters in each
  // build.
  auto build = [&](long long counter) {
    std::wstring stem;
    for (int k = first; k < first + 4; k++) stem += componentText(comp[k], int(counter), layerSlot);
    // A leading dot becomes '_' and an empty stem "_", so the file always has a visible name.
    if (!stem.empty() && stem[0] == L'.') stem[0] = L'_';
    if (stem.empty()) stem = L"_";
    return dir + L"/" + stem + ext;
  };
  // The counter stops at nine digits, the longest that matchPieces reads back.
  long long next = std::min<long long>(highest + 1, 999999999);
  std::wstring path = build(next);
  // A name the counter made never replaces a file, whatever the folder holds.
  while (hasCounter && FileExistsWchar(path) && next < 999999999) path = build(++next);
  return path;
}

std::wstring _fastexport::exportAs(int fmt, bool canvas) {
  const _DOCUMENT* d = currentDoc();
  // The dialog opens in the folder of the last save, or else in the document's own folder.
  std::wstring near = lastsavePath;
  if (!isDirectoryExists(near) && d && !d->path.empty()) near = deleteFilenameFromPath(d->path);
  // flSomeDialog is raised only while the save dialog runs.
  flSomeDialog = true;
  std::wstring path = BasicFileSave_jpgPng(fmt, canvas ? 1 : 0, getFilenameFromPath(calcName(near, fmt, canvas)));
  flSomeDialog = false;
  // A typed ending of a kind the export writes stands; any other name gets the format's.
  if (!path.empty() && !formatOfName(getFilenameFromPath(path))) path += extensionOf(fmt);
  if (wnd) wnd[WND_TOP_MENU].redraw = 1;
  return path;
}

// ---- The command ------------------------------------------------------------------------------

void _fastexport::doExport(int fmt, bool settingsFirstAllowed, bool canvas) {
  Crumb crumb("_fastexport::doExport");
  _DOCUMENT* dp = currentDoc();
  // No export without a document or while the quick mask is on.
  if (!dp || dp->quickMaskOn()) return;
  _DOCUMENT& d = *dp;
  // pending: with settingsFirstAllowed and showSettingsFirst, the first export of a document opens
  // the export-settings window (74) instead, once it exists
  (void)settingsFirstAllowed;
  d.fastExportFirst = 0;
  // 0 takes the preset's format, and anything other than 1 or 2 is written as JPEG.
  if (fmt == 0) fmt = format;
  if (fmt != 1 && fmt != 2) fmt = 1;
  // Waits for a file save already running before this export writes.
  mthr.savepsd.waitForFileSaving_withHDD();

  // The layers are written slot by slot; the current layer stays current.
  std::vector<int> slots;
  // A canvas export has the single entry -1. The all-layers mode takes visible non-folder layers
  // in stack order outside hidden folders; otherwise it takes the selected layers after
  // lbundle.cnum().
  if (canvas) {
    slots.push_back(-1);
  } else if (allLayers) {
    for (int s : d.stackOrder())
      if (validSlot(d, s) && !d.layers[s].folder && d.layers[s].visible && !d.isLayerInInvisibleFolder(s)) slots.push_back(s);
  } else {
    d.lbundle.cnum();
    for (int s : d.lbundle.arr)
      if (validSlot(d, s) && !d.layers[s].folder) slots.push_back(s);
  }

  const int count = int(slots.size());
  for (int i = 0; i < count; i++) {
    const int slot = slots[size_t(i)];
    // A progress bar appears only for more than one file and only with a GL context.
    if (count > 1 && SDL_GL_GetCurrentContext()) drawProgressBar(i, count, 300, 100, d.layers[slot].name);

    std::wstring dir;
    // Mode 0 and an unsaved document in mode 2 leave dir empty, so the save dialog asks for every
    // file.
    switch (folderMode) {
      case 1: dir = lastsavePath; break;
      case 2: dir = d.path.empty() ? std::wstring() : deleteFilenameFromPath(d.path); break;
      case 3: dir = folder; break;
      default: break;
    }
    std::wstring path;
    if (!dir.empty() && isDirectoryExists(dir)) {
      path = calcName(dir, fmt, canvas, slot);
      // With ifExists 1, an existing file sends the user to the dialog; with any other value the
      // computed path is written as it is.
      if (ifExists == 1 && FileExistsWchar(path)) path = exportAs(fmt, canvas);
    } else {
      path = exportAs(fmt, canvas);
    }
    // A cancelled dialog skips only this slot.
    if (path.empty()) continue;

    // Without render data that can be made, the whole export stops, not just this slot.
    if (!d.renderData && !ensureRenderData(d)) return;
    const int typed = formatOfName(getFilenameFromPath(path));
    // An ending the user typed decides the kind over the format asked for.
    const int kind = typed ? typed : fmt;
    // writePixels reads jpgQuality, so it holds the export's quality only during these writes and
    // goes back to 100 after.
    jpgQuality = float(caclJpgQuality());
    std::wstring result;
    bool ok;
    if (canvas) {
      ok = saveBmpJpg(path.c_str(), kind == 2 ? RASTOR_PNG : RASTOR_JPG) == 1;
      // A canvas save records its folder here; the layer writers do it in writePixels.
      lastsavePath = deleteFilenameFromPath_withSlash(path);
    } else {
      ok = writeLayer(path, kind, slot, result);
    }
    jpgQuality = 100;
    if (ok) {
      // pending: closes the export-settings window (74) when it is open
      showResultText(path);
    } else if (result == L"Empty layer") {
      showResultText(result);
    } else if (result != L"Gaps too large") {
      const wchar_t* t = locText(741);
      MessageBoxW(0, std::wstring(t ? t : L"Can not write") + L" " + path, L"Tessaro", 0);
    }
  }
}

void _fastexport::showSettingsWnd() {
  // pending: opens the export-settings window (74) at its place with the size fields filled
}

// ---- Layer writers ----------------------------------------------------------------------------

bool _fastexport::writeLayer(const std::wstring& path, int fmt, int slot, std::wstring& result) {
  // The layer-size modes; any other mode, the canvas one included, writes the layer at canvas size
  // through saveLayer, which leaves result empty.
  switch (layerMode) {
    case FEXP_LAYER_BOUNDS: return saveLayer_Bounds(path, fmt, slot, result);
    case FEXP_LAYER_SQUARE: return saveLayer_Bounds_Quad(path, fmt, slot, result);
    case FEXP_LAYER_CUSTOM: return saveLayer_Custom(path, fmt, slot, result);
    case FEXP_LAYER_WIDTH: return saveLayer_Custom_WidthOrHeight(path, fmt, slot, result, true);
    case FEXP_LAYER_HEIGHT: return saveLayer_Custom_WidthOrHeight(path, fmt, slot, result, false);
    default: return saveLayer(path, fmt, slot);
  }
}

namespace {

// The pixels of a layer inside its bounds, or none.
struct _layerimage {
  int w = 0, h = 0;
  std::unique_ptr<uint8_t[]> px;
  // getImageFromLayer hands over a buffer that px then holds; false when the layer gives no pixels
  // or a zero side.
  bool take(int slot) {
    _DOCUMENT* d = currentDoc();
    if (!d || !validSlot(*d, slot)) return false;
    uint8_t* buf = nullptr;
    d->layers[slot].getImageFromLayer(&w, &h, &buf);
    px.reset(buf);
    return buf != nullptr && w > 0 && h > 0;
  }
};

bool currentIsLab() {
  const _DOCUMENT* d = currentDoc();
  return d && d->isColorModeLAB();
}

// Writes W x H RGBA pixels: JPEG over white at the export's quality, PNG as they are; Lab
// pixels are converted to RGB first. The file's folder becomes the one of the last save.
bool writePixels(const std::wstring& path, int fmt, int W, int H, std::vector<uint8_t>& px,
                 bool lab = currentIsLab()) {
  // Lab is turned to RGB in place. The default argument is evaluated at each call, so it follows
  // the current document.
  if (lab) mlab.convertLABbufferToRGB(W, H, px.data(), px.data());
  // JPEG has no alpha, so each channel is blended over white: c·a/255 + (1 − a/255)·255; a 128, c
  // 0 gives 127. PNG keeps its alpha.
  if (fmt == 1)
    for (size_t i = 0; i < px.size(); i += 4) {
      const int a = px[i + 3];
      for (int c = 0; c < 3; c++) px[i + c] = uint8_t(std::lround(px[i + c] * a / 255.0 + (1 - a / 255.0) * 255));
      px[i + 3] = 255;
    }
  const int kind = fmt == 2 ? RASTOR_PNG : RASTOR_JPG;
  const bool ok = rastorWriteKind(path.c_str(), kind, W, H, px.data(), int(fastexport.jpgQuality)) == 1;
  // The folder is recorded only when the write succeeded.
  if (ok) fastexport.lastsavePath = deleteFilenameFromPath_withSlash(path);
  return ok;
}

bool written(bool ok, std::wstring& result) {
  // doExport tells outcomes apart by these result strings.
  result = ok ? L"OK" : L"error save";
  return ok;
}

// All bytes zero: fully transparent black.
std::vector<uint8_t> transparent(int W, int H) { return std::vector<uint8_t>(size_t(W) * size_t(H) * 4, 0); }

}  // namespace

// Writes the layer at canvas size; the result stays empty on failure, so doExport shows a message
// box.
bool _fastexport::saveLayer(const std::wstring& path, int fmt, int slot) {
  _DOCUMENT* dp = currentDoc();
  if (!dp || !validSlot(*dp, slot)) return false;
  _DOCUMENT& d = *dp;
  const int W = d.canvas.width, H = d.canvas.height;
  if (!sizeAllowed(W, H)) return false;
  const _layer& l = d.layers[slot];
  // A visible mask directly above the layer cuts its alpha, as the picture shows it.
  const _layer* mask = nullptr;
  // Only the next entry in stack order is checked.
  const std::vector<int> order = d.stackOrder();
  const auto at = std::find(order.begin(), order.end(), slot);
  if (at != order.end() && at + 1 != order.end() && validSlot(d, *(at + 1))) {
    const _layer& above = d.layers[*(at + 1)];
    if (above.mask && above.visible) mask = &above;
  }
  // A mask value is the gamma-corrected grey of its pixel. Where the mask has no pixel it is 255
  // when maskDefault is 0, otherwise 0.
  auto grey = [](const _layer& m, int x, int y) -> int {
    const uint8_t* p = m.pixelAt(x, y);
    return p ? getGammacor(p) : (m.maskDefault == 0 ? 255 : 0);
  };
  std::vector<uint8_t> px;
  // The canvas buffer can be large; when it cannot be had, the user is told and nothing is
  // written.
  try {
    px = transparent(W, H);
  } catch (const std::bad_alloc&) {
    reportNotEnoughMemory();
    return false;
  }
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      uint8_t* o = &px[(size_t(y) * W + x) * 4];
      // A mask layer itself is saved as opaque grey.
      if (l.mask) {
        o[0] = o[1] = o[2] = uint8_t(grey(l, x, y));
        o[3] = 255;
        continue;
      }
      // Where the layer has no pixel the output stays transparent.
      if (const uint8_t* p = l.pixelAt(x, y)) std::memcpy(o, p, 4);
      // Example: alpha 200 under mask grey 128 gives lround(100.39) = 100.
      if (mask) o[3] = uint8_t(std::lround(o[3] * grey(*mask, x, y) / 255.0));
      if (o[3] == 254) o[3] = 255;
    }
  // Mask grey is not Lab, so only a colour layer in a Lab document is converted.
  return writePixels(path, fmt, W, H, px, !l.mask && d.isColorModeLAB());
}

bool _fastexport::saveLayer_Bounds(const std::wstring& path, int fmt, int slot, std::wstring& result) {
  _layerimage img;
  if (!img.take(slot)) return (result = L"Empty layer"), false;
  // The layer's bounds plus the gap on each side: 120 x 80 with gap 10 gives 140 x 100, the image
  // at (10, 10).
  const int W = img.w + 2 * gap, H = img.h + 2 * gap;
  if (!sizeAllowed(W, H)) return written(false, result);
  std::vector<uint8_t> px = transparent(W, H);
  placeImage(px, W, H, img.px.get(), img.w, img.h, gap, gap);
  return written(writePixels(path, fmt, W, H, px), result);
}

bool _fastexport::saveLayer_Bounds_Quad(const std::wstring& path, int fmt, int slot, std::wstring& result) {
  _layerimage img;
  if (!img.take(slot)) return (result = L"Empty layer"), false;
  // A square on the longer side: 120 x 80 with gap 10 gives 140 x 140, the image at (10, 30).
  const int side = std::max(img.w, img.h), W = side + 2 * gap;
  if (!sizeAllowed(W, W)) return written(false, result);
  std::vector<uint8_t> px = transparent(W, W);
  placeImage(px, W, W, img.px.get(), img.w, img.h, gap + (side - img.w) / 2, gap + (side - img.h) / 2);
  return written(writePixels(path, fmt, W, W, px), result);
}

namespace {

// The bounds image on a W x H output: centred and clipped, or scaled to fit inside the gap.
bool customOutput(const std::wstring& path, int fmt, _layerimage& img, int W, int H, int gap, bool fit,
                  std::wstring& result) {
  // A size outside the allowed range fails with "error save".
  if (!sizeAllowed(W, H)) return written(false, result);
  std::vector<uint8_t> px = transparent(W, H);
  if (!fit) {
    // An image larger than the output is cut on both sides: W 100 and width 150 give ox −25.
    placeImage(px, W, H, img.px.get(), img.w, img.h, W / 2 - img.w / 2, H / 2 - img.h / 2);
    return written(writePixels(path, fmt, W, H, px), result);
  }
  // The scale fits the image inside the gap and can enlarge it: 200 x 100 into 500 x 300 with gap
  // 50 gives s 2, so 400 x 200 at (50, 50).
  const double s = std::min(double(W - 2 * gap) / img.w, double(H - 2 * gap) / img.h);
  const int sw = int(img.w * s), sh = int(img.h * s);
  // Under 2 pixels a side the user gets a message box here, and doExport shows none.
  if (sw < 2 || sh < 2) {
    MessageBoxW(0, L"Gaps too large", L"Tessaro", 0);
    result = L"Gaps too large";
    return false;
  }
  uint8_t* scaled = nullptr;
  // hold takes the buffer that imageBufResize allocates; a null result fails the write.
  imageBufResize(img.w, img.h, sw, sh, img.px.get(), &scaled);
  std::unique_ptr<uint8_t[]> hold(scaled);
  if (!scaled) return written(false, result);
  placeImage(px, W, H, scaled, sw, sh, gap + ((W - 2 * gap) - sw) / 2, gap + ((H - 2 * gap) - sh) / 2);
  return written(writePixels(path, fmt, W, H, px), result);
}

}  // namespace

bool _fastexport::saveLayer_Custom(const std::wstring& path, int fmt, int slot, std::wstring& result) {
  _layerimage img;
  if (!img.take(slot)) return (result = L"Empty layer"), false;
  // Output of exactly customWidth x customHeight.
  return customOutput(path, fmt, img, customWidth, customHeight, gap, fitCustom, result);
}

bool _fastexport::saveLayer_Custom_WidthOrHeight(const std::wstring& path, int fmt, int slot, std::wstring& result,
                                                 bool width) {
  _layerimage img;
  if (!img.take(slot)) return (result = L"Empty layer"), false;
  int W = img.w, H = img.h;
  // With fitting, the other side follows the layer's aspect: 200 x 100 at width 500 gives height
  // 250. Without it, the other side keeps the layer's size. A very flat layer can give 0, which
  // sizeAllowed refuses.
  if (width) {
    W = customWidth;
    if (fitCustom) H = int(double(img.h) / img.w * customWidth);
  } else {
    H = customHeight;
    if (fitCustom) W = int(double(img.w) / img.h * customHeight);
  }
  return customOutput(path, fmt, img, W, H, gap, fitCustom, result);
}

// ---- Settings file ------------------------------------------------------------------------------

bool _fastexport::saveTo(const std::wstring& path) const {
  // The current settings are written first, then each preset; the result is af.commit's.
  _atomicfile af(path);
  if (!af.ok()) return false;
  FILE* f = af.f();
  std::vector<const _fastexportpreset*> all{this};
  for (const _fastexportpreset& p : presets) all.push_back(&p);
  const int32_t magic = kFileMagic, n = int32_t(all.size());
  af.write(&magic, 4);
  af.write(&n, 4);
  // Three passes over the same entries: the main fields with the eight components, then the
  // layer-size fields, then allLayers. loadFrom reads in this same order.
  for (const _fastexportpreset* p : all) {
    af.write(&p->format, 4);
    af.write(&p->folderMode, 4);
    writeByteBool(f, p->showResult);
    af.write(&p->jpgLevel.max, 4);
    af.write(&p->ifExists, 4);
    writeByteBool(f, p->showSettingsFirst);
    fwriteWstringToFile(p->folder, f);
    fwriteWstringToFile(p->name, f);
    for (const _fastexportcomponent& c : p->comp) {
      af.write(&c.type, 4);
      fwriteWstringToFile(c.text, f);
    }
  }
  for (const _fastexportpreset* p : all) {
    af.write(&p->layerMode, 4);
    af.write(&p->customWidth, 4);
    af.write(&p->customHeight, 4);
    af.write(&p->gap, 4);
    writeByteBool(f, p->fitCustom);
  }
  for (const _fastexportpreset* p : all) writeByteBool(f, p->allLayers);
  return af.commit();
}

bool _fastexport::loadFrom(FILE* f, int64_t fileSize) {
  int32_t magic = 0, n = 0;
  if (!readValue(f, magic) || !readValue(f, n)) return false;
  // Every entry takes its fixed fields at least: a count the file cannot hold is damage.
  if (n < 1 || n > (fileSize - 8) / kMinEntryBytes) return false;
  // Entries are read into a scratch vector, so any short read returns false with the settings and
  // presets as they were.
  std::vector<_fastexportpreset> all(static_cast<size_t>(n));
  // A string counts as read only when the reader returns above 0.
  auto str = [&](std::wstring& s) { return freadWstringFromFile(s, f) > 0; };
  for (_fastexportpreset& p : all) {
    if (!readValue(f, p.format) || !readValue(f, p.folderMode) || !readByteBool(f, p.showResult) ||
        !readValue(f, p.jpgLevel.max) || !readValue(f, p.ifExists) || !readByteBool(f, p.showSettingsFirst) ||
        !str(p.folder) || !str(p.name))
      return false;
    for (_fastexportcomponent& c : p.comp)
      if (!readValue(f, c.type) || !str(c.text)) return false;
  }
  for (_fastexportpreset& p : all)
    if (!readValue(f, p.layerMode) || !readValue(f, p.customWidth) || !readValue(f, p.customHeight) ||
        !readValue(f, p.gap) || !readByteBool(f, p.fitCustom))
      return false;
  for (_fastexportpreset& p : all)
    if (!readByteBool(f, p.allLayers)) return false;
  // Ranges are enforced before anything is applied.
  for (_fastexportpreset& p : all) clampPreset(p);
  // Entry 0 replaces only the _fastexportpreset part of this object; the rest of _fastexport
  // stays.
  static_cast<_fastexportpreset&>(*this) = all[0];
  presets.assign(all.begin() + 1, all.end());
  return true;
}

void _fastexport::Save() { saveTo(appPath(L"Data/fexp.dat")); }

void _fastexport::Load() {
  const std::wstring path = appPath(L"Data/fexp.dat");
  // No file keeps the defaults; the file's size bounds the entry count in loadFrom.
  FILE* f = _wfopen(path, L"rb");
  if (!f) return;
  loadFrom(f, int64_t(myGetFileSize(path)));
  std::fclose(f);
  // pending: the component texts and the custom size fields go into the export-settings window
}

// ---- Result line -------------------------------------------------------------------------------

void _fastexport::showResultText(const std::wstring& text) {
  // resultTime 0 starts the fade from fully visible.
  resultText = text;
  resultShown = true;
  resultTime = 0;
  if (wnd) wnd[WND_TOP_MENU].redraw = 1;
  // A scenario waits on the written file's line rather than on the screen.
  if (std::getenv("TESSARO_TEST_SETTLE")) std::fprintf(stderr, "Tessaro Studio: exported %s\n", wstringToString(text).c_str());
}

// resultTime runs from 0 to 1; at 1 the line is hidden and the timer reset.
void _fastexport::calcTimer() {
  if (!resultShown || !showResult) return;
  if (FPSherz < 0.1) resultTime += float(0.3 * FPSherz);
  if (resultTime >= 1) {
    resultShown = false;
    resultTime = 0;
  }
}

void _fastexport::drawShowRes() {
  if (!resultShown || !showResult || !irf || !wnd) return;
  // The top menu's window is made current so Scale and the text measures use it, then the old one
  // is restored.
  const int oldWindow = irf->currentWindow;
  irf->currentWindow = WND_TOP_MENU;
  const _wnd& m = wnd[WND_TOP_MENU];
  const float s = Scale(WND_TOP_MENU);
  const float textWidth = getTextLengthW(resultText);
  const float x = (WindowWidth / 2.0f - textWidth) / s, y = (WindowHeight - 20) / s;
  // The fade is slow at first and fast at the end: t 0.5 gives alpha 0.875.
  const float alpha = 1 - resultTime * resultTime * resultTime;
  glPushMatrix();
  glTranslatef(m.x, m.y, 0);
  _rgbaf panel = irf->themeColors[BGROUND];
  panel.a = alpha;
  // The panel reaches 10 units past the text on each side.
  drawRectSimple(x - 10, y - 14 - 3, textWidth + 20, 25, panel, 0, 0);
  _rgbaf text = irf->themeColors[WHITE];
  text.a = alpha;
  drawText(x, y, 1, text, resultText);
  glPopMatrix();
  irf->currentWindow = oldWindow;
}
