// Writes the seed corpora of the fuzz targets with the program's own writers: small documents in
// the own format (tiles and PNG layers, plus hand-framed blocks the writer never emits), PSD
// exports, PNG/JPEG/BMP pictures and brush, control and stabiliser-preset files (prefixed with the
// brush target's selector byte), crash markers, quick-export settings, clipboard images, brush
// category files (behind the category target's selector byte) and the resource files read at start.
// Usage: fuzz_seeds <out-dir>; makes <out>/{tsd,psd,rastor,brush,crash,fexp,clip,brgroups,resources}.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "aids/_stabpresets.h"
#include "document/_DOCUMENT.h"
#include "files/_autosave.h"
#include "files/_fastexport.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/_tsd.h"
#include "files/_tsd-internal.h"
#include "library/_arrlist.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_brgroups.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Sizes the vector from the end position, then reads it all back. A missing file or a short read
// gives an empty vector, which callers count as failure through `check`.
Bytes readBytes(const fs::path& p) {
  Bytes v;
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return v;
  std::fseek(f, 0, SEEK_END);
  v.resize(size_t(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(v.data(), 1, v.size(), f) != v.size()) v.clear();
  std::fclose(f);
  return v;
}

// `ok` is taken before the close, so the file is always closed. Success needs both the full write
// and a clean `fclose`, because buffered bytes may only reach the disk on close.
bool writeBytes(const fs::path& p, const Bytes& v) {
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(v.data(), 1, v.size(), f) == v.size();
  return std::fclose(f) == 0 && ok;
}

// Converts through the path's narrow string, for the program's writers that take wide paths.
std::wstring wide(const fs::path& p) { return stringToWstring(p.string()); }

// Counts failed checks without stopping, so one broken writer still leaves the other corpora
// written; `main` returns 1 when any failed.
int failures = 0;
void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_seeds: %s failed\n", what.c_str());
    failures++;
  }
}

// `pixelForWrite` may return null; the write is then skipped. Otherwise the four bytes are stored
// in the order r, g, b, a.
void put(_layer& l, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (uint8_t* p = l.pixelForWrite(x, y)) p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// A fresh table with slot 1 as the current w x h document of n layers.
void newTable(int w, int h, int n) {
  // Each call replaces the whole table, so no document of an earlier seed lingers. A failed init
  // ends the program, since no document seed can be made without it.
  delete[] doc;
  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  if (!doc[1].init(w, h, n)) {
    std::fprintf(stderr, "fuzz_seeds: no document\n");
    std::exit(1);
  }
}

// Background, a folder holding a layer with its mask and a clipped layer, a moved hidden layer that
// crosses a tile edge, and a text layer. Small, so that a fuzzer mutates it quickly.
void buildLayeredDoc(int w, int h) {
  // Layer roles by index: 0 background, 1 an open folder, 2 to 4 its children (3 the mask, 4
  // clipped), 5 hidden and offset from `GRID_ORIGIN`, 6 text.
  newTable(w, h, 7);
  _DOCUMENT& d = doc[1];
  _layer* L = d.layers;
  const wchar_t* names[7] = {L"Back", L"Group", L"Ink", L"Ink mask", L"Clip", L"T\u00f6p \U0001F47D", L"Text"};
  for (int i = 0; i < 7; i++) L[i].name = names[i];
  L[1].folder = 1, L[1].folderOpen = 1, L[1].blendMode = 3, L[1].opacity = 0.5f;
  L[2].parent = 1, L[2].blendMode = 12;
  L[3].mask = 1, L[3].parent = 1, L[3].maskDefault = 1, L[3].chained = 0;
  L[4].parent = 1, L[4].clipping = 1, L[4].preserveOpacity = 1;
  L[5].visible = 0, L[5].xoffset = GRID_ORIGIN - 5, L[5].yoffset = GRID_ORIGIN + 7;
  L[6].textLayer = 1;
  L[6].mtext.lines.resize(1);
  L[6].mtext.lines[0].name1 = L"line";
  L[6].mtext.lines[0].runs.resize(1);
  L[6].mtext.lines[0].runs[0].text = L"a";
  L[6].mtext.lines[0].runs[0].family = L"DejaVu Sans";
  // Layer 0 is a checkerboard of 8-pixel squares, drawn where `(x/8 + y/8)` is odd: x=8, y=0 gives
  // 1 and is drawn, x=0, y=0 gives 0 and is skipped. The `uint8_t` casts wrap values such as `x *
  // y`.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if ((x / 8 + y / 8) % 2) put(L[0], x, y, 200, uint8_t(x), uint8_t(y), 255);
      if (x > 10 && x < 40 && y > 5 && y < 30) put(L[2], x, y, uint8_t(x * 3), 90, uint8_t(y * 2), uint8_t(x * y));
      if (x > 15 && x < 25) put(L[3], x, y, 80, 80, 80, 255);
      if (y > 20 && y < 26) put(L[4], x, y, 0, 0, 255, 128);
      if (x > w - 6 && y > h - 6) put(L[5], x, y, uint8_t(y), 0, uint8_t(x), uint8_t(255 - y));
    }
  // Layer 2 is left current and layer 5 is the reference layer.
  d.CL = 2;
  d.refLayer = 5;
  d.dpi = 300;
  d.ruler.enabled = 1;
  _rulerstatebuf s;
  s.kind = 2;
  s.ints[0] = {1, 2};
  s.floats[0].assign(10, 1.5f);  // an older set-up, widened on reading
  s.points[0].assign(2, _vec2d(3, 4));
  d.rulerStates.states.push_back(s);
  d.rulerStates.current = 0;
  d.kalei.centerX = 42;
  // Rebuilds the derived data from the pixels just written, before any writer reads the document.
  // `modifiedState` then marks it as changed.
  d.remakeUnderlayerInstant();
  d.refresh();
  d.makeRenderData();
  d.modifiedState = 2;
}

