// The own document format: PackBits, the byte layout, full round trips, damaged files and the
// embedded blocks.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "document/_DOCUMENT.h"
#include "document/docfixture.h"
#include "files/_savefile.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Returns the whole file, or an empty vector when it cannot be opened or is read short, so a
// missing file and an empty one compare the same.
std::vector<uint8_t> readAll(const fs::path& p) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return v;
  std::fseek(f, 0, SEEK_END);
  v.resize(size_t(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(v.data(), 1, v.size(), f) != v.size()) v.clear();
  std::fclose(f);
  return v;
}

// An empty vector gives a file of zero bytes, as the empty-file case needs; the ASSERT returns
// from this helper only.
void writeAll(const fs::path& p, const std::vector<uint8_t>& v) {
  FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!v.empty()) std::fwrite(v.data(), 1, v.size(), f);
  std::fclose(f);
}

// Installed as the document statistics clock and calendar, so the statistics a file carries are
// the same on every run and two saves give the same bytes. The month 6 and day 15 show up as the
// last two ints of resource 1020 in the layout test.
double fixedClock() { return 1000.0; }
void fixedToday(int32_t& m, int32_t& d) { m = 6, d = 15; }

// Little-endian builder for the hand-written layouts.
struct Bytes {
  std::vector<uint8_t> v;
  // Writes the lowest byte first whatever the host's byte order.
  Bytes& i32(int32_t x) {
    for (int k = 0; k < 4; k++) v.push_back(uint8_t(uint32_t(x) >> (8 * k)));
    return *this;
  }
  // Copies the float's bytes as they lie in memory, which matches the file's little-endian layout
  // only on a little-endian host; the same holds for f64.
  Bytes& f32(float x) {
    uint8_t b[4];
    std::memcpy(b, &x, 4);
    v.insert(v.end(), b, b + 4);
    return *this;
  }
  Bytes& f64(double x) {
    uint8_t b[8];
    std::memcpy(b, &x, 8);
    v.insert(v.end(), b, b + 8);
    return *this;
  }
  Bytes& u8(uint8_t x) {
    v.push_back(x);
    return *this;
  }
  // An int32 count of UTF-16 units, then each unit low byte first: u"A" gives 01 00 00 00 41 00,
  // the 4 + 2 bytes counted in layer property 1010 below.
  Bytes& str(const std::u16string& s) {
    i32(int32_t(s.size()));
    for (char16_t c : s) v.push_back(uint8_t(c)), v.push_back(uint8_t(c >> 8));
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& b) {
    v.insert(v.end(), b.begin(), b.end());
    return *this;
  }
};

}  // namespace

// ---- PackBits ------------------------------------------------------------------------------

TEST(TsdPackBits, RunsLiteralsAndRoundTrip) {
  std::vector<uint8_t> equal(128, 7), diff(128), out, back(128);
  for (int i = 0; i < 128; i++) diff[i] = uint8_t(i);
  // 128 equal bytes: a run of 127 and a single byte; table of one big-endian length first.
  EXPECT_EQ(_tsd::packRle(equal.data(), out, 1, 128), 6u);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 4, uint8_t(-126), 7, 0, 7}));
  ASSERT_TRUE(_tsd::unpackRle(out.data(), out.size(), back.data(), 1, 128));
  EXPECT_EQ(back, equal);
  // No two neighbours are equal; the expected size is the 2-byte table plus 256 bytes of data,
  // twice the input.
  EXPECT_EQ(_tsd::packRle(diff.data(), out, 1, 128), 2u + 256u);
  ASSERT_TRUE(_tsd::unpackRle(out.data(), out.size(), back.data(), 1, 128));
  EXPECT_EQ(back, diff);

  // A fixed seed repeats the same 50 shapes each run; about two bytes in three are zero, so runs
  // and literals mix at random lengths.
  std::mt19937 rng(5);
  for (int t = 0; t < 50; t++) {
    const int rows = 1 + int(rng() % 9), width = 1 + int(rng() % 300);
    std::vector<uint8_t> src(size_t(rows) * width), dst(src.size());
    for (auto& b : src) b = uint8_t(rng() % 3 ? 0 : rng());
    _tsd::packRle(src.data(), out, rows, width);
    ASSERT_TRUE(_tsd::unpackRle(out.data(), out.size(), dst.data(), rows, width));
    ASSERT_EQ(dst, src);
  }
}

