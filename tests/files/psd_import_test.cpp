// PSD import: every fixture is imported (layer tree and composite checked) or refused with its
// message; files that ask for more than a document holds are refused before anything changes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/docfixture.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/_savefile.h"
#include "files/psdlib/psd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "psd_support.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;
using psdtest::fixture;
using psdtest::section;
using psdtest::solid;

namespace {

// Tests the PSD import. Each test starts from a 10×10 one-layer document in state 1, loads a file
// with loadPsdFormat, and then examines D(): the layer tree through psdtest::tree, the current
// slot, pixels and tiles, and the user messages collected in messages. Fixture files are compared
// with the composite stored in them, which composite() renders for comparison. Other files are
// written on the spot with psdlib, and some are damaged byte by byte first. Refused or oversized
// files must leave the earlier document untouched. A document marked modified (state 2) is kept,
// and a successful import opens beside it.
class PsdImport : public DocTest {
 protected:
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};
  tstest::TempDir dir;

  // Runs before each test, so every test begins with one replaceable document.
  void SetUp() override {
    makeDoc(10, 10, 1);
    D().modifiedState = 1;  // the untouched start-up document: an import replaces it
  }
  // The composite of the imported layers over the document's white background.
  const uint8_t* composite() {
    // Builds the underlayer, refreshes and renders, so renderData matches the layers as imported.
    D().remakeUnderlayerInstant();
    D().refresh();
    D().makeRenderData();
    return D().renderData;
  }
};

// One fixture with its expected tree lines. Each line gives the name, then <parent>, [open] or
// [closed], mode=, op=, clip, or a mask line, as psdtest::tree prints them. The case also gives
// the current slot and the largest mean squared error allowed.
struct TreeCase {
  const char* file;
  int current;  // slot made current from the file's target layer
  std::vector<std::string> tree;
  double maxMse;  // against the composite stored in the file
  const char* why;  // why the composite differs by design, when it does
  bool folderNote = false;  // folders this program draws otherwise: told once on opening
};

const std::vector<TreeCase>& cases() {
  // Built once on first use and shared by every call.
  static const std::vector<TreeCase> c = {
      {"psdtools-lab-8bit.psd", 1, {"Background", "Rectangle 1", "Rectangle 2"}, 0.01, ""},
      {"agpsd-layer-mask.psd", 0, {"Layer 1", "mask [black]"}, 0.01, ""},
      {"agpsd-rle-128-bytes.psd", 0,
       {"Background", "shot-generator", "reference", "fill", "tone", "pencil", "ink", "notes"}, 0.01, ""},
      {"psdtools-mask-disabled.psd", 1, {"Background", "Background copy", "mask [black] hidden", "Shape 1"}, 0.01, ""},
      {"agpsd-27-blend-modes.psd", 28,
       {"Background", "base", "normal", "dissolve mode=1", "darken mode=2", "multiply mode=3",
        "color burn mode=4", "linear burn mode=5", "darker color mode=6", "lighten mode=7", "screen mode=8",
        "color dodge mode=9", "linear dodge mode=10", "lighter color mode=11", "overlay mode=12",
        "soft light mode=13", "hard light mode=14", "vivid light mode=15", "linear light mode=16",
        "pin light mode=17", "hard mix mode=18", "difference mode=19", "exclusion mode=20", "subtract mode=21",
        "divide mode=22", "hue mode=23", "saturation mode=24", "color mode=25", "luminosity mode=26"},
       0.06, "every square carries a layer effect (lfx2 colour overlay) that the stored composite shows; "
             "effects are not imported"},
      {"psdtools-pass-through.psd", 1,
       {"Ellipse 1 <Group 1> op=128", "Group 1 [open]", "Ellipse 2 <Group 2> op=128", "Group 2 [open]",
        "Ellipse 3 <Group 3> op=128", "Group 3 [open]"},
       0.01, ""},
      {"agpsd-nested-10-folders.psd", 0,
       {"Layer1 (#ff)", "Layer10 (#00) <Folder10>", "Folder10 [open] <Folder9>", "Folder9 [open] <Folder8>",
        "Folder8 [open] <Folder7>", "Folder7 [open] <Folder6>", "Folder6 [open] <Folder5>",
        "Folder5 [open] <Folder4>", "Folder4 [open] <Folder3>", "Folder3 [open] <Folder2>",
        "Folder2 [open] <Folder1>", "Folder1 [open]"},
       0.01, "", true},
      {"psdtools-rgb-8bit-raw.psd", 1, {"Layer 1", "Gradient Fill 1", "mask [white]"}, 0.01, ""},
      {"psdtools-mask-on-group.psd", 2, {"Background", "Rounded Rectangle 1 <Group 1>", "Group 1 [open]", "mask [white]"},
       0.01, ""},
      {"agpsd-layer-larger-than-canvas.psd", 0, {"bg"}, 0.01, ""},
      {"psdtools-mask-default-colour.psd", 4,
       {"ellipse1 op=128", "mask [white]", "ellipse2 op=128", "mask [black]", "ellipse3 op=128"}, 0.11,
       "the file's stored composite is blank white, and ellipse2 is a solid-colour fill layer without pixels "
       "(fill layers are imported as what their pixels hold)"},
      {"psdtools-layer-name-emoji.psd", 0, {"\xF0\x9F\x91\xBD mode=10 op=128"}, 0.01, ""},
      {"psdtools-clipping-mask-groups.psd", 0,
       {"Background", "Shape 3 <Group 1>", "Shape 4 <Group 1>", "Group 1 [closed] <Group 2>", "Shape 1 <Group 2>",
        "Shape 2 <Group 2> clip", "Group 2 [open]"},
       0.01, ""},
      {"psdtools-blend-and-clipping.psd", 12,
       {"Background", "Rectangle 1", "Rectangle 2 clip", "clipping clip", "Rectangle 1 copy",
        "Rectangle 2 copy clip", "interior clipping clip", "Rectangle 1 copy 2", "Rectangle 2 copy 2 clip",
        "none clip", "Rectangle 1 copy 3", "Rectangle 2 copy 3 clip", "interior clip"},
       0.01, ""},
      {"psdtools-no-layer-section.psd", 0, {"Background"}, 0.01, ""},
      {"psdtools-group-clipping.psd", 0,
       {"bg", "base", "red <clipping>", "blue <clipping> clip", "clipping [open]"}, 0.08,
       "a folder clipped to the layer below: folders never clip here, so the folder draws unclipped", true},
  };
  return c;
}

}  // namespace