// ---- own format ----

// Little-endian frames for the blocks the writer never emits.
struct Le {
  // The byte buffer that the chained calls append to; each method returns `*this`.
  Bytes v;
  Le& i32(int32_t x) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01. A negative value goes through
    // `uint32_t`, so -1 becomes four 0xFF bytes.
    for (int k = 0; k < 4; k++) v.push_back(uint8_t(uint32_t(x) >> (8 * k)));
    return *this;
  }
  Le& u8(uint8_t x) { return v.push_back(x), *this; }
  Le& raw(const Bytes& b) { return v.insert(v.end(), b.begin(), b.end()), *this; }
  // The count is in UTF-16 code units, then each unit follows low byte first; a character outside
  // the basic plane counts as two units.
  Le& str(const std::u16string& s) {
    i32(int32_t(s.size()));
    for (char16_t c : s) v.push_back(uint8_t(c)), v.push_back(uint8_t(c >> 8));
    return *this;
  }
  // Id, body length, body. Passing another `Le`'s bytes as the body nests one block inside
  // another.
  Le& block(int32_t id, const Bytes& body) { return i32(id).i32(int32_t(body.size())).raw(body); }
};

// Passes the rows-by-width byte area to `_tsd::packRle`. Callers lay out planes one after another,
// so three planes of H rows are passed as 3 * H rows.
Bytes packed(const Bytes& planes, int rows, int width) {
  Bytes out;
  _tsd::packRle(planes.data(), out, rows, width);
  return out;
}

