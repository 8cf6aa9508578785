// PSD export: a test document written, read back by psdlib, imported again, and read by a
// third-party reader (ag-psd through Node).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/_blend.h"
#include "document/docfixture.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/_savefile.h"
#include "files/psdlib/psd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "psd_support.h"
#include "support/testsupport.h"
#include "windows/_collib.h"

namespace fs = std::filesystem;

namespace {

// Builds a 150×100 document of ten slots, saves it with savePsdFormat and checks the file in
// several ways. The records are read back through psdlib, the file is imported again and compared
// slot by slot, the text a Node reader prints is matched against agpsdView, and ImageMagick's
// merged image is matched against pngOverBackground. Every save and load works on the current
// document D(), so each test first calls build() or makeDoc(). Later tests cover a failed write,
// the background save thread, the Background record with resolution, folder keys brought in from
// another file, and opacity rounding.
constexpr int W = 150, H = 100;

// Test fixture: log routes the messages shown to the user into messages, so a test can require
// that a save said nothing, or exactly one thing. Every file a test writes goes under dir.
class PsdExport : public DocTest {
 protected:
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};
  tstest::TempDir dir;

  // Path of a file named n inside the test's temporary folder.
  fs::path at(const std::string& n) const { return dir.path() / n; }

  // Positions (= slots): 0 Base, 1 Ink (multiply, 40 %), 2 its mask (black default, unlinked,
  // hidden), 3 Clip (clipped, hidden), 4 Inner <B>, 5 B [closed] <A>, 6 Empty <A>, 7 A [open],
  // 8 Top (moved grid, Unicode name), 9 EmptyF [open].
  void build() {
    // Ten slots, so positions and slots coincide as listed above.
    makeDoc(W, H, 10);
    const wchar_t* names[10] = {L"Base", L"Ink", L"Ink mask", L"Clip", L"Inner", L"B", L"Empty", L"A",
                                L"T\u00f6p \u0424\u043e\u043d \U0001F47D", L"EmptyF"};
    for (int i = 0; i < 10; i++) L(i).name = names[i];
    // Mode 3 is multiply, as in agpsdMode's table. An opacity of 102/255 is meant to come out as
    // exactly byte 102 in the record.
    L(1).blendMode = 3, L(1).opacity = 102 / 255.0f;
    // Slot 2 is joined to Ink's record as its user mask. maskDefault 1 is written as default
    // colour 0, and chained 0 together with visible 0 gives maskFlags 3.
    L(2).mask = 1, L(2).maskDefault = 1, L(2).chained = 0, L(2).visible = 0;
    // Being hidden sets bit 2 of the record flags, which the first test checks on Clip.
    L(3).clipping = 1, L(3).visible = 0;
    L(4).parent = 5;
    L(5).folder = 1, L(5).folderOpen = 0, L(5).parent = 7;
    L(6).parent = 7;
    L(7).folder = 1;
    // Moving Top's grid makes its record start at its first tile, which lies off the canvas
    // origin: 81 * 128 - (GRID_ORIGIN + 37).
    L(8).xoffset += 37, L(8).yoffset -= 5;
    L(9).folder = 1;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        // Base is opaque everywhere. The layers above have gaps and partial alpha, so the
        // composite depends on blending.
        put(L(0), x, y, 200, uint8_t(x), uint8_t(y), 255);
        // Ink skips every third diagonal, and its alpha (x * y) % 256 is zero in places, for
        // example at x = 0. Fully transparent pixels therefore occur inside painted tiles.
        if ((x + y) % 3) put(L(1), x, y, uint8_t(x * 3), 90, uint8_t(y * 2), uint8_t((x * y) % 256));
        // The mask is painted only for 20 < x < 60. Everywhere else it reads as its default
        // colour.
        if (x > 20 && x < 60) put(L(2), x, y, uint8_t(x * 4), uint8_t(x * 4), uint8_t(x * 4), 255);
        if (y > 50) put(L(3), x, y, 0, 0, 255, 128);
        if (x < 30 && y < 30) put(L(4), x, y, 10, 20, 30, 255);
        if (x > 100) put(L(8), x, y, uint8_t(y), 0, uint8_t(x), uint8_t(255 - y));
      }
    // Inner becomes the current layer. The export must write it as the target layer, which is
    // record 5.
    D().CL = 4;
    D().remakeUnderlayerInstant();
    D().refresh();
    D().makeRenderData();
    // State 2 marks the document as modified, so a successful save is seen to reset it to 0.
    D().modifiedState = 2;
  }
  // Canvas pixels of a layer over a band around the canvas; transparent pixels as 0, 0, 0, 0.
  std::vector<uint8_t> pixels(const _layer& l) {
    std::vector<uint8_t> out;
    for (int y = -20; y < H + 20; y++)
      for (int x = -20; x < W + 60; x++) {
        const uint8_t* p = l.pixelAt(x, y);
        uint8_t px[4] = {0, 0, 0, 0};
        // A transparent pixel of an ordinary layer becomes 0,0,0,0 whatever colour it carries, so
        // a round trip need not keep hidden colour. A mask pixel is kept as it is.
        if (p && (p[3] || l.mask)) std::memcpy(px, p, 4);
        // A mask with no tile at a point reads as its default: maskDefault 1 gives black (0), and
        // 0 gives white (255), both opaque.
        if (!p && l.mask) px[0] = px[1] = px[2] = l.maskDefault ? 0 : 255, px[3] = 255;
        out.insert(out.end(), px, px + 4);
      }
    return out;
  }
};