TEST_F(PsdImport, FixturesGiveTheirLayerTreeAndComposite) {
  for (const TreeCase& c : cases()) {
    SCOPED_TRACE(c.file);
    // A fresh document per fixture. Each import then replaces it instead of adding a document.
    delete[] doc;
    doc = nullptr;
    makeDoc(10, 10, 1);
    D().modifiedState = 1;
    messages.clear();
    ASSERT_TRUE(loadPsdFormat(fixture(c.file).c_str()));
    // The folder note must appear exactly once for the fixtures whose folders are drawn
    // differently, and never for the others.
    EXPECT_EQ(messages, c.folderNote ? std::vector<std::string>{"Some folder blend modes are shown as pass-through"}
                                     : std::vector<std::string>{});
    EXPECT_EQ(psdtest::tree(D()), c.tree);
    EXPECT_EQ(D().CL, c.current);
    psdlib::Psd stored;
    // Only the merged image stored in the file is read, as the reference composite.
    ASSERT_TRUE(stored.loadPsdOnlyImagedata(fixture(c.file)));
    ASSERT_EQ(D().canvas.width, stored.width);
    ASSERT_EQ(D().canvas.height, stored.height);
    // Mean squared error over width × height pixels of the two RGBA buffers.
    const double e = psdtest::mse(composite(), stored.imageData.data(), size_t(stored.width) * stored.height);
    EXPECT_LE(e, c.maxMse) << c.why;
  }
}