// A 20 x 12 document with an embedded PackBits paper texture, a JPEG-coded layer and a PNG-coded
// layer: the block kinds only other writers produce.
Bytes handFramedTsd() {
  // The header fields come in the order magic, version, width, height. Then follow a composite of
  // 20 * 12 * 3 bytes of 128, a resource block and a layer block.
  const int W = 20, H = 12;
  Le f;
  f.i32(TSD_MAGIC).i32(TSD_VERSION).i32(W).i32(H);
  Bytes comp(size_t(W) * H * 3, 128);
  const Bytes pc = packed(comp, 3 * H, W);
  f.block(80701, Le().i32(0).i32(3).i32(1).i32(int32_t(pc.size())).raw(pc).v);

  // Collects sub-blocks that are wrapped together into one outer block at the end.
  Le res;
  res.block(1000, Le().i32(2).i32(TILES_PER_SIDE).i32(TILE_SIZE).v);
  res.block(1009, Le().i32(1).i32(0).v);
  // `i * 7` wraps in the byte: i=40 gives 280, stored as 24.
  Bytes tex(4 * 4 * 3);
  for (size_t i = 0; i < tex.size(); i++) tex[i] = uint8_t(i * 7);
  const Bytes pt = packed(tex, 3 * 4, 4);
  res.block(1017, Le().u8(1).str(u"seeds").str(u"paper").i32(0).i32(4).i32(4).i32(3).i32(int32_t(pt.size())).raw(pt).v);
  f.block(40302, res.v);

  Le layers;
  // layer 0: JPEG colour and alpha of a 16 x 8 box at tile (80, 80)
  {
    // Colour and alpha become two separate JPEGs. The encoder writes to a file, so each result is
    // read back from one temporary path before that path is reused. The alpha picture copies the
    // grey values into all three channels.
    Bytes rgba(16 * 8 * 4), grey(16 * 8);
    for (size_t i = 0; i < 16 * 8; i++) rgba[i * 4] = uint8_t(i), rgba[i * 4 + 1] = 50, rgba[i * 4 + 2] = 200, grey[i] = uint8_t(255 - i);
    fs::path tmp = fs::temp_directory_path() / ("fuzz-seeds-" + std::to_string(getpid()) + ".jpg");
    Bytes cj, aj;
    if (jpgEncodeFile(wide(tmp).c_str(), 16, 8, rgba.data(), 90)) cj = readBytes(tmp);
    for (size_t i = 0; i < 16 * 8; i++) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = grey[i];
    if (jpgEncodeFile(wide(tmp).c_str(), 16, 8, rgba.data(), 90)) aj = readBytes(tmp);
    fs::remove(tmp);
    check(!cj.empty() && !aj.empty(), "JPEG layer");
    Le props;
    props.block(1010, Le().str(u"jpeg layer").i32(0).i32(0).i32(0x3f800000).v);
    Le px;
    px.i32(80).i32(80).i32(16).i32(8).i32(4).i32(90).i32(0).i32(int32_t(cj.size())).raw(cj).i32(int32_t(aj.size())).raw(aj);
    Le rec;
    // A layer record is the length of its property blocks, those blocks, then one pixel block; the
    // layer list holds such records, each led by its length.
    rec.i32(int32_t(props.v.size())).raw(props.v).block(1022, px.v);
    layers.i32(int32_t(rec.v.size())).raw(rec.v);
  }
  // layer 1: a PNG box of 3 x 2 pixels
  {
    Bytes rgba(3 * 2 * 4, 255), png;
    check(tsdEncodePng(3, 2, 4, rgba.data(), png), "PNG layer");
    Le props;
    props.block(1010, Le().str(u"png layer").i32(0).i32(0).i32(0x3f800000).v);
    props.block(1013, Le().u8(0).u8(0).i32(-1).v);
    Le px;
    px.i32(80).i32(80).i32(3).i32(2).i32(4).i32(int32_t(png.size())).raw(png);
    Le rec;
    rec.i32(int32_t(props.v.size())).raw(props.v).block(1021, px.v);
    layers.i32(int32_t(rec.v.size())).raw(rec.v);
  }
  f.block(90106, layers.v);
  return f.v;
}