// One step of 32-bit FNV-1a: xor in the byte, then multiply by the FNV prime. Every hash below
// starts from the offset basis 0x811c9dc5.
uint32_t fnv(uint32_t h, uint8_t b) { return (h ^ b) * 0x01000193u; }

// Maps a blend mode index in the range 0..26 to the name the Node reader prints for it.
const char* agpsdMode(int m) {
  static const char* n[27] = {"normal", "dissolve", "darken", "multiply", "color burn", "linear burn",
                              "darker color", "lighten", "screen", "color dodge", "linear dodge",
                              "lighter color", "overlay", "soft light", "hard light", "vivid light",
                              "linear light", "pin light", "hard mix", "difference", "exclusion", "subtract",
                              "divide", "hue", "saturation", "color", "luminosity"};
  return n[m];
}

}  // namespace

TEST_F(PsdExport, RecordsFollowTheStackWithDividersMasksAndKeys) {
  build();
  const fs::path f = at("doc.psd");
  ASSERT_TRUE(savePsdFormat(f.wstring().c_str()));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(D().modifiedState, 0);
  psdlib::Psd p;
  ASSERT_EQ(p.loadPsd(f.wstring()), 0);
  std::vector<std::string> names;
  for (auto& r : p.layers) names.push_back(psdtest::narrow(psdLayerName(r)));
  // Records run bottom first. Ink's mask slot has no record of its own. Each folder writes a
  // "</Layer group>" divider below its children and its own record above them, so A and B close in
  // reverse order at records 3 and 4, and EmptyF gets a divider with no children above it.
  EXPECT_EQ(names, (std::vector<std::string>{"Base", "Ink", "Clip", "</Layer group>", "</Layer group>", "Inner", "B",
                                             "Empty", "A", psdtest::narrow(L(8).name), "</Layer group>", "EmptyF"}));
  EXPECT_EQ(p.layers[9].name, "T?p ??? ?") << "the 8-bit name keeps ASCII only";
  const psdlib::Layer &base = p.layers[0], &ink = p.layers[1], &clip = p.layers[2];
  // Base's 150×100 pixels fill two 128-pixel tile columns and one tile row, which gives 256×128.
  EXPECT_EQ(std::vector<int>({base.left, base.top, base.right, base.bottom}), std::vector<int>({0, 0, 256, 128}))
      << "records cover whole tiles";
  EXPECT_EQ(ink.blendModeKey, "mul ");
  EXPECT_EQ(ink.opacity, 102);
  ASSERT_TRUE(ink.hasMask);
  EXPECT_EQ(ink.maskDefaultColor, 0);
  EXPECT_EQ(ink.maskFlags, 3) << "unlinked and hidden";
  EXPECT_EQ(clip.clipping, 1);
  // Bit 2 of the flags is the hidden bit. Clip was made invisible in build().
  EXPECT_EQ(clip.flags & 2, 2);
  // Divider records carry folder type 3. The closed folder B (record 6) has type 2 and the open
  // folder A (record 8) has type 1.
  EXPECT_EQ(p.layers[3].folderType, 3);
  EXPECT_EQ(p.layers[6].folderType, 2);
  EXPECT_EQ(p.layers[8].folderType, 1);
  // A folder of this program passes through, so both its blend key and its section key are "pass".
  EXPECT_EQ(p.layers[6].blendModeKey, "pass");
  EXPECT_EQ(p.layers[6].sectionBlendKey, "pass");
  EXPECT_EQ(std::vector<int>({p.layers[7].left, p.layers[7].top, p.layers[7].right, p.layers[7].bottom}),
            std::vector<int>({0, 0, 1, 1}))
      << "an empty layer is one transparent pixel";
  EXPECT_EQ(p.layers[9].left, 81 * 128 - (GRID_ORIGIN + 37)) << "the moved layer starts at its first tile";
  EXPECT_EQ(p.targetLayer, 5) << "Inner: three records, two dividers below it";
}

