// Writes the factory data a new profile starts with, using the program's own writers:
//   <out>/brushes.tsrbrushes  the factory brush library: three categories of round, image-tip,
//                             textured and pack brushes with their tips, paper textures, icons
//                             and one tip pack, all drawn here
//   <out>/mixer0.tsd, mixer1.tsd  the blank mixing pads (RGB and Lab)
// Usage: ts-make-factory <out folder>. The library is assembled in a scratch profile first.
#include <stb_image_write.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "files/_tsd.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_brgroups.h"
#include "library/_brprev.h"
#include "library/_brushcontainer.h"
#include "library/_groupicon.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "tools/_mixer.h"

namespace fs = std::filesystem;

namespace {

using Pixels = std::vector<uint8_t>;

// A fixed sequence, so every build writes the same files.
uint32_t seed = 12345;
// Advances the shared seed with a 32-bit multiply-add that wraps modulo 2^32, keeps its top 24
// bits and divides by 2^24, so the result lies in [0, 1). Every call moves the one shared seed, so
// each picture depends on how many draws came before it: reordering writeTips, writeTextures or
// writeIcons, or changing a draw count, changes every file written after.
float rnd() {
  seed = seed * 1664525u + 1013904223u;
  return float(seed >> 8) / float(1u << 24);
}

// Smoothstep: 0 at or below e0, 1 at or above e1, 3t² − 2t³ between; for example e0 0.75, e1 0.95,
// x 0.85 gives t 0.5 and a result of 0.5. e0 must differ from e1, or the division is by zero.
float smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// The profile folder as appPath reports it; every tip, texture, icon and pack is written beneath
// it, so it must already point into the scratch profile that main sets up.
fs::path profile() { return fs::path(wstringToString(appPath(L""))); }

// Rows are tightly packed (stride w × channels). A missing folder is created first, and any write
// failure ends the process with status 1.
void writePng(const std::wstring& rel, int w, int h, int channels, const Pixels& p) {
  const fs::path path = profile() / wstringToString(rel);
  fs::create_directories(path.parent_path());
  if (!stbi_write_png(path.c_str(), w, h, channels, p.data(), w * channels)) {
    std::fprintf(stderr, "ts-make-factory: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// ---- Tips: one grey channel, black paints ----

constexpr int kTip = 128;

// Samples the coverage at each pixel centre mapped to [-1, 1] (pixel 0 gives -0.9921875), clamps
// it to [0, 1] and stores 255 minus its scaled value, so full coverage is 0 (black) and none is
// 255.
template <class Coverage>
Pixels tip(Coverage coverage) {
  Pixels p(size_t(kTip) * kTip);
  for (int y = 0; y < kTip; y++)
    for (int x = 0; x < kTip; x++) {
      const float dx = (x + 0.5f) / kTip * 2 - 1, dy = (y + 0.5f) / kTip * 2 - 1;
      p[size_t(y) * kTip + x] = uint8_t(255 - std::lround(255 * std::clamp(coverage(dx, dy), 0.0f, 1.0f)));
    }
  return p;
}

// Full coverage inside radius 0.75, fading to none at 0.95, so the corners (radius about 1.41)
// stay white.
float roundCoverage(float dx, float dy) { return 1 - smooth(0.75f, 0.95f, std::hypot(dx, dy)); }

// Chalk draws a second random number only when the first is 0.55 or more, and noise draws only
// inside radius 0.9 because of the short-circuit; this is part of why the draw count depends on
// geometry. Flat scales dy by 3, squashing the disc into an ellipse about a third as tall.
void writeTips() {
  writePng(L"Brush/Brforms/Factory/round.png", kTip, kTip, 1, tip(roundCoverage));
  writePng(L"Brush/Brforms/Factory/chalk.png", kTip, kTip, 1, tip([](float dx, float dy) {
             return roundCoverage(dx, dy) * (rnd() < 0.55f ? 1.0f : 0.25f * rnd());
           }));
  writePng(L"Brush/Brforms/Factory/noise.png", kTip, kTip, 1, tip([](float dx, float dy) {
             return std::hypot(dx, dy) < 0.9f && rnd() < 0.12f ? 1.0f : 0.0f;
           }));
  writePng(L"Brush/Brforms/Factory/flat.png", kTip, kTip, 1, tip([](float dx, float dy) {
             return 1 - smooth(0.8f, 0.95f, std::hypot(dx, dy * 3.0f));
           }));
}

// ---- Paper textures: one grey channel, repeating without seams ----

constexpr int kTex = 256;

// Value noise on a grid of `cells` that wraps around the square.
Pixels valueNoise(int cells, float contrast) {
  // One random value per grid cell. The modulo in `at` makes cell index `cells` read cell 0, so
  // the right and bottom edges blend back into the left and top and the tile repeats without
  // seams. For example, with 64 cells over 256 pixels, x 255 gives gx 63.75, x0 63 and fx
  // smooth(0.75) = 0.84375, and its right neighbour 64 wraps to 0.
  std::vector<float> grid(size_t(cells) * cells);
  for (float& g : grid) g = rnd();
  Pixels p(size_t(kTex) * kTex);
  for (int y = 0; y < kTex; y++)
    for (int x = 0; x < kTex; x++) {
      const float gx = float(x) * cells / kTex, gy = float(y) * cells / kTex;
      const int x0 = int(gx), y0 = int(gy);
      const float fx = smooth(0, 1, gx - x0), fy = smooth(0, 1, gy - y0);
      auto at = [&](int i, int j) { return grid[size_t(j % cells) * cells + size_t(i % cells)]; };
      const float v = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                      (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
      // Centres the noise on 128: v 0.5 gives 128, and with contrast 0.8, v 1 gives about 230 and
      // v 0 about 26.
      p[size_t(y) * kTex + x] = uint8_t(std::clamp(128 + (v - 0.5f) * 255 * contrast, 0.0f, 255.0f));
    }
  return p;
}

// sin² with 32 sine periods across 256 pixels repeats every 4 pixels, and the 8-pixel checker has
// 32 blocks a side, so both wrap at the tile edge. The checker picks vertical or horizontal ribs,
// and values stay within about 140 to 220.
void writeTextures() {
  Pixels weave(size_t(kTex) * kTex);
  for (int y = 0; y < kTex; y++)
    for (int x = 0; x < kTex; x++) {
      const float a = std::sin(float(x) * 2 * 3.14159265f * 32 / kTex), b = std::sin(float(y) * 2 * 3.14159265f * 32 / kTex);
      const bool over = ((x / 8) + (y / 8)) % 2 == 0;
      weave[size_t(y) * kTex + x] = uint8_t(150 + 60 * (over ? a * a : b * b) + 20 * (rnd() - 0.5f));
    }
  writePng(L"Brush/Textures/Factory/canvas weave.png", kTex, kTex, 1, weave);
  writePng(L"Brush/Textures/Factory/paper grain.png", kTex, kTex, 1, valueNoise(64, 0.8f));
  Pixels noise(size_t(kTex) * kTex);
  // Uniform white noise; because 255 × rnd() is below 255, the truncated bytes run from 0 to 254.
  for (uint8_t& v : noise) v = uint8_t(255 * rnd());
  writePng(L"Brush/Textures/Factory/noise.png", kTex, kTex, 1, noise);
}

// ---- Icons: 64 x 64 RGBA pictures ----

constexpr int kIcon = 64;

// Every pixel has the same straight RGB; only alpha comes from the shape, sampled at pixel centres
// in [-1, 1] and clamped to [0, 1].
template <class Shape>
Pixels icon(uint8_t r, uint8_t g, uint8_t b, Shape alpha) {
  Pixels p(size_t(kIcon) * kIcon * 4);
  for (int y = 0; y < kIcon; y++)
    for (int x = 0; x < kIcon; x++) {
      uint8_t* q = &p[(size_t(y) * kIcon + x) * 4];
      q[0] = r, q[1] = g, q[2] = b;
      q[3] = uint8_t(255 * std::clamp(alpha((x + 0.5f) / kIcon * 2 - 1, (y + 0.5f) / kIcon * 2 - 1), 0.0f, 1.0f));
    }
  return p;
}

// Opaque within r − soft, transparent from r outward.
float disc(float dx, float dy, float r, float soft) { return 1 - smooth(r - soft, r, std::hypot(dx, dy)); }
// The distance to the line dx + dy = 0 is |dx + dy| / √2; the band is opaque up to 0.6 × width and
// fades out at width.
float band(float dx, float dy, float width) {  // the rising diagonal
  return 1 - smooth(width * 0.6f, width, std::fabs(dx + dy) / std::sqrt(2.0f));
}

// Brush icons go under Brprevs/Factory, which is the path brushIconIndex looks up with "Factory/"
// prefixed. Category icons go directly under Groupicons, where writeLibrary matches them by file
// name. The pencil band is multiplied by a bool that cuts its ends at |dx − dy| < 1.4.
void writeIcons() {
  writePng(L"Brush/Brprevs/Factory/round.png", kIcon, kIcon, 4,
           icon(40, 40, 40, [](float dx, float dy) { return disc(dx, dy, 0.7f, 0.04f); }));
  writePng(L"Brush/Brprevs/Factory/soft.png", kIcon, kIcon, 4,
           icon(40, 40, 40, [](float dx, float dy) { return disc(dx, dy, 0.8f, 0.6f); }));
  writePng(L"Brush/Brprevs/Factory/eraser.png", kIcon, kIcon, 4, icon(200, 90, 90, [](float dx, float dy) {
             return std::fabs(dx) < 0.7f && std::fabs(dy) < 0.4f ? 1.0f : 0.0f;
           }));
  writePng(L"Brush/Brprevs/Factory/pencil.png", kIcon, kIcon, 4,
           icon(60, 60, 70, [](float dx, float dy) { return band(dx, dy, 0.08f) * (std::fabs(dx - dy) < 1.4f); }));
  writePng(L"Brush/Brprevs/Factory/chalk.png", kIcon, kIcon, 4,
           icon(90, 80, 70, [](float dx, float dy) { return band(dx, dy, 0.35f) * (rnd() < 0.6f ? 1.0f : 0.2f); }));
  writePng(L"Brush/Brprevs/Factory/textured.png", kIcon, kIcon, 4, icon(70, 90, 120, [](float dx, float dy) {
             const bool cell = (int((dx + 1) * 6) + int((dy + 1) * 6)) % 2 == 0;
             return disc(dx, dy, 0.8f, 0.05f) * (cell ? 1.0f : 0.45f);
           }));
  writePng(L"Brush/Groupicons/basic.png", kIcon, kIcon, 4,
           icon(60, 60, 60, [](float dx, float dy) { return disc(dx, dy, 0.6f, 0.05f); }));
  writePng(L"Brush/Groupicons/sketch.png", kIcon, kIcon, 4,
           icon(60, 60, 60, [](float dx, float dy) { return band(dx, dy, 0.12f); }));
  writePng(L"Brush/Groupicons/texture.png", kIcon, kIcon, 4, icon(60, 60, 60, [](float dx, float dy) {
             return (int((dx + 1) * 4) + int((dy + 1) * 4)) % 2 == 0 ? 1.0f : 0.2f;
           }));
}

// ---- Brushes ----

int formIndex(const std::wstring& rel) {
  // Linear search of the loaded tip list by relative path. It can find only what prepareBrforms
  // has already scanned, and it exits with status 1 on a miss.
  for (size_t i = 0; i < brformf.size(); i++)
    if (brformf[i].relativePath == rel) return int(i);
  std::fprintf(stderr, "ts-make-factory: no tip %s\n", wstringToString(rel).c_str());
  std::exit(1);
}

// Same as formIndex, over the texture list filled by prepareTextures.
int textureIndex(const std::wstring& rel) {
  for (size_t i = 0; i < texturef.size(); i++)
    if (texturef[i].relativePath == rel) return int(i);
  std::fprintf(stderr, "ts-make-factory: no texture %s\n", wstringToString(rel).c_str());
  std::exit(1);
}

// Same again, over the brush icons filled by prepareBrprev.
int brushIconIndex(const std::wstring& rel) {
  for (int i = 0; i < brprev.count; i++)
    if (brprev.icons[size_t(i)].path == rel) return i;
  std::fprintf(stderr, "ts-make-factory: no icon %s\n", wstringToString(rel).c_str());
  std::exit(1);
}

// The stroke preview (256 x 64): the brush's fall-off stamped along a wave.
Pixels strokePreview(const _brush& b) {
  // Starts from transparent black, then stamps a footprint of radius 9 every 1.5 pixels from x 20
  // to 236 along one sine period of amplitude 14 around row 32; at cx 128, cy is 32. Each pixel
  // maps back into the 64 × 64 fade image (from cx − r at index 0 up to 63), and alpha takes the
  // maximum, so overlapping stamps do not build up.
  Pixels p(256 * 64 * 4, 0);
  const std::vector<uint8_t> fade = b.makeCircleFadeImage();  // 64 x 64 RGBA
  const float r = 9;
  for (float cx = 20; cx <= 236; cx += 1.5f) {
    const float cy = 32 + 14 * std::sin((cx - 20) / 216 * 2 * 3.14159265f);
    for (int y = int(cy - r); y <= int(cy + r); y++)
      for (int x = int(cx - r); x <= int(cx + r); x++) {
        if (x < 0 || x >= 256 || y < 0 || y >= 64) continue;
        const int fx = std::clamp(int((x - cx + r) / (2 * r) * 64), 0, 63), fy = std::clamp(int((y - cy + r) / (2 * r) * 64), 0, 63);
        uint8_t* q = &p[(size_t(y) * 256 + x) * 4];
        q[3] = std::max(q[3], fade[(size_t(fy) * 64 + fx) * 4 + 3]);
      }
  }
  return p;
}

// kBrushes fills these positionally; the members after opacity take their defaults unless given.
// category must equal a kCategories folder, and icon names a file under Brush/Brprevs/Factory.
struct FactoryBrush {
  const wchar_t* category;
  const wchar_t* stem;
  const wchar_t* name;
  const wchar_t* icon;
  float size;
  float opacity;  // 0 keeps the factory value
  bool eraser = false;
  const wchar_t* form = nullptr;     // an image tip
  const wchar_t* texture = nullptr;  // a brush texture
  bool pack = false;                 // paints with the factory pack's tips in turn
};

// The order in which the pack brush's own tips are listed and the order of the ids in the stipple
// pack file; the first entry is also the brush's formIndex.
const wchar_t* const kPackForms[] = {L"Factory/chalk.png", L"Factory/noise.png", L"Factory/flat.png"};

// Starts from init defaults and overrides only what the entry sets. An opacity of 0 leaves the
// default maximum, and both an image tip and a pack set brMode 2. Writes .dat, .cdat, the 64 × 64
// .idat fade image and the 256 × 64 .pdat preview under Brush/Settings/<category>/<stem>; any
// failure exits.
void saveBrush(const FactoryBrush& f, int category, int arrange) {
  _brush b;
  b.init();  // the first brush keeps exactly these values: a plain round brush
  b.displayName = f.name;
  b.category = category;
  b.arrangeIndex = arrange;
  b.relativePath = std::wstring(f.category) + L"/" + f.stem;
  b.size = {f.size, f.size, 0, 1000};
  if (f.opacity > 0) b.opacity.max = f.opacity;
  b.eraser = f.eraser;
  b.groupIconIndex = brushIconIndex(std::wstring(L"Factory/") + f.icon);
  // The comma operator keeps both assignments under the if.
  if (f.form) b.brMode = 2, b.formIndex = formIndex(f.form);
  if (f.texture) b.textureOn = true, b.textureIndex = textureIndex(f.texture);
  if (f.pack) {
    b.brMode = 2;
    b.packMode = 1;
    b.ownForms.names.clear();
    for (const wchar_t* form : kPackForms) b.ownForms.names.push_back(brformf[size_t(formIndex(form))].name);
    b.formIndex = formIndex(kPackForms[0]);
  }
  // Called before the fade image and the stroke preview are taken, so both come after it.
  b.makeCircleFade();
  const std::wstring base = appPath(L"Brush/Settings/" + b.relativePath);
  fs::create_directories(fs::path(wstringToString(deleteFilenameFromPath(base))));
  const std::vector<uint8_t> fade = b.makeCircleFadeImage();
  if (!b.saveBrush(base + L".dat") || !b.saveBrushCtrl(base + L".cdat")) std::exit(1);
  writePng(L"Brush/Settings/" + b.relativePath + L".idat", 64, 64, 4, fade);
  writePng(L"Brush/Settings/" + b.relativePath + L".pdat", 256, 64, 4, strokePreview(b));
}

// Layout: two int32 values (the constant 142, then the tip count 3), the name "Stipple" as
// fwriteWstringToFile writes it, and one int32 id per tip in kPackForms order. Any failed write or
// commit exits with status 1.
void writePack() {
  const fs::path path = profile() / "Brush/Packs/Factory/stipple.dat";
  fs::create_directories(path.parent_path());
  _atomicfile af(stringToWstring(path.string()));
  const int32_t head[2] = {142, int32_t(std::size(kPackForms))};
  bool ok = af.write(head, sizeof head) && fwriteWstringToFile(L"Stipple", af.f()) > 0;
  for (const wchar_t* form : kPackForms) {
    const int32_t id = formWriFromPath(form);
    ok = ok && af.write(&id, 4);
  }
  if (!ok || !af.commit()) std::exit(1);
}

struct FactoryCategory {
  const wchar_t* folder;
  const wchar_t* name;
  const wchar_t* icon;
};

// Folder names sort in tab order, and the first brush of the first category is the plain round one.
const FactoryCategory kCategories[] = {
    {L"100001", L"Basic", L"basic.png"},
    {L"100002", L"Sketch", L"sketch.png"},
    {L"100003", L"Texture", L"texture.png"},
};

// The brushes of a category must sit together in this list, because writeLibrary restarts the
// arrange counter whenever the category changes.
const FactoryBrush kBrushes[] = {
    {L"100001", L"200101", L"Round", L"round.png", 25, 0},
    {L"100001", L"200102", L"Soft round", L"soft.png", 60, 0.3f},
    {L"100001", L"200103", L"Eraser", L"eraser.png", 40, 1, true},
    {L"100002", L"200201", L"Pencil", L"pencil.png", 4, 0.8f},
    {L"100002", L"200202", L"Chalk", L"chalk.png", 30, 0.8f, false, L"Factory/chalk.png"},
    {L"100002", L"200203", L"Stipple", L"chalk.png", 36, 0.9f, false, nullptr, nullptr, true},
    {L"100003", L"200301", L"Canvas", L"textured.png", 40, 0.7f, false, nullptr, L"Factory/canvas weave.png"},
    {L"100003", L"200302", L"Grain", L"textured.png", 30, 0.7f, false, L"Factory/round.png", L"Factory/paper grain.png"},
    {L"100003", L"200303", L"Noise", L"textured.png", 50, 0.5f, false, L"Factory/noise.png", L"Factory/noise.png"},
};

// The source images are written before the prepare scans, so the index lookups in saveBrush can
// find them. A category whose icon file matches nothing in groupiconf keeps the brush group's
// default icon.
void writeLibrary(const fs::path& out) {
  createTessaroFolders(0);
  writeTips();
  writeTextures();
  writeIcons();
  writePack();
  prepareGroupicons();
  prepareBrforms();
  prepareBfpacks();
  prepareTextures();
  prepareBrprev();

  brgroups.categories.clear();
  for (size_t k = 0; k < std::size(kCategories); k++) {
    _brushgroup g;
    g.dirName = kCategories[k].folder;
    g.name = kCategories[k].name;
    g.arrange = int32_t(k);
    for (size_t i = 0; i < groupiconf.size(); i++)
      if (groupiconf[i].path == kCategories[k].icon) g.icon = int32_t(i);
    brgroups.categories.push_back(g);
    fs::create_directories(profile() / "Brush/Settings" / wstringToString(g.dirName));
    if (!brgroups.saveIconForBrushgroup(int(k))) std::exit(1);
  }
  int arrange = 0;
  std::wstring last;
  for (const FactoryBrush& f : kBrushes) {
    // Position within a run of the same category: Round 0, Soft round 1, Eraser 2, then Pencil 0.
    arrange = last == f.category ? arrange + 1 : 0;
    last = f.category;
    // Falls back to the first category when no folder matches.
    int category = 0;
    for (size_t k = 0; k < std::size(kCategories); k++)
      if (std::wstring(kCategories[k].folder) == f.category) category = int(k);
    saveBrush(f, category, arrange);
  }
  // The library as the program loads it, packed by the program's own exporter.
  brushf.resize(10);
  for (size_t i = 0; i < brushf.size(); i++) brushf[i].init();
  loadBrushes();
  // Reloads from disk as the program would, so a brush that failed to save or load shows up here
  // as a count other than 9.
  if (numberOfBrushes != int(std::size(kBrushes))) {
    std::fprintf(stderr, "ts-make-factory: %d brushes loaded\n", numberOfBrushes);
    std::exit(1);
  }
  if (!writeBrushContainer(stringToWstring((out / "brushes.tsrbrushes").string()), kContainerLibrary)) std::exit(1);
}

// Blank pads: one empty layer over a white ground, RGB (mixer0) and Lab (mixer1).
void writePads(const fs::path& out) {
  // Slot 1 of a fresh document table is made current and reused for both modes; deleteDoc releases
  // it before the next init. Both the underlayer and the render buffer are filled with the ground
  // colour before saving.
  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  for (int mode = 0; mode < 2; mode++) {
    cd = 1;
    _DOCUMENT& d = doc[1];
    if (!d.init(kPadWidth, kPadHeight, 1)) std::exit(1);
    d.colorMode = mode;
    if (mode == 1) d.bgColor[1] = d.bgColor[2] = 128;  // Lab white: L 100, a 0, b 0
    d.fillBufferByBgc(d.underlayer);
    d.fillBufferByBgc(d.renderData);
    _tsd t;
    if (!t.saveFile(stringToWstring((out / ("mixer" + std::to_string(mode) + ".tsd")).string()), 1)) std::exit(1);
    d.deleteDoc();
  }
}

}  // namespace

// Wrong arguments return 2; any other failure exits with 1.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ts-make-factory <out folder>\n");
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  fs::create_directories(out);
  // Every message is a failure of the build step.
  setDialogProvider([](const DialogRequest& r) {
    std::fprintf(stderr, "ts-make-factory: %s: %s\n", r.caption.c_str(), r.text.c_str());
    std::exit(1);
    return DialogAnswer{};
  });
  char scratch[] = "/tmp/ts-factory-XXXXXX";
  if (!mkdtemp(scratch)) return 1;
  // The data home is set before GETProfilePath, so every profile path resolves inside the scratch
  // folder and no real profile is touched.
  setenv("XDG_DATA_HOME", scratch, 1);
  GETProfilePath();
  writeLibrary(out);
  writePads(out);
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing, so the run still returns 0 once
  // both outputs are written.
  fs::remove_all(scratch, ec);
  return 0;
}