// Saves the layered document once per compression mode. The copy made from the mode-0 file
// overwrites the four bytes after the magic, where the version sits, as in `handFramedTsd`'s
// header.
void tsdSeeds(const fs::path& out) {
  fs::create_directories(out);
  buildLayeredDoc(140, 130);  // crosses a tile edge both ways
  for (int mode = 0; mode < 2; mode++) {
    tsdCompress.mode = mode;
    _tsd t;
    const fs::path p = out / (mode ? "layers-png.tsd" : "layers-tiles.tsd");
    check(t.saveFile(wide(p), 1), p.string());
    if (mode == 0) {
      // the same file as an old version, whose masks are converted on reading
      Bytes b = readBytes(p);
      // The size guard makes sure the header bytes being overwritten exist.
      if (b.size() > 8) {
        const int32_t v = 230;
        std::memcpy(&b[4], &v, 4);
        check(writeBytes(out / "layers-v230.tsd", b), "old version");
      }
    }
  }
  // Restores mode 0 before the small one-layer document with a single pixel is saved.
  tsdCompress.mode = 0;
  newTable(16, 16, 1);
  put(doc[1].layers[0], 3, 3, 1, 2, 3, 255);
  doc[1].makeRenderData();
  {
    _tsd t;
    check(t.saveFile(wide(out / "tiny.tsd"), 1), "tiny.tsd");
  }
  check(writeBytes(out / "hand-framed.tsd", handFramedTsd()), "hand-framed.tsd");
}

// ---- PSD ----

void psdSeeds(const fs::path& out) {
  // Writes a layered 70 x 40 export and a 9 x 7 single layer whose alpha runs from 100 to 108
  // across its columns.
  fs::create_directories(out);
  buildLayeredDoc(70, 40);
  check(savePsdFormat(wide(out / "layers.psd").c_str()), "layers.psd");
  newTable(9, 7, 1);
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 9; x++) put(doc[1].layers[0], x, y, uint8_t(x * 20), uint8_t(y * 30), 9, uint8_t(100 + x));
  doc[1].remakeUnderlayerInstant();
  doc[1].refresh();
  doc[1].makeRenderData();
  check(savePsdFormat(wide(out / "one-layer.psd").c_str()), "one-layer.psd");
}

// ---- raster pictures ----

void rastorSeeds(const fs::path& out) {
  // The same 9 x 7 picture goes to PNG, BMP and JPEG. Every value stays in byte range here: i runs
  // to 62, so i*4 reaches 248 and i*3 reaches 186.
  fs::create_directories(out);
  const int w = 9, h = 7;
  Bytes rgba(size_t(w) * h * 4);
  for (int i = 0; i < w * h; i++)
    rgba[size_t(i) * 4] = uint8_t(i * 4), rgba[size_t(i) * 4 + 1] = uint8_t(255 - i), rgba[size_t(i) * 4 + 2] = 60,
                   rgba[size_t(i) * 4 + 3] = uint8_t(i * 3);
  check(rastorWriteKind(wide(out / "ours.png").c_str(), RASTOR_PNG, w, h, rgba.data(), 90) == 1, "png");
  check(rastorWriteKind(wide(out / "ours.bmp").c_str(), RASTOR_BMP, w, h, rgba.data(), 90) == 1, "bmp");
  check(rastorWriteKind(wide(out / "ours.jpg").c_str(), RASTOR_JPG, w, h, rgba.data(), 90) == 1, "jpg");
  // The temporary `Bytes` lives until the end of the full expression, so its `data()` stays valid
  // through the call.
  check(rastorWriteKind(wide(out / "ours-q5.jpg").c_str(), RASTOR_JPG, 17, 3, Bytes(17 * 3 * 4, 40).data(), 5) == 1,
        "jpg q5");
}

// ---- brush files ----