TEST_F(PsdExport, ImportGivesBackTheDocument) {
  build();
  // Tree, pixels and composite are captured before the save, so the import must reproduce them
  // exactly.
  std::vector<std::string> tree = psdtest::tree(D());
  std::vector<std::vector<uint8_t>> px;
  for (int s = 0; s < 10; s++) px.push_back(pixels(L(s)));
  std::vector<uint8_t> composite(D().renderData, D().renderData + size_t(W) * H * 4);
  const fs::path f = at("doc.psd");
  ASSERT_TRUE(savePsdFormat(f.wstring().c_str()));

  // Puts the document in the state an untouched start-up document has, so the import that follows
  // takes the current document's place.
  D().modifiedState = 1;
  ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
  EXPECT_EQ(psdtest::tree(D()), tree);
  // The target layer comes back as the current slot.
  EXPECT_EQ(D().CL, 4);
  for (int s = 0; s < 10; s++) EXPECT_EQ(pixels(L(s)), px[s]) << "slot " << s;
  // Re-rendering from the imported layers must give the composite byte for byte.
  D().remakeUnderlayerInstant();
  D().refresh();
  D().makeRenderData();
  EXPECT_EQ(std::vector<uint8_t>(D().renderData, D().renderData + composite.size()), composite);
}

namespace {

// The current document's PNG export laid over the colour of its "Background" record (white
// without one), as R, G, B: the picture the merged image of its PSD export shows.
std::vector<uint8_t> pngOverBackground(const fs::path& png) {
  // Works on doc[cd], the document that savePicture writes.
  const _DOCUMENT& d = doc[cd];
  EXPECT_EQ(savePicture(png.wstring()), 1);
  int w = 0, h = 0, n = 0;
  unsigned char* px = loadRastorToBuffer(png.wstring().c_str(), w, h, n);
  std::vector<uint8_t> out;
  // If the PNG cannot be read, or lacks an alpha channel, the result is empty, and any comparison
  // with a reader's picture then fails.
  if (px && n == 4) {
    uint8_t bg[3] = {255, 255, 255};
    // bgPreset 0 is white, 1 is black, and any higher value uses bgColor. A Lab document's colour
    // is first turned into RGB.
    if (d.bgPreset == 1) bg[0] = bg[1] = bg[2] = 0;
    if (d.bgPreset > 1) std::memcpy(bg, d.bgColor, 3);
    if (d.bgPreset != 0 && d.isColorModeLAB()) mlab.labToRgbOfMode(d.colorMode, bg);
    for (size_t i = 0; i < size_t(w) * h; i++)
      for (int c = 0; c < 3; c++) {
        const int a = px[i * 4 + 3];
        // Rounded alpha blend over the background. For example, channel 200 at alpha 128 over
        // white gives (25600 + 32385 + 127) / 255 = 227.
        out.push_back(uint8_t((px[i * 4 + c] * a + bg[c] * (255 - a) + 127) / 255));
      }
  }
  // free is called even when loading failed, since free of a null pointer does nothing.
  std::free(px);
  return out;
}

const char* agpsdFolderMode(const _layer& l) {
  // A missing, malformed or "pass" key means pass through. A four-byte key that
  // blendModeFromPsdKey does not know (m < 0) prints as normal.
  if (l.folderBlendKey.size() != 4 || l.folderBlendKey == "pass") return "pass through";
  const int m = blendModeFromPsdKey(l.folderBlendKey.c_str());
  return m < 0 ? "normal" : agpsdMode(m);
}

// What read.js should print for a file exported from the document.
// `merged` is the picture the merged image should hold (pngOverBackground).
std::string agpsdView(const _DOCUMENT& d, const std::vector<uint8_t>& merged) {
  std::ostringstream want;
  const int w = d.canvas.width, h = d.canvas.height;
  uint32_t hash = 0x811c9dc5u;
  for (uint8_t v : merged) hash = fnv(hash, v);
  // A Lab document is written as RGB through its Lab table.
  auto rgbOf = [&d](const uint8_t* q, uint8_t out[4]) {
    std::memcpy(out, q, 4);
    if (d.isColorModeLAB()) mlab.labToRgbOfMode(d.colorMode, out);
  };
  want << "W " << w << " " << h << " " << std::hex << hash << std::dec << "\n";
  std::function<void(int, int)> items = [&](int parent, int depth) {
    for (int p = 0; p < d.numOflayers; p++) {
      const int s = d.findId(p);
      const _layer& l = d.layers[s];
      // Mask slots get no line of their own: each one is reported on the line of the layer
      // directly below it.
      if (l.parent != parent || l.mask) continue;
      want << std::string(size_t(depth) * 2, ' ') << psdtest::narrow(l.name) << "|";
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (!l.folder) {
        // A folder prints bounds 0,0,0,0. A layer with no tiles prints 0,0,1,1, the one
        // transparent pixel that is written for it.
        x2 = y2 = 1;
        if (!l.boundsEmpty()) {
          // Bounds cover whole tiles, converted to canvas pixels by subtracting the grid offset,
          // matching the records the export writes.
          x1 = int(l.minTileX * 128 - l.xoffset), y1 = int(l.minTileY * 128 - l.yoffset);
          x2 = int((l.maxTileX + 1) * 128 - l.xoffset), y2 = int((l.maxTileY + 1) * 128 - l.yoffset);
        }
      }
      // The 0.001 guards against float error just below a whole byte: 0.4f * 255 comes out as
      // 101.99999, and without the guard it would print 101 instead of 102.
      want << x1 << "," << y1 << "," << x2 << "," << y2 << "|" << (l.folder ? agpsdFolderMode(l) : agpsdMode(l.blendMode))
           << "|" << int(l.opacity * 255 + 0.001f) << "|" << (l.visible ? 0 : 1) << "|"
           << int(l.folder ? l.folderClipping : l.clipping) << "|"
           << (l.folder ? (l.folderOpen ? "open" : "closed") : "-") << "|";
      // A mask sits in the slot directly above the layer it belongs to.
      const int above = d.findId(p + 1);
      if (above >= 0 && d.layers[above].mask) {
        const _layer& m = d.layers[above];
        uint32_t mh = 0x811c9dc5u;
        int mx1 = 0, my1 = 0, mx2 = 0, my2 = 0;
        if (!m.boundsEmpty()) {
          mx1 = int(m.minTileX * 128 - m.xoffset), my1 = int(m.minTileY * 128 - m.yoffset);
          mx2 = int((m.maxTileX + 1) * 128 - m.xoffset), my2 = int((m.maxTileY + 1) * 128 - m.yoffset);
        }
        for (int y = my1; y < my2; y++)
          for (int x = mx1; x < mx2; x++) {
            const uint8_t* q = m.pixelAt(x, y);
            // Points where the mask has no tile hash as its default value, the same way the file
            // stores them.
            mh = fnv(mh, q ? q[0] : (m.maskDefault ? 0 : 255));
          }
        want << mx1 << "," << my1 << "," << mx2 << "," << my2 << "," << (m.maskDefault ? 0 : 255) << ","
             << (m.visible ? 0 : 1) << ",";
        // An empty mask prints 0 instead of a hash over an empty area.
        if (m.boundsEmpty()) want << "0|";
        else want << std::hex << mh << std::dec << "|";
      } else {
        want << "-|";
      }
      if (l.folder) {
        want << "-\n";
        // A folder's children follow its line, one level deeper. The folder has no pixel hash.
        items(s, depth + 1);
        continue;
      }
      uint32_t ph = 0x811c9dc5u;
      for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) {
          const uint8_t* at = l.pixelAt(x, y);
          uint8_t q[4] = {};
          if (at) rgbOf(at, q);
          // A transparent pixel hashes as four zeros whatever colour it carries. Lab colours are
          // first converted to RGB, as the file holds them.
          const bool clear = !at || q[3] == 0;
          for (int c = 0; c < 4; c++) ph = fnv(ph, clear ? 0 : q[c]);
        }
      want << std::hex << ph << std::dec << "\n";
    }
  };
  // Top-level layers have parent -1.
  items(-1, 0);
  return want.str();
}

}  // namespace

