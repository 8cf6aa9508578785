/*
 * Tests the curve-preset file and its single records. put32 and putPoint append a native-order
 * copy of an int or of a whole 56-byte point. readRecord sends bytes through a real file so the
 * read position can be checked after the read. As these tests lay it out, the file holds a version
 * int and a preset count, then one record per preset and a final global record; each record is a
 * point count followed by that many points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "support/testsupport.h"
#include "ui/_graph.h"

namespace {

std::filesystem::path factoryFile() { return std::filesystem::path(TESSARO_SOURCE_DIR) / "resources/Defaults/graph.dat"; }

void put32(std::vector<unsigned char>& b, int32_t v) {
  unsigned char t[4];
  std::memcpy(t, &v, 4);
  b.insert(b.end(), t, t + 4);
}

void putPoint(std::vector<unsigned char>& b, _graphpoint p) {
  unsigned char t[56];
  std::memcpy(t, &p, 56);
  b.insert(b.end(), t, t + 56);
}

_graphpoint pt(double x, double y, uint8_t kind = 0) {
  _graphpoint p;
  p.x = p.inX = p.outX = x;
  p.y = p.inY = p.outY = y;
  p.kind = kind;
  return p;
}

// Reads one record from bytes; returns the result and how many bytes it consumed.
std::pair<bool, long> readRecord(const std::vector<unsigned char>& bytes, _graphminibase& c) {
  tstest::TempDir d;
  auto path = d.path() / "r.bin";
  tstest::writeFileBytes(path, bytes);
  FILE* f = std::fopen(path.c_str(), "rb");
  bool ok = readGraphminibaseFromFile(c, f);
  long pos = std::ftell(f);
  std::fclose(f);
  return {ok, pos};
}

}  // namespace

TEST(GraphFile, FactoryPresetsAreTheDefaultCurves) {
  auto bytes = tstest::readFileBytes(factoryFile());
  // 50 presets plus the global curve make 51 records, each a 4-byte count and two 56-byte points:
  // 8 + 51 × 116 = 5924.
  ASSERT_EQ(bytes.size(), 5924u);  // 8 + 51 records of 4 + 2 x 56

  _graphmini presets[numofminigraphsMax];
  for (auto& p : presets) p.reset(2);
  _graphmini global;
  global.reset(1);
  std::string err;
  ASSERT_TRUE(loadGraphs(factoryFile(), presets, numofminigraphsMax, global, &err)) << err;
  // An output of 1 - y equal to the input at 0.3 marks the identity curve on every slot.
  for (auto& p : presets) EXPECT_NEAR(1 - p.returnXY(0.3).y, 0.3, 1e-4);
  EXPECT_NEAR(1 - global.returnXY(0.3).y, 0.3, 1e-4);

  // Written back, byte for byte.
  tstest::TempDir d;
  ASSERT_TRUE(writeGraphsFile(d.path() / "graph.dat", presets, numofminigraphsMax, global, &err)) << err;
  EXPECT_EQ(tstest::readFileBytes(d.path() / "graph.dat"), bytes);
  // And the factory file is exactly what fresh presets write.
  _graphminibase fresh[numofminigraphsMax];
  _graphminibase freshGlobal;
  // Default-constructed curves write the same bytes as the factory file, so the two sources cannot
  // drift apart.
  ASSERT_TRUE(writeGraphsFile(d.path() / "fresh.dat", fresh, numofminigraphsMax, freshGlobal, &err));
  EXPECT_EQ(tstest::readFileBytes(d.path() / "fresh.dat"), bytes);
}

TEST(GraphFile, EditedPresetsRoundTrip) {
  _graphminibase presets[numofminigraphsMax];
  presets[7].points = {pt(0, 1), pt(0.4, 0.2, 3), pt(1, 0, 1)};
  presets[7].points[1].outX = 0.6;
  // A padding byte is set so that the byte comparison after re-reading and rewriting shows the
  // whole 56-byte point is carried through.
  presets[7].points[1].pad[3] = 0x5A;
  presets[7].count = 3;
  presets[49].reset(1);
  _graphminibase global;
  global.reset(2);
  tstest::TempDir d;
  auto file = d.path() / "graph.dat";
  ASSERT_TRUE(writeGraphsFile(file, presets, numofminigraphsMax, global));
  auto first = tstest::readFileBytes(file);
  int32_t head[2];
  std::memcpy(head, first.data(), 8);
  // The header is the version 142 followed by the preset count, which is numofminigraphsMax (50
  // here).
  EXPECT_EQ(head[0], 142);
  EXPECT_EQ(head[1], 50);

  _graphminibase back[numofminigraphsMax];
  _graphminibase backGlobal;
  ASSERT_TRUE(readGraphsFile(file, back, numofminigraphsMax, backGlobal));
  EXPECT_EQ(back[7].count, 3);
  EXPECT_EQ(back[7].points[1].outX, 0.6);
  EXPECT_EQ(back[7].points[1].kind, 3);
  ASSERT_TRUE(writeGraphsFile(file, back, numofminigraphsMax, backGlobal));
  EXPECT_EQ(tstest::readFileBytes(file), first);
  // After two writes to the same path, only graph.dat exists, so the writer leaves no side file in
  // the folder.
  int entries = 0;  // no temporary file left behind
  for (auto& e : std::filesystem::directory_iterator(d.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

TEST(GraphFile, MorePresetsThanSlotsAreSkipped) {
  std::vector<unsigned char> b;
  put32(b, 142);
  put32(b, 60);
  // The first 50 presets start at y 0.5 and the last 10 at y 0.9. With 3 slots, only three 0.5
  // records are kept, and the other 57 must still be read past to reach the global record.
  for (int i = 0; i < 60; i++) {
    put32(b, 2);
    putPoint(b, pt(0, i < 50 ? 0.5 : 0.9));
    putPoint(b, pt(1, 0.5));
  }
  put32(b, 2);
  putPoint(b, pt(0, 1));
  putPoint(b, pt(1, 1));
  tstest::TempDir d;
  tstest::writeFileBytes(d.path() / "g.dat", b);
  _graphminibase presets[3];
  _graphminibase global;
  ASSERT_TRUE(readGraphsFile(d.path() / "g.dat", presets, 3, global));
  for (auto& p : presets) EXPECT_EQ(p.points[0].y, 0.5);
  EXPECT_EQ(global.points[1].y, 1.0);  // found after the dropped presets
}

TEST(GraphFile, DamagedFilesChangeNothing) {
  _graphminibase fresh[2];
  _graphminibase g;
  tstest::TempDir d;
  auto file = d.path() / "g.dat";
  ASSERT_TRUE(writeGraphsFile(file, fresh, 2, g));
  auto good = tstest::readFileBytes(file);

  std::vector<std::vector<unsigned char>> bad;
  bad.push_back(std::vector<unsigned char>(good.begin(), good.end() - 1));  // truncated
  // 0x8E is the low byte of 142, but three bytes are too few to finish even the version int.
  bad.push_back({0x8E, 0, 0});                                               // no count
  auto neg = good;
  int32_t m = -1;
  std::memcpy(neg.data() + 4, &m, 4);  // negative preset count
  bad.push_back(neg);
  auto huge = good;
  int32_t big = 0x7fffffff;
  // Offset 8 is the first record's point count, just after the two header ints.
  std::memcpy(huge.data() + 8, &big, 4);  // point count far beyond the file
  bad.push_back(huge);
  for (auto& b : bad) {
    tstest::writeFileBytes(file, b);
    _graphminibase presets[2];
    presets[0].reset(1);
    presets[1].reset(2);
    _graphminibase global;
    global.reset(1);
    std::string err;
    EXPECT_FALSE(readGraphsFile(file, presets, 2, global, &err));
    EXPECT_NE(err.find("damaged"), std::string::npos);
    // The values set by reset before the read are still there, so a failed read wrote into no
    // slot.
    EXPECT_EQ(presets[0].points[0].y, 0.5);
    EXPECT_EQ(presets[1].points[0].y, 1.0);
    EXPECT_EQ(global.points[0].y, 0.5);
  }
}

TEST(GraphFile, MissingFileLeavesPresets) {
  tstest::TempDir d;
  _graphmini presets[2];
  presets[0].reset(1);
  _graphmini global;
  // A missing file counts as success and leaves the presets as they were.
  EXPECT_TRUE(loadGraphs(d.path() / "none.dat", presets, 2, global));
  EXPECT_EQ(presets[0].points[0].y, 0.5);
  std::string err;
  // A path under a folder that does not exist fails and fills err.
  EXPECT_FALSE(writeGraphsFile(d.path() / "no/such/folder/g.dat", presets, 2, global, &err));
  EXPECT_FALSE(err.empty());
}

TEST(GraphRecord, CountZeroTakesFourBytes) {
  _graphminibase empty;
  empty.points.clear();
  empty.count = 0;
  tstest::TempDir d;
  FILE* f = std::fopen((d.path() / "z").c_str(), "wb");
  ASSERT_TRUE(writeGraphminibaseToFile(empty, f));
  std::fclose(f);
  auto bytes = tstest::readFileBytes(d.path() / "z");
  EXPECT_EQ(bytes.size(), 4u);
  // The extra byte checks that reading stops right after the 4-byte count.
  bytes.push_back(0x77);  // whatever follows stays unread
  _graphminibase c;
  c.reset(1);
  auto [ok, pos] = readRecord(bytes, c);
  EXPECT_TRUE(ok);
  EXPECT_EQ(pos, 4);
  // No usable curve in the record: the default identity takes its place.
  EXPECT_EQ(c.count, 2);
  EXPECT_NEAR(1 - c.returnXY(0.3).y, 0.3, 1e-4);
}

TEST(GraphRecord, BadPointsAreRepairedOrReplaced) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<_graphpoint> pts;
    bool keepsPoints;
  };
  _graphpoint wild = pt(1.7, -0.5);
  wild.kind = 9;
  _graphpoint nanPoint = pt(0.5, 0.5);
  nanPoint.outY = nan;
  std::vector<_graphpoint> many(51, pt(0.5, 0.5));
  // Only the first case keeps its points. Each of the others makes the reader drop the record's
  // points and fall back to the default two-point curve.
  Case cases[] = {
      {{pt(0, 1), wild}, true},            // position clamped, kind brought to smooth
      {{pt(0, 1), nanPoint, pt(1, 0)}, false},
      {many, false},                        // more points than any editor holds
      {{pt(0.5, 0.5)}, false},              // one point is no curve
  };
  for (auto& k : cases) {
    std::vector<unsigned char> b;
    put32(b, (int32_t)k.pts.size());
    for (auto& p : k.pts) putPoint(b, p);
    _graphminibase c;
    c.reset(1);
    auto [ok, pos] = readRecord(b, c);
    EXPECT_TRUE(ok);
    // The reader consumes every declared point even when it throws them away, so a following
    // record still starts at the right offset.
    EXPECT_EQ(pos, (long)b.size());  // consumed whole, so the next field lines up
    if (k.keepsPoints) {
      ASSERT_EQ(c.count, 2);
      EXPECT_EQ(c.points[1].x, 1.0);
      EXPECT_EQ(c.points[1].y, 0.0);
      EXPECT_EQ(c.points[1].kind, 0);
    } else {
      ASSERT_EQ(c.count, 2);
      EXPECT_EQ(c.points[0].y, 1.0);
      EXPECT_EQ(c.points[1].y, 0.0);
    }
  }
}