void brushSeeds(const fs::path& out) {
  // The writers only write files, so each file goes to a temporary folder, is read back and is
  // prefixed with its index in `files` as the selector byte (0 brush, 1 controls, 2 stabiliser
  // presets).
  fs::create_directories(out);
  const fs::path tmp = fs::temp_directory_path() / ("fuzz-seeds-" + std::to_string(getpid()));
  fs::create_directories(tmp);
  _brush b;
  b.init();
  b.category = 1;
  b.displayName = L"Seed";
  b.gradient.count = 3;
  b.ownTextures.names = {L"a"};
  // Controls alternate between using and not using pressure, and each curve is marked edited.
  for (int i = 0; i < brushControlCount; i++) b.controls[i].usePressure = i % 2, b.controls[i].pressureCurve.edited = 1;
  b.presets.resize(1);
  b.partnerOf = 0;
  b.partnerPresets.resize(1);
  check(b.saveBrush(wide(tmp / "b.dat")), "brush");
  check(b.saveBrushCtrl(wide(tmp / "b.cdat")), "controls");
  std::vector<_stabprs> list(2);
  list[0].name = L"one";
  list[1].name = L"two \U0001F47D";
  check(_stabpresets::writeFile(wide(tmp / "s.tsrstab"), list), "stabiliser presets");
  const char* files[3] = {"b.dat", "b.cdat", "s.tsrstab"};
  for (uint8_t sel = 0; sel < 3; sel++) {
    Bytes body = readBytes(tmp / files[sel]);
    body.insert(body.begin(), sel);
    // `body.size() > 1` counts the selector, so an empty writer output counts as a failure.
    check(body.size() > 1 && writeBytes(out / (std::string(files[sel]) + ".seed"), body), files[sel]);
  }
  fs::remove_all(tmp);
}

// ---- brush categories ----

// A category's "ico.dtt" (selector 0) and the tab separators (selector 1) as the program writes
// them into the seed profile.
void brgroupsSeeds(const fs::path& out) {
  // The writers write into the profile through `appPath`, so both folders must exist first. The
  // category list is cleared before and after, so nothing carries over between seeds.
  fs::create_directories(out);
  const fs::path cat = wstringToString(appPath(L"Brush/Settings/seed"));
  fs::create_directories(cat);
  fs::create_directories(wstringToString(appPath(L"Data")));
  brgroups.clear();
  _brushgroup& g = brgroups.categories.emplace_back();
  g.dirName = L"seed", g.name = L"Inks \u00e9", g.arrange = 2, g.iconId = 7;
  brgroups.count = 4;
  brgroups.separators = {{1}, {3}};
  check(brgroups.saveIconForBrushgroup(0), "category icon");
  check(brgroups.saveBrushGroupsSeparators(), "separators");
  const fs::path files[2] = {cat / "ico.dtt", fs::path(wstringToString(appPath(L"Data/gsep.dat")))};
  for (uint8_t sel = 0; sel < 2; sel++) {
    Bytes body = readBytes(files[sel]);
    body.insert(body.begin(), sel);
    check(body.size() > 1 && writeBytes(out / (files[sel].filename().string() + ".seed"), body), "category seed");
  }
  brgroups.clear();
}

// ---- resource files ----