TEST_F(PsdExport, AThirdPartyReaderSeesTheSameTreeAndPixels) {
  build();
  const fs::path f = at("doc.psd");
  ASSERT_TRUE(savePsdFormat(f.wstring().c_str()));
  const std::string out = psdtest::agpsdRead(f);
  // agpsdRead returns an empty string when it cannot run the reader.
  if (out.empty()) GTEST_SKIP() << "node or ag-psd is missing: run scripts/setup";
  EXPECT_EQ(out, agpsdView(D(), pngOverBackground(at("doc.png"))));
}

// Every fixture opened and saved again reads in a third-party reader with the tree and pixels
// the document has.
TEST_F(PsdExport, ExportsOfOtherProgramsFilesReadElsewhereWithTheSameTree) {
  std::vector<std::string> files;
  // Collects every .psd file from both folders. When a file name appears in both, the copy from
  // the first folder is kept.
  for (const char* folder : {TESSARO_TEST_DATA "/psd", TESSARO_FIXTURES "/psd"}) {
    if (!fs::exists(folder)) continue;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      bool seen = false;
      for (const std::string& f : files) seen = seen || fs::path(f).filename() == name;
      if (e.path().extension() == ".psd" && !seen) files.push_back(e.path().string());
    }
  }
  ASSERT_FALSE(files.empty());
  makeDoc(10, 10, 1);
  // The reader is tried once on the first file, so that a missing Node or ag-psd skips the test
  // instead of failing every file.
  if (psdtest::agpsdRead(files[0]).empty()) GTEST_SKIP() << "node or ag-psd is missing: run scripts/setup";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::wstring path(file.begin(), file.end());
    // Each file is opened into a fresh document, so nothing is left over from the previous one.
    delete[] doc;
    doc = nullptr;
    makeDoc(10, 10, 1);
    D().modifiedState = 1;
    if (!loadPsdFormat(path.c_str())) continue;  // refused files are the import's tests
    const fs::path f = at("again.psd");
    ASSERT_TRUE(savePsdFormat(f.wstring().c_str()));
    std::string seen = psdtest::agpsdRead(f), want = agpsdView(D(), pngOverBackground(at("again.png")));
    // dissolve's noise differs from one flattening to the next: only its layers can be compared
    bool dissolve = false;
    for (int p = 0; p < D().numOflayers; p++) dissolve |= D().layers[D().findId(p)].blendMode == BM_DISSOLVE;
    // Erasing up to the first newline removes only the W line, which holds the merged-image hash.
    // Every layer line is still compared.
    if (dissolve) seen.erase(0, seen.find('\n')), want.erase(0, want.find('\n'));
    EXPECT_EQ(seen, want);
  }
}