// 220 records, 56 of them dividers: every mode in a folder of its own. In the left block a duck in
// each mode lies over an opaque rectangle, where isolated and pass-through folders agree: it must
// match. Elsewhere rectangles blend over the transparent inside of isolated folders (section key
// "norm"), which this program draws passing through.
TEST_F(PsdImport, EveryPhotoshopModeOverARectangleMatchesTheStoredComposite) {
  ASSERT_TRUE(loadPsdFormat(fixture("psdtools-rgb-blend-modes.psd").c_str()));
  std::vector<std::string> t = psdtest::tree(D());
  // 220 records less 56 dividers leaves 164 slots.
  ASSERT_EQ(t.size(), 164u);
  const char* outer = "Duck in foreground, rainbow in background";
  EXPECT_EQ(t[0], std::string("Rectangle 1 <Normal>")) << "the file starts with dividers; their slots are given up";
  EXPECT_EQ(t[3], std::string("Rectangle 1 <Multiply>"));
  EXPECT_EQ(t[4], std::string("rubber_duck_PNG1 <Multiply> mode=3"));
  EXPECT_EQ(t[5], std::string("Multiply [closed] <") + outer + ">");
  psdlib::Psd stored;
  ASSERT_TRUE(stored.loadPsdOnlyImagedata(fixture("psdtools-rgb-blend-modes.psd")));
  const uint8_t* ours = composite();
  // left block: x < 257, every row
  std::vector<uint8_t> a, b;
  for (int y = 0; y < stored.height; y++) {
    // Both buffers are RGBA rows of stored.width pixels. Only the first 257 pixels of each row are
    // copied.
    const size_t row = size_t(y) * stored.width * 4;
    a.insert(a.end(), ours + row, ours + row + 257 * 4);
    b.insert(b.end(), stored.imageData.data() + row, stored.imageData.data() + row + 257 * 4);
  }
  EXPECT_LE(psdtest::mse(a.data(), b.data(), a.size() / 4), 0.01);
  // The whole picture is allowed a larger error, because outside the left block the isolated
  // folders are drawn passing through.
  EXPECT_LE(psdtest::mse(ours, stored.imageData.data(), size_t(stored.width) * stored.height), 0.06)
      << "isolated folders (their section key \"norm\") are drawn passing through";
}

TEST_F(PsdImport, RefusedFilesGiveTheirMessageAndLeaveTheDocument) {
  // a layer whose channels are ZIP-compressed (2 and 3), or coded in no known way
  auto compressed = [&](int c) {
    psdlib::Psd p;
    p.width = p.height = 4;
    p.layers.push_back(solid("z", 0, 0, 4, 4));
    const fs::path f = dir.path() / ("c" + std::to_string(c) + ".psd");
    // Written raw, so the first channel's compression field can be patched in place.
    EXPECT_EQ(p.savePsd(f.wstring(), 0), 0);
    std::vector<unsigned char> b = tstest::readFileBytes(f);
    const size_t at = psdtest::firstChannelData(b);
    // The two bytes at at are the channel's big-endian compression code. According to the messages
    // below, 2 and 3 are the ZIP codes, and 7 is a code that is not known.
    b[at] = 0, b[at + 1] = uint8_t(c);
    tstest::writeFileBytes(f, b);
    return f.wstring();
  };
  struct {
    std::wstring file;
    const char* message;
  } refused[] = {
      {fixture("psdtools-rgb-16bit.psd"), "Can not open psdtools-rgb-16bit.psd. It has more than 8 bits per channel; only 8-bit pictures can be opened."},
      {fixture("psdtools-1layer-v2.psb"), "Can not open psdtools-1layer-v2.psb. Large document format (PSB) files are not supported yet."},
      {compressed(2), "Can not open c2.psd. Its layers are ZIP-compressed, which is not supported."},
      {compressed(3), "Can not open c3.psd. Its layers are ZIP-compressed, which is not supported."},
      {compressed(7), "Can not open c7.psd. It uses a compression that is not supported."},
  };
  // A modified state and a distinctive layer name make any change by a refused import visible.
  D().modifiedState = 2;
  D().layers[0].name = L"mine";
  for (auto& r : refused) {
    messages.clear();
    EXPECT_FALSE(loadPsdFormat(r.file.c_str())) << r.message;
    ASSERT_EQ(messages.size(), 1u) << r.file;
    EXPECT_EQ(messages[0], r.message);
    // A refused file must not open another document.
    EXPECT_EQ(cd, 1);
    EXPECT_EQ(D().layers[0].name, L"mine");
    EXPECT_EQ(D().canvas.width, 10);
  }
}