// The decoder takes any PackBits (long literals, the -128 no-op), cuts what would overflow a row,
// zeroes rows the stream never reaches, and refuses input that ends early.
TEST(TsdPackBits, DecoderIsBoundedOnBothSides) {
  struct Case {
    std::vector<uint8_t> in;
    int rows, width;
    bool ok;
    std::vector<uint8_t> out;
  };
  // First case: the table gives one row of 5 bytes; header 2 copies the three literals 1, 2, 3,
  // and 0x80 (-128) is skipped. Second: header -9 asks for 10 fours but the row holds 3. Third:
  // row 0 has length 0 and stays zero, and row 1 is -1, 9, that is two nines.
  const Case cases[] = {
      {{0, 5, 2, 1, 2, 3, 0x80}, 1, 3, true, {1, 2, 3}},
      {{0, 2, uint8_t(-9), 4}, 1, 3, true, {4, 4, 4}},                // a run longer than the row is cut
      {{0, 0, 0, 2, uint8_t(-1), 9}, 2, 2, true, {0, 0, 9, 9}},      // row length 0 keeps zeros
      {{0, 4, 3, 1, 2}, 1, 4, false, {}},                            // literal runs past the stream
      {{0, 9, 0, 1}, 1, 2, false, {}},                               // row length past the stream
      {{0}, 1, 2, false, {}},                                        // no room for the table
  };
  for (const Case& c : cases) {
    // Filled with 0xAA first, so any byte the decoder fails to write shows up; the output is
    // compared only when the input is accepted.
    std::vector<uint8_t> out(size_t(c.rows) * c.width, 0xAA);
    EXPECT_EQ(_tsd::unpackRle(c.in.data(), c.in.size(), out.data(), c.rows, c.width), c.ok);
    if (c.ok) EXPECT_EQ(out, c.out);
  }
}

// ---- documents -----------------------------------------------------------------------------

class TsdDoc : public DocTest {
 protected:
  tstest::TempProfile profile;
  tstest::TempDir dir;
  // Every dialog shown, as "text / caption", in order.
  std::vector<std::string> messages;
  DialogProvider old;
  // The button index the fake dialog returns: 1 accepts, 0 declines (see the reload test).
  int answer = 1;

  // Error and question dialogs are captured instead of shown; the earlier provider is kept and put
  // back in TearDown.
  void SetUp() override {
    docstatClock = fixedClock;
    docstatToday = fixedToday;
    old = setDialogProvider([this](const DialogRequest& r) {
      messages.push_back(r.text + " / " + r.caption);
      return DialogAnswer{answer, {}};
    });
  }
  void TearDown() override {
    setDialogProvider(old);
    DocTest::TearDown();
  }
  fs::path at(const std::string& name) const { return dir.path() / name; }