// A multiply folder and a clipped folder from another program's file go back out as they came.
TEST_F(PsdExport, FolderBlendKeysAndClippingSurviveOpenAndSave) {
  psdlib::Psd p;
  p.width = 8, p.height = 6;
  // Folder type 2 is a closed folder. Its clipping flag must survive the import and the next save.
  psdlib::Layer clippedFolder = psdtest::section("C", 2);
  clippedFolder.clipping = 1;
  // Records run bottom first: Base, then M (open, multiply) holding "in M", then C (closed,
  // clipped) holding "in C". Each folder has its divider below its contents.
  p.layers = {psdtest::solid("base", 0, 0, 8, 6),     psdtest::section("</Layer group>", 3),
              psdtest::solid("in M", 1, 1, 3, 3),      psdtest::section("M", 1, "mul "),
              psdtest::section("</Layer group>", 3), psdtest::solid("in C", 2, 2, 4, 2),
              clippedFolder};
  const fs::path in = at("in.psd"), out = at("out.psd");
  ASSERT_EQ(p.savePsd(in.wstring(), 1), 0);
  makeDoc(10, 10, 1);
  D().modifiedState = 1;
  ASSERT_TRUE(loadPsdFormat(in.wstring().c_str()));
  ASSERT_TRUE(savePsdFormat(out.wstring().c_str()));
  psdlib::Psd back;
  ASSERT_EQ(back.loadPsd(out.wstring()), 0);
  std::vector<std::string> got;
  // Divider records (type 3) are left out, leaving only the two folder records.
  for (const psdlib::Layer& r : back.layers)
    if (r.hasFolderType && r.folderType != 3)
      got.push_back(r.name + " " + r.blendModeKey + " " + r.sectionBlendKey + " " + std::to_string(r.clipping));
  // Keys are four bytes long, so "mul " followed by the separating space shows two spaces.
  EXPECT_EQ(got, std::vector<std::string>({"M mul  mul  0", "C pass pass 1"}));
  const std::string seen = psdtest::agpsdRead(out);
  if (seen.empty()) GTEST_SKIP() << "node or ag-psd is missing: run scripts/setup";
  EXPECT_EQ(seen, agpsdView(D(), pngOverBackground(at("out.png"))));
  EXPECT_NE(seen.find("M|0,0,0,0|multiply|"), std::string::npos);
  // C is reported as pass through, visible, opacity 255, clipped and closed, while its record kept
  // the clipping flag.
  EXPECT_NE(seen.find("C|0,0,0,0|pass through|255|0|1|closed"), std::string::npos);
}

