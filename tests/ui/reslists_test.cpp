// Texture and brush-tip lists: the three texture views and the tip grid, and where a dragged
// entry or folder lands, on small hand-made libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/_reslists.h"

namespace {

// Folder 0 "A" with resources 0, 1, 2 in that order; folder 1 "B" with 3; folder 2 "C" empty.
std::vector<_resfolder> library(bool cOpen = true) { return {{0, true, {0, 1, 2}}, {1, true, {3}}, {2, cOpen, {}}}; }

}  // namespace

TEST(ResourceLists, ShapesHaveAtLeastOneColumn) {
  struct Case {
    const char* why;
    _resshape s;
    bool rows;
    int columns;
    float cell, header;
  };
  const Case cases[] = {
      {"texture grid 400 - 16: three columns of 128", textureShape(0, 400, 16), false, 3, 128, 128.0f / 6},
      {"texture grid with names, same cells", textureShape(1, 400, 16), false, 3, 128, 128.0f / 6},
      {"texture rows: a quarter of the width", textureShape(2, 400, 16), true, 1, 100, 100.0f / 3},
      {"narrow texture grid: one column", textureShape(0, 90, 10), false, 1, 80, 80.0f / 6},
      {"tip grid 200 - 0: five of 40", brformShape(200, 0), false, 5, 40, 20},
      {"narrow tip grid: one column", brformShape(30, 0), false, 1, 30, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.s.rows, c.rows) << c.why;
    EXPECT_EQ(c.s.columns, c.columns) << c.why;
    EXPECT_FLOAT_EQ(c.s.cell, c.cell) << c.why;
    EXPECT_FLOAT_EQ(c.s.header, c.header) << c.why;
  }
}

TEST(ResourceLists, FoldersAndEntriesLieInDisplayOrder) {
  // tip grid of two columns of 40: A's header, two rows, B's header, one row, C's header and its
  // one empty row
  const _resshape s = brformShape(80, 0);
  const _reslayout l = layoutResources(s, library(), 4, 3, -5);
  const float top[] = {-5, -5 + 20 + 80, -5 + 20 + 80 + 20 + 40};
  for (int f = 0; f < 3; f++) EXPECT_FLOAT_EQ(l.folders[size_t(f)].y, top[f]) << f;
  EXPECT_FLOAT_EQ(l.entries[0].x, 0);
  EXPECT_FLOAT_EQ(l.entries[1].x, 40);
  EXPECT_FLOAT_EQ(l.entries[2].x, 0);
  EXPECT_FLOAT_EQ(l.entries[2].y, -5 + 20 + 40);
  EXPECT_FLOAT_EQ(l.entries[0].w, 39);
  EXPECT_FLOAT_EQ(l.entries[0].h, 38);
  EXPECT_FLOAT_EQ(l.contentHeight, 20 + 80 + 20 + 40 + 20 + 40);

  // a closed folder hides its entries and takes its header only; rows span the list width
  std::vector<_resfolder> order = library();
  order[0].open = false;
  const _resshape rows = textureShape(2, 400, 16);
  const _reslayout r = layoutResources(rows, order, 4, 3, 0);
  EXPECT_FALSE(r.entries[0].shown());
  EXPECT_FLOAT_EQ(r.folders[1].y, rows.header);
  EXPECT_FLOAT_EQ(r.entries[3].y, 2 * rows.header);
  EXPECT_FLOAT_EQ(r.entries[3].w, 400);
  EXPECT_FLOAT_EQ(r.entries[3].h, 98);
}

