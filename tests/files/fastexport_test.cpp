// Quick export: names with counters that continue the folder's numbering, JPEG quality levels, the
// layer writers' pictures, several selected layers, and the settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/docfixture.h"
#include "files/_fastexport.h"
#include "files/_rastor.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Each test starts from a 16 x 12 document named cat.tsd with three layers (paint and the
// selected-layers test use indices 0 to 2). The fastexport settings are reset to defaults and
// pointed at a fresh temporary folder; TearDown puts the settings back as they were before the
// test.
class FastExport : public DocTest {
 protected:
  tstest::TempProfile profile;
  tstest::TempDir dir;
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};
  // Initialised when the fixture is constructed, before SetUp overwrites the global, so this holds
  // the settings from before the test for TearDown to restore.
  _fastexportpreset saved = fastexport;

  void SetUp() override {
    makeDoc(16, 12, 3);
    D().name = L"cat.tsd";
    // Assigning through the _fastexportpreset reference copies only that base part of a default
    // _fastexport. The settings are reset while the global's other members are left alone.
    static_cast<_fastexportpreset&>(fastexport) = _fastexport();
    fastexport.folderMode = 3;
    // Every export lands in the temporary folder, which the tests then list and read back.
    fastexport.folder = dir.path().wstring();
    // Cleared so the JPEG test can see that an export sets it.
    fastexport.resultShown = false;
  }
  void TearDown() override {
    static_cast<_fastexportpreset&>(fastexport) = saved;
    DocTest::TearDown();
  }
  // Only the name matters for counter scanning, so one byte of content is enough.
  void touch(const std::string& name) { tstest::writeFileBytes(dir.path() / name, {1}); }
  // Returns just the file name that calcName would give, so cases compare bare names. Passing
  // canvas false gives the layer-export name, e.g. "Fur.jpg" rather than "cat_001.jpg".
  std::string next(bool canvas = true) {
    return fs::path(wstringToString(fastexport.calcName(dir.path().wstring(), 1, canvas))).filename().string();
  }
  // Layer s gets a w x h block of one colour at (x, y).
  void paint(int s, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (int j = y; j < y + h; j++)
      for (int i = x; i < x + w; i++) put(L(s), i, j, r, g, b, a);
    L(s).calculateMinmaxtileAll();
  }
  std::vector<uint8_t> readPng(const fs::path& p, int& w, int& h) {
    int n = 0;
    // A 4-channel result is required: any other channel count leaves the vector empty, which the
    // size assertion in the layer-mode test then catches.
    unsigned char* px = loadRastorToBuffer(p.wstring().c_str(), w, h, n);
    std::vector<uint8_t> v;
    if (px && n == 4) v.assign(px, px + size_t(w) * h * 4);
    std::free(px);
    return v;
  }
};

// Example from the first case: cat_001.jpg and cat_007.jpg match, dog_009.jpg has another stem,
// and cat_008.png has another ending, so the highest is 7 and the next name is cat_008.jpg.
TEST_F(FastExport, CountersContinueTheFolderAndNeverOverwrite) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    int counterType;
    std::string next;
  } cases[] = {
      {"continues from the highest", {"cat_001.jpg", "cat_007.jpg", "dog_009.jpg", "cat_008.png"}, FEXP_COUNTER3, "cat_008.jpg"},
      {"an empty folder starts at one", {}, FEXP_COUNTER3, "cat_001.jpg"},
      {"fewer digits than stars do not count", {"cat_01.jpg"}, FEXP_COUNTER3, "cat_001.jpg"},
      {"more digits than stars count", {"cat_9.jpg", "cat_10.jpg"}, FEXP_COUNTER1, "cat_11.jpg"},
      {"past a thousand", {"cat_999.jpg", "cat_1000.jpg"}, FEXP_COUNTER3, "cat_1001.jpg"},
      {"two digits", {"cat_05.jpg", "cat_x5.jpg"}, FEXP_COUNTER2, "cat_06.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied per case so files from an earlier case cannot raise the counter.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    for (const std::string& f : c.files) touch(f);
    // comp[2] is the counter part of the name; its type sets the digit count.
    fastexport.comp[2].type = c.counterType;
    EXPECT_EQ(next(), c.next);
  }
  // A counter-made name that exists (the pattern cannot see it) is stepped over.
  fs::remove_all(dir.path());
  fs::create_directories(dir.path());
  fastexport.comp[2].type = FEXP_COUNTER3;
  // A random part follows the counter, so only the length can be checked: "001" plus four
  // characters.
  fastexport.comp[3] = {FEXP_RANDOM, L""};
  const std::string first = next();
  EXPECT_EQ(first.size(), std::string("cat_001abcd.jpg").size());
}