// Behind the resources target's selector byte (fuzz/resources_fuzz.cpp): form packs (0) of the
// target's form ids, texture orders (1) of its three textures in folders "a" and "b", and icons
// (2) of every channel count, square and not.
void resourceSeeds(const fs::path& out) {
  fs::create_directories(out);
  // The emptiness test looks at the body before the selector is added.
  auto seed = [&](const std::string& name, uint8_t sel, const Bytes& body) {
    Bytes b = body;
    b.insert(b.begin(), sel);
    check(body.size() > 0 && writeBytes(out / (name + ".seed"), b), name);
  };
  // Runs a writer on an unnamed temporary file; the position after writing gives the byte count to
  // read back.
  auto fileBytes = [](auto write) {
    FILE* f = std::tmpfile();
    Bytes b;
    if (f && write(f)) {
      b.resize(size_t(std::ftell(f)));
      std::rewind(f);
      if (std::fread(b.data(), 1, b.size(), f) != b.size()) b.clear();
    }
    if (f) std::fclose(f);
    return b;
  };
  // Form ids 1001 to 1003, the same as the resources target's library, so the packs name forms
  // that target holds.
  brformf.assign(3, _brform());
  for (int i = 0; i < 3; i++) brformf[size_t(i)].wri = 1001 + i;
  numberOfBrforms = 3;
  _pack p;
  p.slots[0] = 2, p.slots[1] = 1;
  seed("pack-set", 0, fileBytes([&](FILE* f) { return writePackFile(f, p); }));
  p.count = 60, p.name = L"Long \u00e9";
  // `k % 3` cycles the 60 slots through forms 0, 1, 2, 0 and so on.
  for (int k = 0; k < 60; k++) p.slots[k] = k % 3;
  seed("pack-60", 0, fileBytes([&](FILE* f) { return writePackFile(f, p); }));
  // Cleared after use, so the form globals are left empty.
  brformf.clear(), numberOfBrforms = 0;
  const std::vector<_foldarrange> order = {{1, L"a", {{1, 0, L"a/x.png"}, {0, 1, L"a/y.png"}}}, {0, L"b", {{0, 2, L"b/z.png"}}}};
  seed("order", 1, fileBytes([&](FILE* f) { return writeArrangeList(f, order); }));
  // Names a folder "c" that the target's two folders lack, repeats numbers, and lists "b/z.png"
  // under "a", for the target's reconciliation to sort out.
  const std::vector<_foldarrange> stale = {{0, L"c", {{0, 9, L"c/q.png"}}}, {0, L"a", {{5, 0, L"a/y.png"}, {5, 0, L"b/z.png"}}}};
  seed("order-stale", 1, fileBytes([&](FILE* f) { return writeArrangeList(f, stale); }));
  // Channel counts 1 to 4, each at 64 x 64 and at 64 x 63. Per the target's rule, only the square
  // one passes the size check.
  for (int c = 1; c <= 4; c++)
    for (int h : {64, 63}) {
      Bytes px(size_t(64 * h * c), 120), png;
      check(tsdEncodePng(64, h, c, px.data(), png), "icon");
      seed("icon-" + std::to_string(c) + "-" + std::to_string(h), 2, png);
    }
}

// ---- crash markers ----

// Markers naming files of the crash target's fixed autosave folder (fuzz/crash_marker_fuzz.cpp):
// the one autosave it may offer, and paths that look alike but must not be offered.
void crashSeeds(const fs::path& out) {
  // Six paths times two pending values give markers 0 to 11. Each file holds a 4-byte value, a
  // pending byte, then the path as the program writes wide strings.
  fs::create_directories(out);
  // Per the target's checks, only the first two resolve to the regular ".tsd" inside the folder.
  // The link and "../" lead outside it, "b.jpg" has another extension and "sub.tsd" is a folder.
  const char* paths[] = {"/tmp/cr-fuzz-autosaves/a.tsd", "/tmp/cr-fuzz-autosaves/./a.tsd",
                         "/tmp/cr-fuzz-autosaves/link.tsd", "/tmp/cr-fuzz-autosaves/../cr-fuzz-outside.tsd",
                         "/tmp/cr-fuzz-autosaves/b.jpg", "/tmp/cr-fuzz-autosaves/sub.tsd"};
  int n = 0;
  for (const char* p : paths)
    for (const bool pending : {true, false}) {
      Bytes b(5, 0);
      const int32_t magic = 232;
      std::memcpy(b.data(), &magic, 4);
      b[4] = pending ? 1 : 0;
      const fs::path tmp = out / "tmp";
      FILE* f = std::fopen(tmp.c_str(), "wb");
      check(f != nullptr, "crash marker");
      if (!f) return;
      std::fwrite(b.data(), 1, b.size(), f);
      fwriteWstringToFile(stringToWstring(p), f);
      std::fclose(f);
      // Each marker is written under a temporary name and then renamed, so a numbered file only
      // appears once it is complete. A failed open returns and leaves the remaining markers
      // unwritten.
      fs::rename(tmp, out / ("marker" + std::to_string(n++) + ".dat"));
    }
}

// ---- quick-export settings ----