TEST(ResourceLists, AGridDropTakesThePlaceBesideTheCellUnlessNothingWouldMove) {
  // one row of three in folder A: 0 at x 0, 1 at 40, 2 at 80 (tip grid 120 wide)
  const _resshape s = brformShape(120, 0);
  const std::vector<_resfolder> order = library();
  const _reslayout l = layoutResources(s, order, 4, 3, 0);
  const float rowY = l.entries[0].y + 10;
  struct Case {
    const char* why;
    int dragged;
    float px, py;
    int target;
    bool after;
  };
  const float bY = l.entries[3].y + 10;
  const Case cases[] = {
      {"on its own cell", 1, 50, rowY, -1, false},
      {"right half of the neighbour it came after", 1, 30, rowY, -1, false},
      {"left half of the neighbour it came before", 1, 85, rowY, -1, false},
      {"left half of the one before: its place", 1, 5, rowY, 0, false},
      {"right half of the one after: its place", 1, 110, rowY, 2, false},
      {"left half two on: the place before that", 0, 85, rowY, 1, false},
      {"right half two back: the place after that", 2, 30, rowY, 1, false},
      {"into another folder, before", 0, 5, bY, 3, false},
      {"into another folder, after", 0, 35, bY, 3, true},
  };
  for (const Case& c : cases) {
    const _resdrop d = dropPlaceForEntry(s, l, order, c.dragged, c.px, c.py, c.py - 19, 10);
    EXPECT_EQ(d.target, c.target) << c.why;
    EXPECT_EQ(d.kind, 0) << c.why;
    if (d.target >= 0) EXPECT_EQ(d.after, c.after) << c.why;
  }
}

TEST(ResourceLists, AnOpenEmptyFolderTakesADropOnItsHeader) {
  for (const _resshape& s : {brformShape(120, 0), textureShape(0, 300, 0), textureShape(2, 400, 0)}) {
    for (bool open : {true, false}) {
      const std::vector<_resfolder> order = library(open);
      const _reslayout l = layoutResources(s, order, 4, 3, 0);
      const float y = l.folders[2].y + 2;
      const _resdrop d = dropPlaceForEntry(s, l, order, 0, 1, y + 1, y, 10);
      EXPECT_EQ(d.target, open ? 2 : -1) << s.columns << " open " << open;
      EXPECT_EQ(d.kind, open ? 1 : 0);
    }
  }
}

TEST(ResourceLists, RowDropsAndFolderDrops) {
  const _resshape s = textureShape(2, 400, 0);  // rows 100 high, headers 33.3
  const std::vector<_resfolder> order = library();
  const _reslayout l = layoutResources(s, order, 4, 3, 0);
  // entry 0 dragged down to row 2 of its folder: the line under it
  _resdrop d = dropPlaceForEntry(s, l, order, 0, 10, 0, l.entries[2].y + 3, 10);
  EXPECT_EQ(d.target, 2);
  EXPECT_FLOAT_EQ(d.lineY, l.entries[2].y + l.entries[2].h - 3);
  // entry 2 dragged up onto row 0: the line over it
  d = dropPlaceForEntry(s, l, order, 2, 10, 0, l.entries[0].y - 4, 10);
  EXPECT_EQ(d.target, 0);
  EXPECT_FLOAT_EQ(d.lineY, l.entries[0].y);
  // into folder B below: over its entry
  d = dropPlaceForEntry(s, l, order, 0, 10, 0, l.entries[3].y, 10);
  EXPECT_EQ(d.target, 3);
  EXPECT_FLOAT_EQ(d.lineY, l.entries[3].y);
  // far from every row and header: nowhere
  EXPECT_EQ(dropPlaceForEntry(s, l, order, 0, 10, 0, l.entries[1].y + 50, 10).target, -1);

  // folder C dragged onto A's header: A's place, the line over it; A dragged onto C: under it
  d = dropPlaceForFolder(s, l, order, 2, l.folders[0].y + 4, 10);
  EXPECT_EQ(d.target, 0);
  EXPECT_FLOAT_EQ(d.lineY, l.folders[0].y);
  d = dropPlaceForFolder(s, l, order, 0, l.folders[2].y - 4, 10);
  EXPECT_EQ(d.target, 2);
  EXPECT_FLOAT_EQ(d.lineY, l.folders[2].y + l.folders[2].h - 3);
  EXPECT_EQ(dropPlaceForFolder(s, l, order, 0, l.folders[0].y, 10).target, -1);  // onto itself
}