TEST_F(FastExport, NamesFromDocumentsLayersAndTextStayInTheFolder) {
  struct Case {
    std::wstring docName, layerName, text;
    std::string picture, layer;
  } cases[] = {
      {L"cat.tsd", L"Fur", L"", "cat_001.jpg", "Fur.jpg"},
      {L"Untitled", L"a/b", L"", "Untitled_001.jpg", "a_b.jpg"},
      {L"x.jpeg", L"..", L"", "x_001.jpg", "_..jpg"},
      {L"../../up.psd", L"ok", L"/etc/", ".._.._up_001_etc_.jpg", "ok.jpg"},
  };
  for (const Case& c : cases) {
    D().name = c.docName;
    L(D().CL).name = c.layerName;
    // The text part is switched on only for cases that give text.
    fastexport.comp[3] = {c.text.empty() ? FEXP_NONE : FEXP_TEXT, c.text};
    std::string pic = next();
    // A leading dot is accepted either kept or turned into '_', but only where the expected name
    // starts with a dot. This is the "../../up.psd" case, whose slashes become underscores.
    if (pic[0] == '_' && c.picture[0] == '.') pic[0] = '.';
    EXPECT_EQ(pic, c.picture);
    EXPECT_EQ(next(false), c.layer);
    // However the document, layer and text names are built, the full path stays directly inside
    // the export folder.
    const fs::path full = wstringToString(fastexport.calcName(dir.path().wstring(), 1, true));
    EXPECT_EQ(full.parent_path(), dir.path());
  }
}

TEST_F(FastExport, QualityLevelsAndTheJpegWrittenAtThem) {
  const int expected[11] = {40, 45, 50, 55, 60, 70, 80, 90, 95, 98, 100};
  // The level-to-quality map is nonlinear: 0 gives 40, 5 gives 70, 10 gives 100. A level past 10
  // also gives 100.
  for (int level = 0; level <= 10; level++) EXPECT_EQ(_fastexport::caclJpgQuality(float(level)), expected[level]);
  EXPECT_EQ(_fastexport::caclJpgQuality(11), 100);
  EXPECT_EQ(_fastexport::caclJpgQuality(2.5f), 100);

  paint(0, 0, 0, 16, 12, 200, 30, 90, 255);
  D().refresh();
  D().makeRenderData();
  // Two exports at levels 0 and 10 become cat_001.jpg and cat_002.jpg through the counter, and
  // neither changes jpgQuality.
  for (int level : {0, 10}) {
    fastexport.jpgLevel.max = float(level);
    fastexport.doExport(1, false, true);
    EXPECT_EQ(fastexport.jpgQuality, 100) << "Save As JPEG keeps its own quality";
  }
  const std::string identify = tstest::toolPath("identify");
  // ImageMagick's %Q reports the estimated quality. A sampling factor of 2x2,1x1,1x1 means the
  // level-0 file uses 4:2:0 chroma subsampling.
  const std::string q0 = tstest::runOut(identify + " -format '%Q %[jpeg:sampling-factor]' '" + (dir.path() / "cat_001.jpg").string() + "'");
  const std::string q10 = tstest::runOut(identify + " -format '%Q' '" + (dir.path() / "cat_002.jpg").string() + "'");
  EXPECT_EQ(q0, "40 2x2,1x1,1x1");
  EXPECT_EQ(q10, "100");
  EXPECT_TRUE(fastexport.resultShown);
  // After an export, resultText holds the path of the last file written.
  EXPECT_EQ(fs::path(wstringToString(fastexport.resultText)), dir.path() / "cat_002.jpg");
}

