// Brushes are copied whenever the list grows, presets are taken or symmetry rebuilds: every copy
// must own its buffers. These run under AddressSanitizer in the test build.
#include <gtest/gtest.h>

#include "brush/_brush.h"

namespace {
struct ListGuard {
  ~ListGuard() {
    brushf.clear();
    brush = nullptr;
  }
};
}  // namespace

TEST(BrushMemory, CopiesOwnTheirBuffers) {
  auto* original = new _brush;
  original->init();
  original->vorsOn = true;
  original->hardnessCurveOn = true;
  original->genVors();
  original->makeCircleBufForShaders();
  original->presets.emplace_back();
  ASSERT_FALSE(original->fadeTable.empty());

  _brush copy(*original);
  _brush assigned;
  assigned = *original;
  _brush movedFrom(*original);
  _brush moved(std::move(movedFrom));
  EXPECT_NE(copy.fadeTable.data(), original->fadeTable.data());
  EXPECT_NE(copy.vors.data(), original->vors.data());
  const float kept = original->fadeTable[5000];

  // Rebuilding the original's buffers and then dropping it leaves the copies intact.
  original->hardnessCurve.reset(1);
  original->makeCircleFade();
  original->genVors();
  delete original;
  EXPECT_EQ(copy.fadeTable[5000], kept);
  EXPECT_EQ(moved.fadeTable[5000], kept);
  for (int i = 0; i < copy.vorsCount; i++) EXPECT_GE(copy.vors[copy.vorsOrder[i]].coverage, 0);
  copy.genVors();
  copy.makeCircleFade();
}

TEST(BrushMemory, PointersSurviveTheListGrowing) {
  ListGuard g;
  brushf.emplace_back().init();
  brushf[0].vorsOn = true;
  brushf[0].genVors();
  brush = &brushf[0];
  _brush* partner = &brushf.emplace_back();
  for (int i = 0; i < 200; i++) brushf.push_back(brushf[0]);
  brushf.insert(0, brushf[5]);
  brushf.erase(3);
  // The entries moved in the list, but the brushes themselves did not.
  EXPECT_EQ(brush->vorsOn, true);
  brush->genVors();
  partner->init();
  EXPECT_EQ(&brushf[1], brush);
  EXPECT_EQ(&brushf[2], partner);
  brushf.resize(10);
  EXPECT_EQ(brushf.size(), 10u);
  brushf.clear();
  brush = nullptr;
}