  // The channels are derived from the position and the seed, so each painted area and each layer
  // has its own distinct pixels.
  static void paint(_layer& l, int x, int y, int w, int h, uint8_t seed) {
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) put(l, x + i, y + j, uint8_t(seed + i), uint8_t(seed * 3 + j), uint8_t(i ^ j), uint8_t(40 + i + j));
  }

  // Back, a folder holding Mid and its mask, Top moved and hidden, and an empty text layer on top.
  void makeRichDoc() {
    makeDoc(300, 200, 6);
    _DOCUMENT& d = D();
    // The names include non-ASCII letters and a character outside the Basic Multilingual Plane, so
    // the file's UTF-16 name strings need a surrogate pair.
    const wchar_t* names[] = {L"Back", L"Group", L"Mid", L"Mask of Mid", L"Top ünï 𝄞", L"Text"};
    for (int i = 0; i < 6; i++) d.layers[i].name = names[i];
    paint(L(0), 0, 0, 300, 200, 10);
    L(1).folder = 1, L(1).folderOpen = 0, L(1).blendMode = 3, L(1).opacity = 0.5f;
    paint(L(2), 120, 60, 150, 90, 77);
    L(2).parent = 1, L(2).blendMode = 12, L(2).preserveOpacity = 1, L(2).clipping = 1;
    L(3).mask = 1, L(3).parent = 1, L(3).maskDefault = 1, L(3).chained = 0;
    paint(L(3), 130, 70, 20, 20, 200);
    L(4).visible = 0, L(4).locked = 1, L(4).colorTag = 0xFF102030u;
    // Offsets near GRID_ORIGIN move the layer off the tile grid's alignment, so its pixels land in
    // different tiles from the other layers.
    L(4).xoffset = GRID_ORIGIN - 5, L(4).yoffset = GRID_ORIGIN + 7;
    paint(L(4), 0, 0, 130, 129, 3);  // reaches into two tile rows and columns
    L(5).textLayer = 1;
    L(5).mtext.boxX = 4, L(5).mtext.boxY = 9, L(5).mtext.angle = 0.25;
    L(5).mtext.corners[7] = 12.5;
    L(5).mtext.lines.resize(2);
    L(5).mtext.lines[0].name1 = L"first";
    L(5).mtext.lines[0].runs.resize(3);
    L(5).mtext.lines[0].runs[2].text = L"é";
    L(5).mtext.lines[0].runs[2].family = L"DejaVu Sans";
    L(5).mtext.lines[0].runs[2].fontSize = 31;
    d.CL = 2;
    d.refLayer = 4;
    d.dpi = 300;
    d.bgPreset = 2, d.bgColor[0] = 9, d.bgColor[1] = 8, d.bgColor[2] = 7;
    d.ruler.enabled = 1;
    d.guideMode = 3;
    _rulerstatebuf s;
    s.kind = 2;
    s.ints[0] = {1, 2};
    // Ruler state arrays with sizes and values that can be checked after loading (14 floats, 12
    // points).
    s.floats[0].assign(14, 1.5f);
    s.points[0].assign(12, _vec2d(3, 4));
    d.rulerStates.states.push_back(s);
    d.rulerStates.current = 0;
    d.doctex.brightness = 150;
    d.doctex.blendMode = 5;
    d.kalei.enabled = 1;
    d.kalei.centerX = 42, d.kalei.mode = 1;
    d.docstat.opened = 4, d.docstat.strokes = 10, d.docstat.strokesNow = 5, d.docstat.days = 2;
    d.docstat.openTime = 100;
    d.docstat.openedAt = 990;  // ten seconds open on the fixed clock
    d.remakeUnderlayerInstant();
    d.refresh();
    d.makeRenderData();
  }

  // Each present tile's 4-byte index, low byte first, then its bytes, so comparing two results
  // checks both where the tiles are and what they hold.
  static std::vector<uint8_t> tilesOf(_layer& l) {
    std::vector<uint8_t> out;
    for (int i = 0; i < TILE_COUNT; i++)
      if (const uint8_t* t = l.tiles.dataAt(i)) {
        for (int k = 0; k < 4; k++) out.push_back(uint8_t(i >> (8 * k)));
        out.insert(out.end(), t, t + TILE_BYTES);
      }
    return out;
  }
};