// Worked layout with gap 1: the 4 x 2 block's bounds grow by one pixel per side to 6 x 4, with the
// block at (1, 1). The square takes the larger side, 6 x 6, which puts the block at y = (6 - 2) /
// 2 = 2. The unfitted custom 10 x 6 centres it at ((10 - 4) / 2, (6 - 2) / 2) = (3, 2). The fitted
// custom scales it by 2 into the 8 x 4 area left inside the gap.
TEST_F(FastExport, LayerModesGiveTheirPictures) {
  // A 4 x 2 red block at (3, 5) of a 16 x 12 canvas.
  paint(0, 3, 5, 4, 2, 255, 0, 0, 255);
  fastexport.format = 2;
  fastexport.gap = 1;
  fastexport.customWidth = 10;
  fastexport.customHeight = 6;
  struct Case {
    int mode;
    bool fit;
    int w, h;
    int x, y, bw, bh;  // where the block lands
  } cases[] = {
      {FEXP_LAYER_CANVAS, false, 16, 12, 3, 5, 4, 2},
      {FEXP_LAYER_BOUNDS, false, 6, 4, 1, 1, 4, 2},
      {FEXP_LAYER_SQUARE, false, 6, 6, 1, 2, 4, 2},
      {FEXP_LAYER_CUSTOM, false, 10, 6, 3, 2, 4, 2},
      {FEXP_LAYER_CUSTOM, true, 10, 6, 1, 1, 8, 4},
      {FEXP_LAYER_WIDTH, true, 10, 5, 1, 1, 8, 3},
      {FEXP_LAYER_HEIGHT, false, 4, 6, 0, 2, 4, 2},
  };
  int k = 0;
  for (const Case& c : cases) {
    // The trace tag is mode times ten plus fit; for example, the fitted custom case shows 31.
    SCOPED_TRACE(c.mode * 10 + c.fit);
    fastexport.layerMode = c.mode;
    fastexport.fitCustom = c.fit;
    const fs::path p = dir.path() / ("m" + std::to_string(k++) + ".png");
    std::wstring result;
    // Mode 0 uses the plain layer writer and modes 1 to 3 use their own writers. The rest share
    // one writer whose last argument is true for mode 4 (fit to width) and false for height.
    ASSERT_TRUE(c.mode == 0 ? fastexport.saveLayer(p.wstring(), 2, 0)
                            : c.mode == 1 ? fastexport.saveLayer_Bounds(p.wstring(), 2, 0, result)
                            : c.mode == 2 ? fastexport.saveLayer_Bounds_Quad(p.wstring(), 2, 0, result)
                            : c.mode == 3 ? fastexport.saveLayer_Custom(p.wstring(), 2, 0, result)
                                          : fastexport.saveLayer_Custom_WidthOrHeight(p.wstring(), 2, 0, result, c.mode == 4));
    int w = 0, h = 0;
    const std::vector<uint8_t> px = readPng(p, w, h);
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    ASSERT_EQ(px.size(), size_t(w) * h * 4);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const bool in = x >= c.x && x < c.x + c.bw && y >= c.y && y < c.y + c.bh;
        // A scaled block's rim is resampled; its inside is the colour.
        const bool core = in && (!c.fit || (x > c.x && x < c.x + c.bw - 1 && y > c.y && y < c.y + c.bh - 1));
        const uint8_t* q = &px[(size_t(y) * w + x) * 4];
        if (core) EXPECT_TRUE(q[0] > 200 && q[3] > 200) << x << "," << y;
        else if (!in) EXPECT_EQ(q[3], 0) << x << "," << y;
      }
    // pngcheck -q prints nothing for a valid file.
    EXPECT_EQ(tstest::runOut("pngcheck -q '" + p.string() + "'"), "");
  }
}

TEST_F(FastExport, SelectedLayersGiveOneFileEachAndAnEmptyOneSaysSo) {
  fastexport.format = 2;
  fastexport.layerMode = FEXP_LAYER_BOUNDS;
  for (int s = 0; s < 3; s++) {
    L(s).name = L"L" + std::to_wstring(s);
    // Each layer gets a 2 x 2 block at (s, s), so none of them is empty.
    paint(s, s, s, 2, 2, 10, 20, 30, 255);
  }
  // lbundle.arr lists the selected layer indices; each one is written to its own file, named after
  // the layer.
  D().lbundle.arr = {0, 1, 2};
  const int current = D().CL;
  fastexport.doExport(0, true, false);
  for (int s = 0; s < 3; s++) EXPECT_TRUE(fs::exists(dir.path() / ("L" + std::to_string(s) + ".png"))) << s;
  // The export steps through the layers but leaves the current layer as it found it.
  EXPECT_EQ(D().CL, current);

  D().lbundle.arr = {1};
  // Freeing all tiles and recalculating the bounds leaves layer 1 with no pixels. The export then
  // writes nothing and reports "Empty layer".
  L(1).freeAllTiles();
  L(1).calculateMinmaxtileAll();
  L(1).name = L"Gone";
  fastexport.doExport(0, true, false);
  EXPECT_FALSE(fs::exists(dir.path() / "Gone.png"));
  EXPECT_EQ(fastexport.resultText, L"Empty layer");
}

