// The interface images in the built resource folder against the image table and the code's tables.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_loading.h"
#include "windows/_nftex.h"
#include "ui/_INTERFACE.h"

namespace {

struct Row {
  int width = 0, height = 0, channels = 0;
  int hotX = -1, hotY = -1;  // cursors only
};

// images.tsv: file, width, height, channels, hot spot "x,y" or "-", source.
std::map<std::string, Row> imageTable() {
  std::map<std::string, Row> rows;
  std::ifstream in(std::string(TESSARO_SOURCE_DIR) + "/resources-src/images.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream cols(line);
    std::string file, hot, source;
    Row r;
    cols >> file >> r.width >> r.height >> r.channels >> hot >> source;
    if (hot != "-") std::sscanf(hot.c_str(), "%d,%d", &r.hotX, &r.hotY);
    rows[file] = r;
  }
  return rows;
}

std::string resourceFolder() { return wstringToString(macResourceFolder()); }

struct Image {
  int w = 0, h = 0, n = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
  const unsigned char* at(int x, int y) const { return px.get() + (size_t(y) * size_t(w) + size_t(x)) * size_t(n); }
};

Image load(const std::string& file) {
  Image im;
  im.px.reset(stbi_load((resourceFolder() + "/" + file).c_str(), &im.w, &im.h, &im.n, 0));
  return im;
}

int luma(const unsigned char* p) { return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000; }

// Every image file the code asks for, relative to the resource folder.
std::set<std::string> codeImages() {
  std::set<std::string> names;
  for (int slot = 0; cursorFileName(slot); slot++)
    names.insert(std::string("Cursors/") + cursorFileName(slot) + ".png");
  for (const _iconname& ic : iconFiles()) names.insert(std::string("Icons/") + ic.name + ".png");
  for (const wchar_t* f : {kSplashImage, kPaperSampleImage, kPreviewLayerImage})
    names.insert(wstringToString(f).substr(1));
  return names;
}

TEST(InterfaceImages, EveryListedImageIsBuiltWithItsSizeAndChannels) {
  const auto table = imageTable();
  ASSERT_FALSE(table.empty());
  for (const auto& [file, row] : table) {
    const Image im = load(file);
    if (!im.px) {
      ADD_FAILURE() << file << " is missing or does not decode in " << resourceFolder();
      continue;
    }
    EXPECT_EQ(im.w, row.width) << file;
    EXPECT_EQ(im.h, row.height) << file;
    EXPECT_EQ(im.n, row.channels) << file;
  }
}

TEST(InterfaceImages, CodeAndImageTableAgreeBothWays) {
  const auto table = imageTable();
  const auto asked = codeImages();
  const std::string committed = std::string(TESSARO_SOURCE_DIR) + "/resources/";
  for (const std::string& f : asked) {
    // An image the code asks for is rendered from the table or committed as it is.
    EXPECT_TRUE(table.count(f) || std::filesystem::exists(committed + f)) << f << " is asked for but not made";
    EXPECT_TRUE(std::filesystem::exists(resourceFolder() + "/" + f)) << f << " is missing from the resource folder";
  }
  for (const auto& [file, row] : table) EXPECT_TRUE(asked.count(file)) << file << " is listed but nothing reads it";

  // The preview-layer picture is read only as 256 x 64 with colour channels.
  const Image preview = load(wstringToString(kPreviewLayerImage).substr(1));
  ASSERT_TRUE(preview.px);
  EXPECT_EQ(preview.w, 256);
  EXPECT_EQ(preview.h, 64);
  EXPECT_GE(preview.n, 3);

  // A cursor's row holds the hot spot the pointer uses; a file shared by several slots may differ
  // by a pixel between them.
  for (int slot = 0; cursorFileName(slot); slot++) {
    const std::string f = std::string("Cursors/") + cursorFileName(slot) + ".png";
    auto it = table.find(f);
    if (it == table.end()) continue;  // reported above
    const _hotspot h = cursorHotSpot(slot);
    EXPECT_LE(std::abs(it->second.hotX - int(h.x)), 1) << f << " slot " << slot;
    EXPECT_LE(std::abs(it->second.hotY - int(h.y)), 1) << f << " slot " << slot;
  }
}

TEST(InterfaceImages, CursorsActAtTheirHotSpotAndShowOnAnyCanvas) {
  for (int slot = 0; cursorFileName(slot); slot++) {
    if (slot == 3) continue;  // the empty cursor is never drawn
    const std::string f = std::string("Cursors/") + cursorFileName(slot) + ".png";
    const Image im = load(f);
    if (!im.px || im.n != 4) {
      ADD_FAILURE() << f << " is missing or not RGBA";
      continue;
    }
    // The hot spot is a pixel corner; the pixel there or one beside it is drawn.
    const _hotspot h = cursorHotSpot(slot);
    bool covered = false;
    for (int y = int(h.y) - 1; y <= int(h.y); y++)
      for (int x = int(h.x) - 1; x <= int(h.x); x++)
        if (x >= 0 && y >= 0 && x < im.w && y < im.h && im.at(x, y)[3] >= 128) covered = true;
    EXPECT_TRUE(covered) << f << " draws nothing at its hot spot (" << h.x << ", " << h.y << ") of slot " << slot;

    int light = 0, dark = 0;
    for (int y = 0; y < im.h; y++)
      for (int x = 0; x < im.w; x++) {
        const unsigned char* p = im.at(x, y);
        if (p[3] < 200) continue;
        if (luma(p) >= 200) light++;
        if (luma(p) <= 60) dark++;
      }
    EXPECT_GE(light, 8) << f << " has no light strokes to show on a dark canvas";
    EXPECT_GE(dark, 8) << f << " has no dark outline to show on a light canvas";
  }
}

// The controls tint the icons, so each is a light glyph on transparent; the pattern drawn behind
// semi-transparent previews is the one opaque icon.
TEST(InterfaceImages, IconsAreLightGlyphsOnTransparent) {
  for (const _iconname& ic : iconFiles()) {
    const std::string f = std::string("Icons/") + ic.name + ".png";
    const Image im = load(f);
    if (!im.px || im.n < 3) {
      ADD_FAILURE() << f << " is missing or has no colour";
      continue;
    }
    int glyph = 0, clear = 0, darkInk = 0;
    for (int y = 0; y < im.h; y++)
      for (int x = 0; x < im.w; x++) {
        const unsigned char* p = im.at(x, y);
        const int alpha = im.n == 4 ? p[3] : 255;
        if (alpha == 0) clear++;
        if (alpha >= 200) glyph++;
        if (alpha >= 64 && luma(p) < 180) darkInk++;
      }
    EXPECT_GE(glyph, 40) << f << " draws (almost) nothing";
    EXPECT_EQ(darkInk, 0) << f << " has dark ink, which the tint cannot lighten";
    if (ic.n == 30)
      EXPECT_EQ(clear, 0) << f << " must be opaque to tile behind previews";
    else
      EXPECT_GE(clear, im.w * im.h / 3) << f << " is not a glyph on transparent";
  }
}

}  // namespace