TEST_F(TsdDoc, RoundTripKeepsEveryLayerFieldPixelAndBlock) {
  makeRichDoc();
  const fs::path p = at("rich.tsd");
  {
    _tsd t;
    // Each writer lives in its own scope and is destroyed before the next save starts.
    ASSERT_TRUE(t.saveFile(p.wstring(), 1));
  }
  // Written twice, the file is the same byte for byte.
  {
    _tsd t;
    ASSERT_TRUE(t.saveFile(at("again.tsd").wstring(), 1));
  }
  // With the clock fixed, nothing in the file depends on when it was written.
  EXPECT_EQ(readAll(p), readAll(at("again.tsd")));

  _tsd r;
  // Loaded into slot 2 beside the original in slot 1; on failure the last dialog text explains
  // why.
  ASSERT_EQ(r.loadFile(p.wstring(), 2), 1) << (messages.empty() ? "" : messages.back());
  ASSERT_EQ(cd, 2);
  _DOCUMENT& a = doc[1];
  _DOCUMENT& b = doc[2];
  ASSERT_EQ(b.numOflayers, 6);
  EXPECT_EQ(b.canvas.docWidth, 300);
  EXPECT_EQ(b.canvas.docHeight, 200);
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    _layer& x = a.layers[i];
    _layer& y = b.layers[i];
    EXPECT_EQ(y.name, x.name);
    EXPECT_EQ(y.xoffset, x.xoffset);
    EXPECT_EQ(y.yoffset, x.yoffset);
    EXPECT_EQ(y.opacity, x.opacity);
    EXPECT_EQ(y.mask, x.mask);
    EXPECT_EQ(y.clipping, x.clipping);
    EXPECT_EQ(y.preserveOpacity, x.preserveOpacity);
    EXPECT_EQ(y.visible, x.visible);
    EXPECT_EQ(y.chained, x.chained);
    EXPECT_EQ(y.locked, x.locked);
    EXPECT_EQ(y.blendMode, x.blendMode);
    EXPECT_EQ(y.colorTag, x.colorTag);
    EXPECT_EQ(y.folder, x.folder);
    EXPECT_EQ(y.folderOpen, x.folderOpen);
    EXPECT_EQ(y.parent, x.parent);
    EXPECT_EQ(y.maskDefault != 0, x.maskDefault != 0);
    EXPECT_EQ(y.textLayer, x.textLayer);
    EXPECT_EQ(y.arrange, i);
    EXPECT_TRUE(tilesOf(y) == tilesOf(x));
  }
  const _mtext& t = b.layers[5].mtext;
  EXPECT_EQ(t.boxY, 9);
  EXPECT_EQ(t.angle, 0.25);
  EXPECT_EQ(t.corners[7], 12.5);
  ASSERT_EQ(t.lines.size(), 2u);
  EXPECT_EQ(t.lines[0].name1, L"first");
  ASSERT_EQ(t.lines[0].runs.size(), 3u);
  EXPECT_EQ(t.lines[0].runs[2].text, L"é");
  EXPECT_EQ(t.lines[0].runs[2].family, L"DejaVu Sans");
  EXPECT_EQ(t.lines[0].runs[2].fontSize, 31);
  EXPECT_TRUE(t.lines[1].runs.empty());

  EXPECT_EQ(b.CL, 2);
  EXPECT_EQ(b.refLayer, 4);
  EXPECT_EQ(b.dpi, 300);
  EXPECT_EQ(b.bgPreset, 2);
  EXPECT_EQ(b.bgColor[2], 7);
  EXPECT_EQ(b.ruler.enabled, 1);
  EXPECT_EQ(b.guideMode, 3);
  ASSERT_EQ(b.rulerStates.states.size(), 1u);
  EXPECT_EQ(b.rulerStates.states[0].floats[0], a.rulerStates.states[0].floats[0]);
  EXPECT_EQ(b.rulerStates.states[0].points[0].size(), 12u);
  EXPECT_EQ(b.rulerStates.current, 0);
  EXPECT_FLOAT_EQ(b.doctex.brightness, 150);
  EXPECT_EQ(b.doctex.blendMode, 5);
  EXPECT_EQ(b.kalei.enabled, 0);  // the kaleidoscope is off after loading
  EXPECT_EQ(b.kalei.centerX, 42);
  EXPECT_EQ(b.kalei.mode, 1);
  // Loading counts one more open (4 to 5) and folds the current strokes into the total (10 + 5 =
  // 15). The open time adds the time since openedAt on the fixed clock: 100 + (1000 - 990) = 110.
  EXPECT_EQ(b.docstat.opened, 5);
  EXPECT_EQ(b.docstat.strokes, 15);
  EXPECT_EQ(b.docstat.days, 2);  // saved and opened on the same day
  EXPECT_EQ(b.docstat.openTime, 110);
  // The composite is rebuilt from the loaded layers.
  ASSERT_NE(b.renderData, nullptr);
  // The loaded document's composite must match the original's byte for byte.
  EXPECT_EQ(std::memcmp(a.renderData, b.renderData, a.canvasBytes(4)), 0);
  EXPECT_EQ(b.modifiedState, 0);
}

