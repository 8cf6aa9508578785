// A document table for one test: doc = 11 records, cd = 1, slot 1 made w x h with n layers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "document/_DOCUMENT.h"

class DocTest : public ::testing::Test {
 protected:
  void makeDoc(int w, int h, int layers = 1) {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    ASSERT_TRUE(doc[1].init(w, h, layers));
  }
  void TearDown() override {
    delete[] doc;
    doc = nullptr;
    cd = 1;
  }
  _DOCUMENT& D() { return doc[cd]; }
  _layer& L(int slot = 0) { return doc[cd].layers[slot]; }

  // Writes one RGBA pixel at canvas (x, y) the way tile writers do.
  static void put(_layer& l, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = l.pixelForWrite(x, y);
    ASSERT_NE(p, nullptr);
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
  // Fills whole tiles (tile columns tx0.., rows ty0.., of the grid) opaque and marks them full.
  static void fillTiles(_layer& l, int tx0, int ty0, int nx, int ny) {
    for (int ty = ty0; ty < ty0 + ny; ty++)
      for (int tx = tx0; tx < tx0 + nx; tx++) {
        int idx = ty * TILES_PER_SIDE + tx;
        uint8_t* d = l.makeTile(idx);
        std::memset(d, 255, TILE_BYTES);
        l.calculateMinmaxtile(tx, ty);
        l.optSetFull(idx);
      }
  }
};

inline void expectRect(const _rectd& r, int x1, int y1, int x2, int y2) {
  EXPECT_EQ(r.x1, x1);
  EXPECT_EQ(r.y1, y1);
  EXPECT_EQ(r.x2, x2);
  EXPECT_EQ(r.y2, y2);
}
