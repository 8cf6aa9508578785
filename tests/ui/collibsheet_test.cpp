// The colour-library list: rows and the grid on small libraries, the shortcut text, the Lab marker
// and the clicks that write the main colour into an entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/_collibsheet.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"

namespace {

// A library from the top of the list down: "F" a folder, "-F" a closed one, "c" a colour;
// a leading "." per folder level puts it in the nearest folder above at that level.
_collib library(const std::vector<std::string>& top) {
  _collib lib;
  lib.colors.clear();
  std::vector<int> open;  // the folder of each level
  const int n = int(top.size());
  for (int k = 0; k < n; k++) {
    std::string s = top[size_t(k)];
    size_t depth = 0;
    while (s[depth] == '.') depth++;
    s = s.substr(depth);
    _colorlib_color e;
    e.id = k;
    e.arrange = n - 1 - k;  // the top entry has the highest place
    e.parent = depth ? open[depth - 1] : -1;
    e.folder = s[0] == 'F' || s[0] == '-';
    e.open = s[0] != '-';
    e.name = std::wstring(s.begin(), s.end());
    lib.colors.push_back(e);
    if (e.folder) open.resize(depth), open.push_back(k);
  }
  return lib;
}

}  // namespace

TEST(CollibList, RowHeightFollowsTheSlider) {
  EXPECT_EQ(collibRowHeight(0.25f), 25);
  EXPECT_EQ(collibRowHeight(0), 15);
  EXPECT_EQ(collibRowHeight(1), 55);
  EXPECT_EQ(collibRowHeight(0.33f), 28);  // 28.2 truncated
}

TEST(CollibList, RowsShowOpenEntriesIndentedByLevel) {
  const _collib lib = library({"c0", "F1", ".c2", ".-F3", "..c4", "c5"});
  const _collibframe f = layoutCollib(lib, false, 200, 10, 24, -3);
  const float rowY[] = {-2, 22, 46, 70, -10000, 94};
  const int indent[] = {0, 0, 8, 8, 0, 0};
  for (int i = 0; i < 6; i++) {
    EXPECT_FLOAT_EQ(f.entries[size_t(i)].r.y, rowY[i]) << i;
    if (i != 4) EXPECT_EQ(f.entries[size_t(i)].indent, indent[i]) << i;
  }
  EXPECT_FLOAT_EQ(f.entries[0].r.w, 190);
  EXPECT_FLOAT_EQ(f.contentHeight, 5 * (24 + 5));
}

TEST(CollibList, InTheGridAFolderTakesAWholeRowAndStartsTheNext) {
  struct Case {
    const char* why;
    std::vector<std::string> top;
    float width;
    std::vector<int> row;  // the row of each entry, -1 hidden
    std::vector<float> x;
  };
  // 100 wide in cells of 25: four columns of 25
  const Case cases[] = {
      {"colours fill a row, then wrap", {"c", "c", "c", "c", "c"}, 100, {0, 0, 0, 0, 1}, {0, 25, 50, 75, 0}},
      {"a folder has its own row; its colours start a new one, indented",
       {"c", "F", ".c", ".c", "c"}, 100, {0, 1, 2, 2, 3}, {0, 0, 25, 50, 0}},
      {"a closed folder hides its colours", {"-F", ".c", "c"}, 100, {0, -1, 1}, {0, 0, 0}},
      {"an indented row wraps at the list's edge", {"F", ".c", ".c", ".c", ".c"}, 100, {0, 1, 1, 1, 2}, {0, 25, 50, 75, 25}},
      {"a list narrower than a cell still has one column", {"c", "c"}, 10, {0, 1}, {0, 0}},
  };
  for (const Case& c : cases) {
    const _collib lib = library(c.top);
    const _collibframe f = layoutCollib(lib, true, c.width, 0, 25, 0);
    EXPECT_GE(f.columns, 1) << c.why;
    for (size_t i = 0; i < c.top.size(); i++) {
      const _collibplace& p = f.entries[i];
      if (c.row[i] < 0) {
        EXPECT_FALSE(p.r.shown()) << c.why << " entry " << i;
        continue;
      }
      EXPECT_FLOAT_EQ(p.r.y, float(c.row[i] * f.cell + 1)) << c.why << " entry " << i;
      EXPECT_FLOAT_EQ(p.r.x, c.x[i]) << c.why << " entry " << i;
      if (lib.colors[i].folder) EXPECT_FLOAT_EQ(p.r.w, std::max(1.0f, c.width)) << c.why;
    }
  }
}