// Channel data that ends before its plane: what is there opens, and the user is told.
TEST_F(PsdImport, DamagedChannelDataOpensWhatIsIntactAndSaysSo) {
  struct {
    const char* what;
    int compression;
    std::function<void(std::vector<unsigned char>&, size_t)> damage;  // at: the first channel's data
    bool damaged;
  } cases[] = {
      {"intact", 1, [](auto&, size_t) {}, false},
      {"row counts past the data", 1, [](auto& b, size_t at) { b[at + 2] = 0xFF, b[at + 3] = 0xFF; }, true},
      {"raw channel cut short", 0,
       [](auto& b, size_t) {
         b[44 + 18 + 6 * 3 + 5] -= 10;  // the last channel's length field: ten bytes fewer
       },
       true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    psdlib::Psd p;
    p.width = p.height = 8;
    p.layers.push_back(solid("kept", 0, 0, 8, 8));
    const fs::path f = dir.path() / "damaged.psd";
    ASSERT_EQ(p.savePsd(f.wstring(), c.compression), 0);
    std::vector<unsigned char> b = tstest::readFileBytes(f);
    c.damage(b, psdtest::firstChannelData(b));
    tstest::writeFileBytes(f, b);
    messages.clear();
    D().modifiedState = 1;
    // Damage must not refuse the file: the layer opens, with the damage message when there is one.
    ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
    EXPECT_EQ(messages, c.damaged ? std::vector<std::string>{"The file is damaged: some layers may be incomplete"}
                                  : std::vector<std::string>{});
    EXPECT_EQ(psdtest::tree(D()), std::vector<std::string>({"kept"}));
    // The first row of the layer is intact in every case, so its last pixel must be present.
    EXPECT_NE(L(0).pixelAt(7, 0), nullptr) << "the intact start of the layer is there";
  }
}

TEST_F(PsdImport, MoreLayersThanSlotsAreRefusedBeforeTheDocumentChanges) {
  D().modifiedState = 2;
  D().layers[0].name = L"mine";
  struct {
    int records;
    bool masked;  // every record has a user mask: two slots each
    bool fits;    // the last of the 300 slots belongs to the quick mask
  } cases[] = {{299, false, true}, {300, false, false}, {149, true, true}, {150, true, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.records);
    psdlib::Psd p;
    p.width = p.height = 4;
    for (int i = 0; i < c.records; i++) {
      p.layers.push_back(solid("l" + std::to_string(i), 0, 0, 1, 1));
      p.layers.back().hasMask = c.masked;
    }
    const fs::path f = dir.path() / "many.psd";
    ASSERT_EQ(p.savePsd(f.wstring(), 1), 0);
    messages.clear();
    // A modified document is kept, so a fitting import opens another document beside it.
    const int before = cd;
    EXPECT_EQ(loadPsdFormat(f.wstring().c_str()), c.fits);
    if (c.fits) {
      EXPECT_EQ(doc[cd].numOflayers, c.records * (c.masked ? 2 : 1));
      // The new document is deleted and cd pointed back, so the next case starts from the document
      // named "mine" again.
      doc[cd].deleteDoc();
      cd = before;
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find("more layers"), std::string::npos);
      EXPECT_EQ(cd, before);
      EXPECT_EQ(D().layers[0].name, L"mine");
    }
  }
}

TEST_F(PsdImport, RecordsLandOnTheirCanvasPlaceAndPixelsOffTheGridAreDropped) {
  psdlib::Psd p;
  p.width = 300, p.height = 400;
  p.layers.push_back(solid("neg", -50, 300, 130, 3));
  // starts at the corner of the last tile column (511); the grid ends 128 pixels later
  p.layers.push_back(solid("far", 55200, 10, 200, 2));
  p.layers.push_back(solid("clear", 5, 5, 2, 2, 0));
  const fs::path f = dir.path() / "place.psd";
  ASSERT_EQ(p.savePsd(f.wstring(), 1), 0);
  ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
  _layer& neg = L(0);
  // Each offset puts the record's first pixel on a tile corner: -50 + GRID_ORIGIN + 50 is where
  // tile 80 starts, and 300 + GRID_ORIGIN - 44 is where tile 82 starts.
  EXPECT_EQ(neg.xoffset, GRID_ORIGIN + 50);
  EXPECT_EQ(neg.yoffset, GRID_ORIGIN - 44);
  EXPECT_EQ(neg.minTileX, 80);
  EXPECT_EQ(neg.minTileY, 82);
  const uint8_t* px = neg.pixelAt(-50, 300);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(std::vector<int>({px[0], px[1], px[2], px[3]}), std::vector<int>({10, 20, 0, 255}));
  _layer& far = L(1);
  // 55200 + GRID_ORIGIN - 32 is the start of tile 511. The grid therefore ends after canvas x
  // 55327, and the rest of the 200-pixel row is dropped.
  EXPECT_EQ(far.xoffset, GRID_ORIGIN - 32);
  EXPECT_NE(far.pixelAt(55200, 10), nullptr);
  EXPECT_NE(far.pixelAt(55327, 10), nullptr);
  EXPECT_EQ(far.pixelAt(55328, 10), nullptr);
  EXPECT_LT(far.maxTileX, TILES_PER_SIDE);
  EXPECT_TRUE(L(2).boundsEmpty()) << "transparent pixels allocate no tile";
}