// The whole file of a 2 x 1 document with one empty layer, written out by hand.
TEST_F(TsdDoc, SmallDocumentMatchesTheLayoutByteForByte) {
  makeDoc(2, 1, 1);
  D().layers[0].name = L"A";
  D().remakeUnderlayerInstant();
  D().refresh();
  D().makeRenderData();
  _tsd t;
  ASSERT_TRUE(t.saveFile(at("small.tsd").wstring(), 1));

  // Composite: white background, three planes of one row of 2 bytes: each row a run of 2 (-1, 255).
  Bytes img;
  // The composite block: three ints, then the packed length, 3 * 2 + 3 * 2 = 12 (three 2-byte row
  // lengths, then three 2-byte runs). Each row has length 2, written as 0, 2 big-endian, and holds
  // header -1 with 255, which is two white bytes.
  img.i32(0).i32(3).i32(1).i32(3 * 2 + 3 * 2);
  for (int r = 0; r < 3; r++) img.u8(0).u8(2);
  for (int r = 0; r < 3; r++) img.u8(uint8_t(-1)).u8(255);

  Bytes res;
  // Each resource is its id, its body's byte length, then the body. In 1000 the three ints after
  // the id and length are the layer count (1), the grid (512) and the tile side (128), the fields
  // that the damaged-file test patches.
  res.i32(1000).i32(12).i32(1).i32(512).i32(128);
  res.i32(1009).i32(8).i32(0).i32(0);
  res.i32(1010).i32(11).i32(0).i32(0).u8(255).u8(255).u8(255);
  res.i32(1011).i32(4).i32(72);
  res.i32(1012).i32(14).u8(0).u8(0).i32(-1).i32(-1).i32(0);
  res.i32(1016).i32(40).f32(512).f32(0).f32(0).f32(1).f32(1).u8(0).u8(0).u8(0).u8(1).f32(0).f32(0).i32(12).i32(3);
  res.i32(1017).i32(9).u8(0).i32(0).i32(0);
  // The last two ints are the fixed month and day from fixedToday.
  res.i32(1020).i32(36).i32(0).i32(0).i32(0).f64(0).f64(0).i32(6).i32(15);
  // the kaleidoscope centred on the 2 x 1 canvas (integer halves), its handle 300 above
  res.i32(1021).i32(50).f64(1).f64(0).f64(1).f64(-300).u8(1).i32(0).f32(3).u8(1).u8(0).i32(0).u8(1).u8(0).u8(1);

  Bytes props;
  // The body of 1010 is 4 + 2 + 12 bytes: the one-unit name string, then two ints and a float.
  props.i32(1010).i32(4 + 2 + 12).str(u"A").i32(0).i32(0).f32(1);
  props.i32(1011).i32(2).u8(0).u8(0);
  props.i32(1012).i32(11).u8(0).u8(1).u8(1).u8(0).i32(0).u8(180).u8(180).u8(180);
  props.i32(1013).i32(6).u8(0).u8(1).i32(-1);
  props.i32(10112).i32(4).i32(255);
  props.i32(1014).i32(0);
  Bytes rec;
  // A layer record is its properties with their length in front, then a 1020 block with a 4-byte
  // body; the layers block holds the record with its own length in front.
  rec.i32(int32_t(props.v.size())).raw(props.v).i32(1020).i32(4).i32(0);
  Bytes layers;
  layers.i32(int32_t(rec.v.size())).raw(rec.v);

  Bytes file;
  // The header holds the tag, the version (243), the width (2) and the height (1); the
  // damaged-file test patches the tag, and the old-mask test patches the version at offset 4.
  file.i32(100202).i32(243).i32(2).i32(1);
  // Three blocks follow, each a tag and a byte length: the composite (80701), the document
  // settings (40302) and the layers (90106).
  file.i32(80701).i32(int32_t(img.v.size())).raw(img.v);
  file.i32(40302).i32(int32_t(res.v.size())).raw(res.v);
  file.i32(90106).i32(int32_t(layers.v.size())).raw(layers.v);
  const std::vector<uint8_t> got = readAll(at("small.tsd"));
  // Counts how many leading bytes agree, so a failure reports where the file first differs from
  // the layout.
  size_t diff = 0;
  while (diff < got.size() && diff < file.v.size() && got[diff] == file.v[diff]) diff++;
  EXPECT_EQ(got.size(), file.v.size());
  EXPECT_EQ(diff, file.v.size()) << "first difference at byte " << diff;
}