TEST_F(PsdExport, AFailedWriteLeavesTheFileAndTheDocumentModified) {
  build();
  const fs::path good = at("keep.psd");
  ASSERT_TRUE(savePsdFormat(good.wstring().c_str()));
  const std::vector<unsigned char> before = tstest::readFileBytes(good);
  // The first save reset the state to 0. State 2 is set again so it can be seen to stay after the
  // failed write.
  D().modifiedState = 2;
  // The folder does not exist, so opening x.psd for writing fails.
  const fs::path bad = at("missing-folder") / "x.psd";
  EXPECT_FALSE(savePsdFormat(bad.wstring().c_str()));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Can not save"), std::string::npos);
  EXPECT_EQ(D().modifiedState, 2);
  // The earlier file is left byte for byte as it was.
  EXPECT_EQ(tstest::readFileBytes(good), before);
}

TEST_F(PsdExport, BackgroundSaveWritesTheSameFileAndMarksSavedOnlyOnSuccess) {
  build();
  const fs::path fg = at("fg.psd"), bg = at("bg.psd");
  ASSERT_TRUE(savePsdFormat(fg.wstring().c_str()));
  D().modifiedState = 2;
  // The background save path: savePsd_inBackground starts the write, and waitForFileSaving_withHDD
  // blocks until it ends.
  _savepsdthread& s = mthr.savepsd;
  // format is set to 0 for these saves and set back to 1 at the end of the test.
  s.format = 0;
  s.savePsd_inBackground(bg.wstring());
  s.waitForFileSaving_withHDD();
  EXPECT_FALSE(s.takeFailure());
  EXPECT_EQ(D().modifiedState, 0);
  // Nine steps: ten slots, less the mask, which is written inside Ink's record.
  EXPECT_EQ(s.saveProgress.load(), 9) << "one step per written layer";
  // The background path must produce the same bytes as the foreground save.
  EXPECT_EQ(tstest::readFileBytes(bg), tstest::readFileBytes(fg));

  D().modifiedState = 2;
  s.savePsd_inBackground((at("missing-folder") / "x.psd").wstring());
  s.waitForFileSaving_withHDD();
  EXPECT_TRUE(s.takeFailure());
  EXPECT_EQ(D().modifiedState, 2);
  // After a failure docSaving is -1, so no document is recorded as being saved.
  EXPECT_EQ(s.docSaving.load(), -1);
  s.format = 1;
}