// A writer of the fewest blocks: one layer, no additional-information blocks at all.
TEST_F(PsdImport, AMinimalFileWithoutAdditionalBlocksOpens) {
  psdlib::Psd p;
  p.width = 20, p.height = 10;
  p.layers.push_back(solid("Layer1", 2, 3, 16, 5));
  // Every byte of the merged image is 255.
  p.imageData.assign(size_t(20) * 10 * 4, 255);
  const fs::path f = dir.path() / "minimal.psd";
  ASSERT_EQ(p.savePsd(f.wstring(), 1), 0);
  const std::vector<unsigned char> bytes = tstest::readFileBytes(f);
  const std::string text(bytes.begin(), bytes.end());
  // None of the additional-information blocks for Unicode names, sections or layer ids appear
  // anywhere in the file.
  for (const char* key : {"luni", "lsct", "lyid"}) EXPECT_EQ(text.find(key), std::string::npos) << key;
  ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(psdtest::tree(D()), std::vector<std::string>({"Layer1"}));
  const uint8_t* px = L(0).pixelAt(17, 7);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(std::vector<int>({px[0], px[1], px[2], px[3]}), std::vector<int>({10, 20, 79, 255}));
  // x = 1 is left of the record, which starts at x = 2, so no pixel exists there.
  EXPECT_EQ(L(0).pixelAt(1, 3), nullptr);
}