// Damaged files: the right message, no crash, and no document touched or added.
TEST_F(TsdDoc, DamagedFilesAreRefusedWithoutTouchingAnyDocument) {
  makeRichDoc();
  const fs::path good = at("good.tsd");
  {
    _tsd t;
    ASSERT_TRUE(t.saveFile(good.wstring(), 1));
  }
  const std::vector<uint8_t> src = readAll(good);
  // The composite's length is the int at bytes 20 to 23, after the 16-byte header and the block
  // tag, so its body ends 24 bytes plus that length in.
  const size_t imageEnd = 24 + size_t(src[20] | src[21] << 8 | src[22] << 16 | uint32_t(src[23]) << 24);

  auto patched = [&](size_t at, int32_t v) {
    std::vector<uint8_t> b = src;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  // Offset of the resource 1000 body and of the first layer record.
  const size_t res1000 = imageEnd + 8 + 8;
  // The layers block starts after the settings tag, its length field and its body.
  const size_t resEnd = imageEnd + 8 + size_t(src[imageEnd + 4] | src[imageEnd + 5] << 8 | src[imageEnd + 6] << 16);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // Each part of the file has its own message, and each case must produce exactly that one dialog.
  std::vector<Case> cases = {
      {"empty", {}, "Can not open bad.tsd. It is not a Tessaro Studio document, or its header is damaged. / Error"},
      {"wrong magic", patched(0, 100203), "Can not open bad.tsd. It is not a Tessaro Studio document, or its header is damaged. / Error"},
      {"huge canvas", patched(8, 400000), "Can not open bad.tsd. It is not a Tessaro Studio document, or its header is damaged. / Error"},
      {"cut in the header", std::vector<uint8_t>(src.begin(), src.begin() + 10), "Can not open bad.tsd. It is not a Tessaro Studio document, or its header is damaged. / Error"},
      {"image tag", patched(16, 1), "Can not open bad.tsd. The file is damaged in its composite image. / Error"},
      {"image length past the end", patched(20, 0x7fffff00), "Can not open bad.tsd. The file is damaged in its composite image. / Error"},
      {"cut after the image", std::vector<uint8_t>(src.begin(), src.begin() + long(imageEnd)), "Can not open bad.tsd. The file is damaged in its document settings. / Error"},
      {"300 layers", patched(res1000, 300), "Can not open bad.tsd. The file is damaged in its document settings. / Error"},
      {"tile side 256", patched(res1000 + 8, 256), "Can not open bad.tsd. The file is damaged in its document settings. / Error"},
      {"grid 1024", patched(res1000 + 4, 1024), "Can not open bad.tsd. The file is damaged in its document settings. / Error"},
      {"layers tag", patched(resEnd, 5), "Can not open bad.tsd. The file is damaged in its layers. / Error"},
      {"record length past the end", patched(resEnd + 8, 0x7ffffff0), "Can not open bad.tsd. The file is damaged in its layers. / Error"},
      {"cut in the layers", std::vector<uint8_t>(src.begin(), src.end() - 5000), "Can not open bad.tsd. The file is damaged in its layers. / Error"},
  };
  // A tile index beyond the grid: find the first tile block of the Back layer (index 80*512+80).
  {
    // On a 512-wide tile grid the origin tile is 80 * 512 + 80. Scanning from the layers block,
    // the first match is taken as the Back layer's first tile index. 262144 = 512 * 512 is the
    // first index past the grid.
    const int32_t first = 80 * 512 + 80;
    for (size_t i = resEnd; i + 4 <= src.size(); i++)
      if (std::memcmp(&src[i], &first, 4) == 0) {
        cases.push_back({"tile index 262144", patched(i, 262144), "Can not open bad.tsd. The file is damaged in its layers. / Error"});
        cases.push_back({"packed length past the block", patched(i + 4, 0x100000), "Can not open bad.tsd. The file is damaged in its layers. / Error"});
        break;
      }
  }
  // Thirteen fixed cases plus the two tile cases; this fails if the tile index was not found.
  ASSERT_EQ(cases.size(), 15u);
  const int before = doc[1].numOflayers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    writeAll(at("bad.tsd"), c.bytes);
    // A refused file leaves slot 1 current with its layer count unchanged, and puts layers in no
    // other slot.
    EXPECT_EQ(loadPicture(_openRequest{at("bad.tsd").wstring()}), OPEN_REFUSED);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_EQ(cd, 1);
    EXPECT_EQ(doc[1].numOflayers, before);
    for (int s = 2; s < DOC_SLOTS; s++) EXPECT_EQ(doc[s].layers, nullptr);
  }
  messages.clear();
  // A path that does not exist gets its own message and is refused the same way.
  EXPECT_EQ(loadPicture(_openRequest{at("none.tsd").wstring()}), OPEN_REFUSED);
  EXPECT_EQ(messages, std::vector<std::string>{"Can not open none.tsd. The file was not found. / Error"});
}