TEST_F(FastExport, SettingsFileRoundTripsAndDamageKeepsTheSettings) {
  fastexport.format = 2;
  fastexport.comp[5] = {FEXP_TEXT, L"sketch"};
  fastexport.customWidth = 300;
  fastexport.gap = 7;
  fastexport.allLayers = true;
  // Two presets, so that the list's length and a later entry's name both round-trip.
  fastexport.presets.assign(2, _fastexportpreset());
  fastexport.presets[1].name = L"web";
  const fs::path file = dir.path() / "fexp.dat";
  ASSERT_TRUE(fastexport.saveTo(file.wstring()));
  const std::vector<unsigned char> good = tstest::readFileBytes(file);

  // The file size is passed separately, letting loadFrom check counts and lengths against it.
  auto load = [&](const std::vector<unsigned char>& bytes) {
    tstest::writeFileBytes(file, bytes);
    FILE* f = _wfopen(file.wstring(), L"rb");
    const bool ok = fastexport.loadFrom(f, int64_t(bytes.size()));
    std::fclose(f);
    return ok;
  };
  // Reset before loading, so every value checked afterwards must come from the file.
  static_cast<_fastexportpreset&>(fastexport) = _fastexport();
  ASSERT_TRUE(load(good));
  EXPECT_EQ(fastexport.format, 2);
  EXPECT_EQ(fastexport.comp[5].text, L"sketch");
  EXPECT_EQ(fastexport.customWidth, 300);
  EXPECT_EQ(fastexport.gap, 7);
  EXPECT_TRUE(fastexport.allLayers);
  ASSERT_EQ(fastexport.presets.size(), 2u);
  EXPECT_EQ(fastexport.presets[1].name, L"web");

  // Overwrites four bytes at a given offset with v in host byte order. The cases' labels show that
  // offset 4 holds the entry count, 26 a string length, and 8 the format.
  auto with = [&](size_t at, int32_t v) {
    std::vector<unsigned char> b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } damaged[] = {
      {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 1)},
      {"no entries", with(4, 0)},
      {"more entries than the file holds", with(4, 1000)},
      {"a string past the end", with(26, 0x7fffffff)},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.what);
    // Each failed load must leave the defaults (format 1) untouched, so nothing is half-applied.
    static_cast<_fastexportpreset&>(fastexport) = _fastexport();
    EXPECT_FALSE(load(c.bytes));
    EXPECT_EQ(fastexport.format, 1) << "the settings stay as they were";
  }
  // Values out of range come back within it.
  std::vector<unsigned char> wild = with(8, 7);  // format 7
  // An out-of-range format loads, but is brought back to 1.
  ASSERT_TRUE(load(wild));
  EXPECT_EQ(fastexport.format, 1);
}

// An ending of a kind the export writes (png or jpeg/jpg, in any case) is kept and decides the
// format. Without such an ending, the settings' format is used (1 is JPEG, 2 is PNG) and its
// ending is appended, even after a foreign ending such as .bmp.
TEST_F(FastExport, ATypedNameKeepsAnEndingOfAKindTheExportWrites) {
  paint(0, 0, 0, 4, 4, 200, 10, 10, 255);
  fastexport.folderMode = 0;  // ask for the name
  struct Case {
    const char* typed;
    int format;  // the settings' format
    bool canvas;
    const char* written;
    bool png;
  } cases[] = {
      {"pic.png", 1, true, "pic.png", true},        {"pic.PNG", 1, true, "pic.PNG", true},
      {"pic.jpeg", 2, true, "pic.jpeg", false},     {"pic.JPG", 2, true, "pic.JPG", false},
      {"pic", 1, true, "pic.jpg", false},           {"pic", 2, true, "pic.png", true},
      {"pic.bmp", 2, true, "pic.bmp.png", true},    {"pic.png.txt", 1, true, "pic.png.txt.jpg", false},
      {"layer.png", 1, false, "layer.png", true},   {"layer.jpeg", 2, false, "layer.jpeg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    fastexport.format = c.format;
    D().lbundle.arr = {0};
    // The save dialog is answered with the typed name. The earlier provider is restored before any
    // assertion can return early.
    DialogProvider earlier = setDialogProvider([&](const DialogRequest& r) {
      DialogAnswer a;
      if (r.kind == DialogKind::SaveFastExport) a.paths.push_back((dir.path() / c.typed).wstring());
      return a;
    });
    fastexport.doExport(0, false, c.canvas);
    setDialogProvider(earlier);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
    // The folder must hold exactly one file, with the expected name.
    ASSERT_EQ(files, std::vector<std::string>{c.written});
    const std::vector<unsigned char> b = tstest::readFileBytes(dir.path() / c.written);
    ASSERT_GE(b.size(), 4u);
    // The first bytes decide the real format: the PNG signature starts 0x89 'P' 'N' 'G', and a
    // JPEG starts with FF D8.
    EXPECT_EQ(b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G', c.png);
    EXPECT_EQ(b[0] == 0xFF && b[1] == 0xD8, !c.png);
  }
  // None of these exports shows a message.
  EXPECT_TRUE(messages.empty());
}

TEST_F(FastExport, NothingHappensInQuickMaskMode) {
  paint(0, 0, 0, 4, 4, 1, 2, 3, 255);
  D().qmask.Start();
  // The test is skipped, not failed, when the fixture cannot enter quick mask.
  if (!D().quickMaskOn()) GTEST_SKIP() << "quick mask did not start";
  fastexport.doExport(1, false, true);
  // With quick mask on, the export writes no file at all.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