TEST_F(PsdExport, BackgroundColourAndResourcesTravelWithTheFile) {
  build();
  // A black background preset adds a Background record below the twelve records of build(), which
  // makes 13.
  D().bgPreset = 1;
  D().dpi = 300;
  const fs::path f = at("bg.psd");
  ASSERT_TRUE(savePsdFormat(f.wstring().c_str()));
  psdlib::Psd p;
  ASSERT_EQ(p.loadPsd(f.wstring()), 0);
  ASSERT_EQ(p.layers.size(), 13u);
  EXPECT_EQ(p.layers[0].name, "Background");
  // Record pixel data stores alpha first, so this is an opaque black pixel.
  EXPECT_EQ(p.layers[0].imageData[0], 255);
  EXPECT_EQ(p.layers[0].imageData[1] | p.layers[0].imageData[2] | p.layers[0].imageData[3], 0);
  // The target layer moves from 5 to 6 because the Background record sits below Inner.
  EXPECT_EQ(p.targetLayer, 6) << "the Background record counts";
  D().modifiedState = 1;
  ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
  EXPECT_EQ(D().dpi, 300);
  // On import, the Background record comes back as an ordinary layer in slot 0.
  EXPECT_EQ(L(0).name, L"Background");
}

// What other programs show of an exported file (ImageMagick's first image, the merged one) is
// the program's own PNG export, over the background record's colour or white.
TEST_F(PsdExport, TheMergedImageIsThePngExportOverTheBackground) {
  if (tstest::runOut("convert -version").find("ImageMagick") == std::string::npos)
    GTEST_SKIP() << "ImageMagick is missing: run scripts/setup";
  // A small canvas keeps the raw RGB files and the per-byte comparison small.
  constexpr int w = 40, h = 30;
  // Every case paints three layers with partial alpha first.
  struct Case {
    const char* what;
    std::function<void()> more;
  } cases[] = {
      {"partial alpha", [] {}},
      {"offsets and an empty layer",
       [this] {
         L(1).xoffset += 13, L(1).yoffset -= 7;
         // After its tiles are freed the layer is empty. Its tile bounds are recomputed so the
         // export sees it as empty.
         L(2).freeAllTiles();
         L(2).calculateMinmaxtileAll();
       }},
      {"a mask",
       [this] {
         L(2).freeAllTiles();
         L(2).mask = 1;
         for (int y = 0; y < h; y++)
           for (int x = 0; x < w; x++) put(L(2), x, y, uint8_t(x * 6), uint8_t(x * 6), uint8_t(x * 6), 255);
         L(2).calculateMinmaxtileAll();
       }},
      {"hidden layers and opacity",
       [this] {
         L(1).visible = 0;
         L(2).opacity = 0.4f, L(2).blendMode = 3;
       }},
      {"black background",
       [this] {
         D().bgPreset = 1;
         std::memset(D().bgColor, 0, 3);
       }},
      {"custom background", [this] {
         D().bgPreset = 2;
         D().bgColor[0] = 30, D().bgColor[1] = 160, D().bgColor[2] = 90;
       }},
      {"opened from a file ImageMagick wrote",
       [this] {
         const fs::path im = at("im.psd");
         // ImageMagick writes three half-transparent shapes as layers, with their flattened image
         // inserted first as the merged image. The import must give three slots.
         ASSERT_EQ(std::system(("convert \\( -size 40x30 xc:none -fill 'rgba(255,0,0,0.5)' -draw 'circle 15,15 15,2' \\) "
                                "\\( -size 40x30 xc:none -fill 'rgba(0,128,255,0.6)' -draw 'rectangle 10,5 35,25' \\) "
                                "\\( -size 40x30 xc:none -fill 'rgba(20,200,20,0.3)' -draw 'circle 28,12 28,1' \\) "
                                "\\( -clone 0--1 -background none -flatten \\) -insert 0 -depth 8 -type TrueColorAlpha '" +
                                im.string() + "'").c_str()),
                   0);
         D().modifiedState = 1;
         ASSERT_TRUE(loadPsdFormat(im.wstring().c_str()));
         ASSERT_EQ(D().numOflayers, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete[] doc;
    doc = nullptr;
    // Each case starts from a new three-slot document, so changes made by one case do not reach
    // the next.
    makeDoc(w, h, 3);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (x < 30) put(L(0), x, y, 220, uint8_t(x * 8), 40, uint8_t(40 + x * 5));
        if (y > 5) put(L(1), x, y, 20, 90, uint8_t(y * 8), uint8_t(y * 8));
        if ((x + y) % 4) put(L(2), x, y, uint8_t(x * 6), 200, 10, uint8_t((x * y) % 256));
      }
    // Tile bounds are recomputed after painting, because the export writes records from them.
    for (int s = 0; s < 3; s++) L(s).calculateMinmaxtileAll();
    c.more();
    // The document is rendered before saving, because the merged image written into the file is
    // taken from this render.
    D().remakeUnderlayerInstant();
    D().refresh();
    D().makeRenderData();
    const fs::path psd = at("m.psd"), rgb = at("m.rgb");
    ASSERT_TRUE(savePsdFormat(psd.wstring().c_str()));
    const std::vector<uint8_t> want = pngOverBackground(at("m.png"));
    ASSERT_EQ(want.size(), size_t(w) * h * 3);
    fs::remove(rgb);
    // "[0]" selects the merged image. -alpha off writes only R, G, B, in the same order
    // pngOverBackground produces.
    ASSERT_EQ(std::system(("convert '" + psd.string() + "[0]' -alpha off -depth 8 'rgb:" + rgb.string() + "'").c_str()), 0);
    const std::vector<unsigned char> seen = tstest::readFileBytes(rgb);
    ASSERT_EQ(seen.size(), want.size());
    int off = 0, worst = 0;
    for (size_t i = 0; i < want.size(); i++) {
      const int d = std::abs(int(seen[i]) - int(want[i]));
      // A difference of 1 is allowed for rounding. off counts only the channels that differ by
      // more than that.
      off += d > 1, worst = std::max(worst, d);
    }
    EXPECT_EQ(off, 0) << "channels off by more than 1, worst " << worst;
  }
}

// An opacity goes out as its nearest byte and comes back as that byte, however often it is saved.
TEST_F(PsdExport, OpacityRoundTripsToTheNearestByte) {
  std::vector<float> table;
  // The table holds every exact byte fraction, every seventh permille, and 0.712. Values such as
  // 0.712 lie between two bytes: 0.712 * 255 = 181.56 rounds to 182.
  for (int b = 0; b <= 255; b++) table.push_back(b / 255.0f);
  for (int permille = 0; permille <= 1000; permille += 7) table.push_back(permille / 1000.0f);
  table.push_back(0.712f);
  constexpr int perDoc = 64;
  // The values are split over documents of at most 64 layers each. For example, the 402 values
  // need seven documents, and the last holds 18.
  for (size_t from = 0; from < table.size(); from += perDoc) {
    const int n = int(std::min<size_t>(perDoc, table.size() - from));
    delete[] doc;
    doc = nullptr;
    makeDoc(8, 8, n);
    for (int s = 0; s < n; s++) L(s).opacity = table[from + size_t(s)];
    // The second round saves what the first load produced, so the nearest byte must stay stable
    // once it has been reached.
    for (int round = 0; round < 2; round++) {
      const fs::path f = at("op.psd");
      ASSERT_TRUE(savePsdFormat(f.wstring().c_str()));
      D().modifiedState = 1;
      ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
      ASSERT_EQ(D().numOflayers, n);
      for (int p = 0; p < n; p++) {
        const float o = table[from + size_t(p)];
        // The expected opacity is the nearest byte divided by 255. For 0.712 that is 182 / 255.
        EXPECT_EQ(D().layers[D().findId(p)].opacity, std::lround(o * 255) / 255.0f) << "opacity " << o << " round " << round;
      }
    }
  }
}