// Where a loaded file goes: the same path reloads in place (after asking when it was changed),
// an untouched start-up document is replaced, nine documents leave no room.
TEST_F(TsdDoc, TargetSlotFollowsTheDocumentsThatAreOpen) {
  makeDoc(16, 16, 1);
  paint(L(0), 0, 0, 4, 4, 1);
  const fs::path p = at("doc.tsd");
  {
    _tsd t;
    ASSERT_TRUE(t.saveFile(p.wstring(), 1));
  }
  D().path = p.wstring();
  D().modifiedState = 2;
  answer = 0;  // "No": keep the changes
  // The same path with unsaved changes (modifiedState 2) asks first; declining keeps the document
  // and its changes and only shows it.
  EXPECT_EQ(loadPicture(_openRequest{p.wstring()}), OPEN_SHOWN);
  EXPECT_EQ(D().modifiedState, 2);
  answer = 1;
  // Accepting reloads in place: still slot 1, now unmodified, with no second slot used.
  EXPECT_EQ(loadPicture(_openRequest{p.wstring()}), OPEN_LOADED);
  EXPECT_EQ(cd, 1);
  EXPECT_EQ(doc[1].modifiedState, 0);
  EXPECT_EQ(doc[2].layers, nullptr);

  doc[1].path.clear();
  doc[1].modifiedState = 1;  // untouched start-up document
  EXPECT_EQ(loadPicture(_openRequest{p.wstring()}), OPEN_LOADED);
  EXPECT_EQ(cd, 1);
  EXPECT_EQ(doc[2].layers, nullptr);

  // Slots 2 to 9 are filled, and slot 1 no longer matches the path, so the load has nowhere to go.
  // It is refused with one message and leaves the other documents as they were (slot 5 is
  // checked).
  for (int s = 2; s <= 9; s++) {
    doc[s].docIndex = s;
    ASSERT_TRUE(doc[s].init(8, 8, 1));
  }
  messages.clear();
  doc[1].path.clear();
  EXPECT_EQ(loadPicture(_openRequest{p.wstring()}), OPEN_REFUSED);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(doc[5].canvas.docWidth, 8);
}

// Files of version 230 or older kept masks in their alpha; an image-only read gives the composite.
TEST_F(TsdDoc, OldMasksConvertAndImageOnlyReadsTheComposite) {
  makeDoc(4, 4, 2);
  L(1).mask = 1;
  // Layer 1 is a mask with one pixel (9, 9, 9, 200). Once the version is set to 230 it reads back
  // as grey 55 at full alpha; 55 is 255 - 200.
  put(L(1), 0, 0, 9, 9, 9, 200);
  D().remakeUnderlayerInstant();
  D().refresh();
  D().makeRenderData();
  {
    _tsd t;
    ASSERT_TRUE(t.saveFile(at("m.tsd").wstring(), 1));
  }
  std::vector<uint8_t> b = readAll(at("m.tsd"));
  const int32_t v230 = 230;
  std::memcpy(&b[4], &v230, 4);
  writeAll(at("old.tsd"), b);
  _tsd r;
  ASSERT_EQ(r.loadFile(at("old.tsd").wstring(), 1), 1);
  const uint8_t* px = doc[cd].layers[1].pixelAt(0, 0);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[0], 55);
  EXPECT_EQ(px[3], 255);

  _tsd img;
  // With imageOnly set, only the composite is read, into imageRgba. Every pixel is opaque, and its
  // colour matches the render data of document 1, which was saved.
  img.imageOnly = 1;
  ASSERT_EQ(img.loadFile(at("m.tsd").wstring(), 1), 1);
  EXPECT_EQ(img.imageWidth, 4);
  ASSERT_EQ(img.imageRgba.size(), 4u * 4 * 4);
  for (size_t i = 0; i < 16; i++) {
    EXPECT_EQ(img.imageRgba[i * 4 + 3], 255);
    EXPECT_EQ(std::memcmp(&img.imageRgba[i * 4], &doc[1].renderData[i * 4], 3), 0);
  }
}