void exportSettingsSeeds(const fs::path& out) {
  // Saves the defaults first, then edited settings with two presets.
  fs::create_directories(out);
  _fastexport fe;
  check(fe.saveTo(wide(out / "defaults.dat")), "fexp defaults");
  fe.format = 2;
  fe.folderMode = 3;
  fe.folder = L"/tmp/exports";
  // Per the export target's name check, slots 0 to 3 make the canvas name and slots 4 to 7 the
  // layer name. Each part has counters, and slot 5 holds text that tries to leave the folder.
  fe.comp[0] = {FEXP_TEXT, L"cat"};
  fe.comp[1] = {FEXP_DASH, L""};
  fe.comp[2] = {FEXP_COUNTER1, L""};
  fe.comp[3] = {FEXP_RANDOM, L""};
  fe.comp[5] = {FEXP_TEXT, L"../été 🎨"};
  fe.comp[6] = {FEXP_COUNTER2, L""};
  fe.layerMode = FEXP_LAYER_CUSTOM;
  fe.customWidth = 640, fe.customHeight = 480, fe.gap = 12;
  fe.fitCustom = fe.allLayers = true;
  fe.presets.assign(2, _fastexportpreset());
  fe.presets[0].name = L"web";
  fe.presets[1].layerMode = FEXP_LAYER_SQUARE;
  check(fe.saveTo(wide(out / "presets.dat")), "fexp presets");
}

// ---- clipboard images ----

// The clipboard target's input: the shape, the options byte, the view offsets, the pixel bytes.
void clipboardSeeds(const fs::path& out) {
  // A 21-byte header: w at 0, h at 4, stride at 8, channels at 12, options at 16, x offset at 17,
  // y offset at 19. Then come `bytes` pixel bytes of `i * 37 + 11`, wrapping.
  fs::create_directories(out);
  struct Seed {
    const char* name;
    int32_t w, h, stride, channels;
    uint8_t options;
    int16_t ox, oy;
    size_t bytes;
  } seeds[] = {
      {"rgb-padded", 3, 2, 12, 3, 2, 0, 0, 21},   {"rgba", 4, 3, 16, 4, 4, 10, -20, 48},
      {"one-pixel", 1, 1, 3, 3, 6, 0, 0, 3},      {"into-mask", 5, 4, 20, 4, 1, 0, 0, 80},
      {"too-wide", 40000, 10, 160000, 4, 4, 0, 0, 64}, {"wider-than-canvas", 400, 2, 1600, 4, 8, -500, 0, 64},
  };
  // For "rgb-padded", rows of 3 pixels by 3 channels are 9 bytes in a 12-byte stride. Two rows
  // need 12 + 9 = 21 bytes, which is exactly its count; "too-wide" gives only 64 bytes against its
  // claimed size.
  for (const Seed& s : seeds) {
    Bytes b(21);
    std::memcpy(&b[0], &s.w, 4), std::memcpy(&b[4], &s.h, 4);
    std::memcpy(&b[8], &s.stride, 4), std::memcpy(&b[12], &s.channels, 4);
    b[16] = s.options;
    std::memcpy(&b[17], &s.ox, 2), std::memcpy(&b[19], &s.oy, 2);
    for (size_t i = 0; i < s.bytes; i++) b.push_back(uint8_t(i * 37 + 11));
    check(writeBytes(out / (std::string(s.name) + ".clip"), b), s.name);
  }
}

}  // namespace

// Each corpus goes into its own subfolder of the output folder. The table freed at the end is the
// last one `newTable` made.
int main(int argc, char** argv) {
  // Exit code 2 for wrong usage, apart from the 1 returned when a check failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out-dir>\n", argv[0]);
    return 2;
  }
  // Logs each dialog's text and answers 1, so writers that ask a question go on without a user.
  setDialogProvider([](const DialogRequest& r) {
    std::fprintf(stderr, "fuzz_seeds: dialog: %s\n", r.text.c_str());
    return DialogAnswer{1, {}};
  });
  const fs::path out = argv[1];
  tsdSeeds(out / "tsd");
  psdSeeds(out / "psd");
  rastorSeeds(out / "rastor");
  brushSeeds(out / "brush");
  crashSeeds(out / "crash");
  exportSettingsSeeds(out / "fexp");
  clipboardSeeds(out / "clip");
  brgroupsSeeds(out / "brgroups");
  resourceSeeds(out / "resources");
  delete[] doc;
  doc = nullptr;
  return failures ? 1 : 0;
}