// Layers may be named like a divider. Only in a file without any section block (older writers)
// does the name close a folder.
TEST_F(PsdImport, DividerNamesCloseFoldersOnlyInFilesWithoutSectionBlocks) {
  struct Case {
    const char* what;
    std::vector<psdlib::Layer> records;  // bottom first
    std::vector<std::string> tree;
    int x, y;  // a pixel of the bottom layer
  };
  psdlib::Layer zero = solid("copy of </Layer group> art", 0, 0, 2, 2);
  // The record has a section block whose value is 0, which marks an ordinary layer despite its
  // divider-like name.
  zero.hasSectionBlock = true;  // section value 0: an ordinary layer
  const Case cases[] = {
      {"blocks",
       {section("</Layer group>", 3), solid("</Layer set>", 3, 4, 2, 2), zero, section("F", 1)},
       {"</Layer set> <F>", "copy of </Layer group> art <F>", "F [open]"}, 4, 5},
      {"no blocks", {solid("p", 0, 0, 1, 1), solid("x </Layer set>", 0, 0, 1, 1)}, {"p"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    psdlib::Psd p;
    p.width = p.height = 8;
    p.layers = c.records;
    const fs::path f = dir.path() / "dividers.psd";
    ASSERT_EQ(p.savePsd(f.wstring(), 1), 0);
    D().modifiedState = 1;
    ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
    EXPECT_EQ(psdtest::tree(D()), c.tree);
    // The bottom layer of the "blocks" case starts at (3, 4), so (4, 5) lies inside it.
    EXPECT_NE(L(0).pixelAt(c.x, c.y), nullptr) << "the bottom layer keeps its pixels in place";
  }
}

// Folders here always pass through and never clip; a file that means otherwise keeps its folder
// settings for the next save and the user hears of it once.
TEST_F(PsdImport, FolderSettingsDrawnOtherwiseAreKeptAndToldOnce) {
  auto clipped = [](psdlib::Layer l) {
    l.clipping = 1;
    return l;
  };
  const psdlib::Layer div = section("</Layer group>", 3);
  struct {
    const char* what;
    std::vector<psdlib::Layer> records;
    bool told;
  } cases[] = {
      {"multiply folders", {div, solid("a", 0, 0, 1, 1), section("M", 1, "mul "), div, section("N", 2, "scrn")}, true},
      {"clipped folder", {solid("base", 0, 0, 1, 1), div, solid("a", 0, 0, 1, 1), clipped(section("C", 1))}, true},
      {"a folder as clipping base", {div, solid("a", 0, 0, 1, 1), section("F", 1), clipped(solid("c", 0, 0, 1, 1))},
       true},
      {"clipping inside a pass-through folder",
       {div, solid("b", 0, 0, 1, 1), clipped(solid("c", 0, 0, 1, 1)), section("F", 1)}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    psdlib::Psd p;
    p.width = p.height = 4;
    p.layers = c.records;
    const fs::path f = dir.path() / "folders.psd";
    ASSERT_EQ(p.savePsd(f.wstring(), 1), 0);
    messages.clear();
    D().modifiedState = 1;
    ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
    EXPECT_EQ(messages, c.told ? std::vector<std::string>{"Some folder blend modes are shown as pass-through"}
                               : std::vector<std::string>{});
    for (int s = 0; s < D().numOflayers; s++) {
      const _layer& l = L(s);
      if (!l.folder) continue;
      // Inside this program a folder always draws as normal and unclipped. The file's own settings
      // are held only in folderBlendKey and folderClipping, to be written at the next save.
      EXPECT_EQ(l.blendMode, 0);
      EXPECT_EQ(l.clipping, 0);
      const std::string name = psdtest::narrow(l.name);
      EXPECT_EQ(l.folderBlendKey, name == "M" ? "mul " : name == "N" ? "scrn" : "pass") << name;
      EXPECT_EQ(l.folderClipping, name == "C" ? 1 : 0) << name;
    }
  }
}

TEST_F(PsdImport, EightBitNamesAreUtf8WhenValidElseKoi8) {
  struct {
    const char* name;
    std::u16string unicode;
    std::wstring want;
  } cases[] = {
      {"caf\xc3\xa9 \xe6\x97\xa5", u"", L"caf\u00e9 \u65e5"},  // as ImageMagick writes them
      {"\xc6\xcf\xce", u"", L"\u0444\u043e\u043d"},              // not UTF-8: KOI8-R
      {"?", u"\u65e5\u672c", L"\u65e5\u672c"},                       // the Unicode name wins
      {"plain\0", u"", L"plain"},
  };
  psdlib::Psd p;
  p.width = p.height = 4;
  for (auto& c : cases) {
    psdlib::Layer l = solid("", 0, 0, 1, 1);
    l.name = c.name;
    // The literal "plain\0" ends at its first NUL when converted to a string. The NUL is appended
    // here so the name really ends in one, which the import must drop.
    if (std::string(c.name) == "plain") l.name.push_back('\0');
    l.unicodeName = c.unicode;
    p.layers.push_back(l);
  }
  const fs::path f = dir.path() / "names.psd";
  ASSERT_EQ(p.savePsd(f.wstring(), 1), 0);
  ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
  // Slots follow record order, bottom first, so slot i is case i.
  for (int i = 0; i < 4; i++) EXPECT_EQ(L(i).name, cases[i].want) << i;
}

TEST_F(PsdImport, PlacingAPsdWritesOnlyItsMergedImage) {
  const fs::path f = dir.path() / "m.psd";
  psdlib::Psd p;
  p.width = 4, p.height = 3;
  p.layers.push_back(solid("x", 0, 0, 4, 3));
  // Record pixel data is stored alpha first, so each pixel here has alpha 255 and red 77.
  p.imageData.assign(4 * 3 * 4, 0);
  for (size_t i = 0; i < p.imageData.size(); i += 4) p.imageData[i] = 255, p.imageData[i + 1] = 77;
  ASSERT_EQ(p.savePsd(f.wstring(), 1), 0);
  // Placing a PSD reads only its merged image, never its layer record "x", and gives one layer.
  EXPECT_EQ(loadPicture(_openRequest{f.wstring(), false, true}), OPEN_LOADED);
  EXPECT_EQ(D().numOflayers, 1);
  const uint8_t* px = L(0).pixelAt(3, 2);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(std::vector<int>({px[0], px[1], px[2], px[3]}), std::vector<int>({77, 0, 0, 255}));
  const uint8_t* outside = L(0).pixelAt(4, 0);
  // x = 4 is just right of the 4-pixel-wide picture. It must be missing or transparent there.
  EXPECT_TRUE(!outside || outside[3] == 0);
}

// Records decoded on the worker pool land pixel for pixel as the reader decodes them: tiles cut by
// the record's edges, transparent pixels stored as 0, fully transparent tiles left out, opaque
// tiles marked full; packed and raw planes alike.
TEST_F(PsdImport, PixelsPlacedOnThePoolMatchTheDecodedRecords) {
  psdlib::Psd p;
  p.width = 400, p.height = 300;
  psdlib::Layer soft = solid("soft", 37, -20, 300, 260);
  for (size_t i = 0; i < soft.imageData.size(); i += 4) {
    const size_t x = i / 4 % 300, y = i / 4 / 300;
    // The first byte of each pixel is alpha. Rows below 140 (canvas y below 120) are fully
    // transparent, and below that band every pixel where x * y is a multiple of 7 is transparent.
    soft.imageData[i] = y < 140 ? 0 : uint8_t(x * y % 7 == 0 ? 0 : x + y);  // clear band, then holes
    soft.imageData[i + 1] = uint8_t(x), soft.imageData[i + 2] = uint8_t(y);
  }
  p.layers.push_back(soft);
  p.layers.push_back(solid("opaque", 128, 0, 256, 256));
  p.layers.push_back(solid("thin", 3, 5, 130, 2));
  // Four worker threads are started so the pixels are placed on the pool. The earlier thread count
  // is restored at the end.
  const int saved = mthr.threadsCount;
  mthr.threadsCount = 4;
  mthr.startLiveThreads();
  // Compression 1 writes packed planes and 0 raw ones, so both decoders are used.
  for (int compression : {1, 0}) {
    SCOPED_TRACE(compression);
    const fs::path f = dir.path() / "pool.psd";
    ASSERT_EQ(p.savePsd(f.wstring(), compression), 0);
    psdlib::Psd want;
    ASSERT_EQ(want.loadPsd(f.wstring()), 0);
    D().modifiedState = 1;
    ASSERT_TRUE(loadPsdFormat(f.wstring().c_str()));
    ASSERT_EQ(D().numOflayers, 3);
    for (int s = 0; s < 3; s++) {
      const psdlib::Layer& r = want.layers[size_t(s)];
      const int w = int(r.width()), h = int(r.height());
      int wrong = 0;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          const uint8_t* e = &r.imageData[(size_t(y) * w + x) * 4];
          const uint8_t* got = L(s).pixelAt(r.left + x, r.top + y);
          const uint8_t zero[4] = {0, 0, 0, 0};
          // A missing pixel counts as transparent zero.
          if (!got) got = zero;
          // Where the record has alpha, the colour and alpha must match, with alpha moved from
          // first to last. Where it has none, the stored pixel must be all zeros.
          const bool same = e[0] ? got[0] == e[1] && got[1] == e[2] && got[2] == e[3] && got[3] == e[0]
                                 : std::memcmp(got, zero, 4) == 0;
          wrong += !same;
        }
      EXPECT_EQ(wrong, 0) << r.name;
    }
    // the clear top band of "soft" made no tiles; every tile of "opaque" is full
    EXPECT_EQ(L(0).minTileY, 81);
    // Canvas (37, 100) is record row 120, inside the clear band, so no tile exists there.
    EXPECT_EQ(L(0).pixelAt(37, 100), nullptr);
    for (int ty = L(1).minTileY; ty <= L(1).maxTileY; ty++)
      for (int tx = L(1).minTileX; tx <= L(1).maxTileX; tx++) {
        // Tiles are indexed row-major over a grid TILES_PER_SIDE wide.
        const _tile* t = L(1).tiles.peek(ty * TILES_PER_SIDE + tx);
        ASSERT_TRUE(t && t->data);
        EXPECT_EQ(t->full, 1);
      }
    // "opaque" is 256 pixels wide, so it spans exactly two tile columns.
    EXPECT_EQ(L(1).maxTileX - L(1).minTileX, 1);
  }
  mthr.stopLiveThreads();
  mthr.threadsCount = saved;
}