// An embedded paper texture names its file; a name that leaves the textures folder is dropped and
// an existing file of another length is never overwritten.
TEST_F(TsdDoc, EmbeddedTextureStaysInsideTheTexturesFolder) {
  makeDoc(4, 4, 1);
  {
    _tsd t;
    ASSERT_TRUE(t.saveFile(at("t.tsd").wstring(), 1));
  }
  const std::vector<uint8_t> src = readAll(at("t.tsd"));
  // Replace resource 1017 (enabled 0, two empty names) with an enabled 1 x 1 grey texture.
  const size_t imageEnd = 24 + size_t(src[20] | src[21] << 8);
  // Copies the header, the composite, and the settings tag and length. It then walks the
  // resources, copying each one until it reaches 1017, which it replaces with a body made of the
  // flag 1, the folder and name strings, four ints, and one packed grey pixel with its length. It
  // copies the rest of the file as is. The loop relies on the saved file holding a 1017 resource.
  auto withTexture = [&](const std::u16string& folder, const std::u16string& name) {
    std::vector<uint8_t> packed;
    const uint8_t grey = 77;
    _tsd::packRle(&grey, packed, 1, 1);
    Bytes body;
    body.u8(1).str(folder).str(name).i32(1234).i32(1).i32(1).i32(1).i32(int32_t(packed.size())).raw(packed);
    std::vector<uint8_t> out(src.begin(), src.begin() + long(imageEnd) + 8);
    size_t i = imageEnd + 8;
    while (true) {
      int32_t id, len;
      std::memcpy(&id, &src[i], 4);
      std::memcpy(&len, &src[i + 4], 4);
      if (id == 1017) {
        Bytes r;
        r.i32(1017).i32(int32_t(body.v.size())).raw(body.v);
        out.insert(out.end(), r.v.begin(), r.v.end());
        out.insert(out.end(), src.begin() + long(i + 8 + size_t(len)), src.end());
        break;
      }
      out.insert(out.end(), src.begin() + long(i), src.begin() + long(i + 8 + size_t(len)));
      i += 8 + size_t(len);
    }
    int32_t oldRes;
    std::memcpy(&oldRes, &src[imageEnd + 4], 4);
    // The settings length grows or shrinks by the size change, so a reader still finds the layers
    // block where it expects it.
    const int32_t newRes = oldRes + int32_t(out.size()) - int32_t(src.size());
    std::memcpy(&out[imageEnd + 4], &newRes, 4);
    return out;
  };
  const fs::path textures = profile.profile() / "Brush" / "Textures";

  // The folder ".." would lead out of the textures folder, so no file may appear beside it in
  // Brush.
  writeAll(at("evil.tsd"), withTexture(u"..", u"escape"));
  _tsd a;
  ASSERT_EQ(a.loadFile(at("evil.tsd").wstring(), 1), 1);
  EXPECT_FALSE(fs::exists(profile.profile() / "Brush" / "escape.png"));

  writeAll(at("ok.tsd"), withTexture(u"paper", u"grain"));
  _tsd b;
  ASSERT_EQ(b.loadFile(at("ok.tsd").wstring(), 1), 1);
  ASSERT_TRUE(fs::exists(textures / "paper" / "grain.png"));
  // Loading the same file again leaves the first copy's size as it was; the count below shows a
  // second file was written beside it.
  const auto firstSize = fs::file_size(textures / "paper" / "grain.png");
  _tsd c;
  ASSERT_EQ(c.loadFile(at("ok.tsd").wstring(), 1), 1);
  EXPECT_EQ(fs::file_size(textures / "paper" / "grain.png"), firstSize);
  int files = 0;
  for (auto& e : fs::directory_iterator(textures / "paper")) files += e.is_regular_file();
  EXPECT_EQ(files, 2);  // the second copy went beside the first under a new name
}

// A write that fails part-way (here the file-size limit plays a full disk) leaves the old file
// and reports it.
TEST_F(TsdDoc, FailedWriteKeepsTheOldFile) {
  // A 300 x 300 painted layer makes the file far larger than the 20000-byte limit set below.
  makeDoc(300, 300, 1);
  paint(L(0), 0, 0, 300, 300, 1);
  D().remakeUnderlayerInstant();
  D().refresh();
  D().makeRenderData();
  const fs::path p = at("keep.tsd");
  // Old contents the failed save must leave in place.
  writeAll(p, {1, 2, 3});
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process. The limit and the signal handler are both put back before any check.
  auto oldSig = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 20000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  _tsd t;
  const bool ok = t.saveFile(p.wstring(), 1);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSig);
  EXPECT_FALSE(ok);
  EXPECT_EQ(readAll(p), (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_EQ(messages.size(), 1u);
  // rfind at 0 tests that the message begins with this text and the path.
  EXPECT_EQ(messages[0].rfind("Can not write file " + p.string(), 0), 0u);
}