TEST(CollibList, RowsShowShortcutsLabMarkersAndTheWriteStrip) {
  _colorlib_color e;
  e.keys.key[0] = KEY_CMD;
  e.keys.key[1] = 50;
  e.keys.key[2] = 199;  // a number without a name
  const std::wstring keys = L" [" + std::wstring(_keyboard::keyName(KEY_CMD)) + L"+" + _keyboard::keyName(50) + L"]";
  EXPECT_EQ(collibShortcutText(e, 131), keys);
  EXPECT_EQ(collibShortcutText(e, 130), L"");
  EXPECT_EQ(collibShortcutText(_colorlib_color(), 200), L" ");

  for (int mode : {0, 1, 2}) {
    e.colorMode = mode;
    EXPECT_EQ(collibShowsLabMarker(e), mode != 0) << mode;
  }

  const _resrect row{0, 1, 200, 25};
  struct Case {
    bool grid;
    float mx;
    bool mod;
    bool writes;
  };
  const Case cases[] = {{false, 180, false, true}, {false, 170, false, false}, {false, 10, true, true},
                        {true, 190, false, false}, {true, 10, true, true}};
  for (const Case& c : cases)
    EXPECT_EQ(collibClickWritesMainColour(e, row, c.grid, c.mx, c.mod), c.writes) << c.grid << " " << c.mx << " " << c.mod;
  _colorlib_color folder;
  folder.folder = 1;
  EXPECT_FALSE(collibClickWritesMainColour(folder, row, false, 190, true));
}

TEST(CollibList, ADraggedRowLandsAtAPlaceAndUnderAFolder) {
  // rows of 24 from y 1: the k-th shown row has its top at 24 k + 1; the copy's top is given
  struct Case {
    const char* why;
    std::vector<std::string> top;
    int dragged;
    float copyTop;
    int position, group;
  };
  const Case cases[] = {
      {"empty library", {}, 0, 0, -1, -1},
      {"flat: down to the last row", {"c", "c", "c"}, 0, 49, 0, -1},
      {"flat: up to the first row", {"c", "c", "c"}, 2, -2, 2, -1},
      {"flat: onto its own row", {"c", "c", "c"}, 1, 25, -1, -1},
      {"closed folder: onto it from above files it after its contents", {"c", "-F", ".c", "c"}, 0, 27, 2, -1},
      {"closed folder: up onto it, at the top level", {"-F", ".c", "c"}, 2, -1, 2, -1},
      {"nested: up onto a colour of the inner folder", {"F", ".c", ".F", "..c", "c"}, 4, 70, 1, 2},
      {"nested: down past the inner folder's last colour stays inside", {"F", ".c", ".F", "..c", "c"}, 1, 70, 1, 2},
      {"nested: down to the last row, top level", {"F", ".c", ".F", "..c", "c"}, 1, 95, 0, -1},
      {"empty open folder: from above, into it", {"c", "F", "c"}, 0, 23, 1, 1},
      {"empty open folder: from below, beside it", {"c", "F", "c"}, 2, 23, 1, -1},
  };
  for (const Case& c : cases) {
    const _collib lib = library(c.top);
    const _collibframe f = layoutCollib(lib, false, 200, 0, 24, 0);
    const _collibdrop d = collibDropPlace(lib, f, c.dragged, c.copyTop, 24);
    EXPECT_EQ(d.position, c.position) << c.why;
    if (c.position >= 0) EXPECT_EQ(d.group, c.group) << c.why;
  }
}
