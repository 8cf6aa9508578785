// A new user's first start under Xvfb: the application starts on an empty profile, installs the
// factory library (every category, brush, tip, texture, icon and the pack of
// "/Defaults/brushes.tsrbrushes" is on disk afterwards, with the blank mixing pads), and a
// straight drag with xdotool is painted by the factory's first brush: a round stroke of its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 600, kH = 400;
constexpr int kY = 200, kX0 = 150, kX1 = 450;  // the drag, in document pixels

struct Element {
  int32_t type;
  std::string path;
  std::vector<unsigned char> data;
};

// The elements of the factory library, read by its byte tables.
std::vector<Element> factoryElements() {
  const auto b = tstest::readFileBytes(wstringToString(getExePath(L"/Defaults/brushes.tsrbrushes")));
  std::vector<Element> out;
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
  };
  size_t o = 8;
  while (o + 8 <= b.size()) {
    Element e;
    e.type = i32(o);
    const int32_t n = i32(o + 4);
    o += 8;
    for (int32_t k = 0; k < n; k++) e.path.push_back(char(b[o + 2 * size_t(k)]));
    o += 2 * size_t(n);
    const int32_t m = i32(o);
    e.data.assign(b.begin() + long(o + 4), b.begin() + long(o + 4 + size_t(m)));
    o += 4 + size_t(m);
    out.push_back(e);
  }
  return out;
}

const char* folderOf(int32_t type) {
  switch (type) {
    case 10: return "Brforms";
    case 11: return "Textures";
    case 12: return "Brprevs";
    case 13: return "Groupicons";
    case 14: return "Packs";
    default: return "Settings";
  }
}

}  // namespace

TEST(FirstStart, AnEmptyProfileGetsTheFactoryLibraryAndItsFirstBrushPaintsARoundStroke) {
  tstest::TempDir dir;
  const fs::path profile = dir.path() / "Tessaro Studio";
  ASSERT_FALSE(fs::exists(profile));
  const tstest::ScenarioHooks hooks(dir.path(), {.trace = false});
  std::string moves;
  for (int x = kX0 + 20; x <= kX1; x += 20)
    moves += "ts_do xdotool mousemove --window \"$wid\" $((ox + " + std::to_string(x) + ")) $((oy + " +
             std::to_string(kY) + "))\n";
  const std::string scenario = std::string(R"(
set -e
ts_start_canvas
ts_do xdotool mousemove --window "$wid" $((ox + )") + std::to_string(kX0) + ")) $((oy + " +
                               std::to_string(kY) + R"())
ts_do xdotool mousedown 1
)" + moves + R"(ts_do xdotool mouseup 1
ts_shoot shot
echo "SHOT_TAKEN"
)" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240);
  ASSERT_NE(run.output.find("SHOT_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  // Every factory element is on disk; resources byte for byte (the brush and category files are
  // written again by the save at close).
  const std::vector<Element> factory = factoryElements();
  ASSERT_FALSE(factory.empty());
  std::vector<int32_t> kinds;
  for (const Element& e : factory) {
    const fs::path p = profile / "Brush" / folderOf(e.type) / e.path;
    ASSERT_TRUE(fs::exists(p)) << p;
    if (e.type < 20) EXPECT_EQ(tstest::readFileBytes(p), e.data) << p;
    kinds.push_back(e.type);
  }
  for (int32_t t : {10, 11, 12, 13, 14, 21, 22, 23, 24, 25})
    EXPECT_NE(std::count(kinds.begin(), kinds.end(), t), 0) << "type " << t;
  for (const char* pad : {"mixer0.tsd", "mixer1.tsd"})
    EXPECT_EQ(tstest::readFileBytes(profile / "Data" / pad),
              tstest::readFileBytes(wstringToString(getExePath(L"/Defaults/")) + pad))
        << pad;

  // The stroke: every column of the drag painted, in a band as thick as the round brush (size
  // 25), centred on the drag's line, and nothing painted far from it.
  tstest::CanvasDump dump;
  ASSERT_TRUE(dump.read(hooks.dump)) << run.output;
  ASSERT_EQ(dump.width, kW);
  const int ww = dump.windowWidth, ox = int(dump.offsetX), oy = int(dump.offsetY);
  const auto shot = tstest::readShot(dir.path(), "shot", ww, dump.windowHeight);
  ASSERT_FALSE(shot.empty());
  auto painted = [&](int x, int y) {
    const unsigned char* s = &shot[(size_t(y + oy) * ww + size_t(x + ox)) * 3];
    const unsigned char* d = &dump.rgba[(size_t(y) * kW + size_t(x)) * 4];
    int diff = 0;
    for (int c = 0; c < 3; c++) diff = std::max(diff, std::abs(int(s[c]) - int(d[c])));
    return diff > 24;
  };
  int stray = 0;
  for (int x = kX0 + 15; x <= kX1 - 15; x++) {
    int top = -1, bottom = -1;
    for (int y = 0; y < kH; y++)
      if (painted(x, y)) {
        if (std::abs(y - kY) > 30) stray++;
        else bottom = y, top = top < 0 ? y : top;
      }
    ASSERT_GE(top, 0) << "column " << x << " unpainted";
    EXPECT_NEAR((top + bottom) / 2.0, kY, 3) << "column " << x;
    EXPECT_GE(bottom - top + 1, 15) << "column " << x;
    EXPECT_LE(bottom - top + 1, 32) << "column " << x;
  }
  EXPECT_EQ(stray, 0);
  // A round tip ends round: the band narrows towards the stroke's first dab.
  int endRows = 0;
  for (int y = kY - 30; y <= kY + 30; y++) endRows += painted(kX0 - 10, y);
  int midRows = 0;
  for (int y = kY - 30; y <= kY + 30; y++) midRows += painted((kX0 + kX1) / 2, y);
  EXPECT_LT(endRows, midRows);
}
