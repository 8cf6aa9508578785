// The blend-mode list (window 10) and the layer context menu (window 47) drawn against the
// recording stand-in: the list's button places, separators and Lab-dimmed modes; the menu's size,
// order, separators, captions, signs and tag square by the kind of layer and selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "document/stackfixture.h"
#include "files/_language.h"
#include "support/drawrecorder.h"
#include "ui/uiworld.h"
#include "windows/_wnd-blendmodes.h"
#include "windows/_wnd-rclicklayer.h"

namespace {

using tstest::DrawRecorder;

class LayerPopups : public StackTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 800; i++) swprintf(texts_[i], LOC_LEN, L"t%d", i);
    loc = texts_.get();
  }
  void TearDown() override {
    loc = oldLoc_;
    StackTest::TearDown();
  }
  _wnd& popup(int id, const std::string& stack) {
    build(stack);
    // The window is built once per test, as the application builds it once: each pass must
    // set what it shows afresh.
    if (wnd[id].buttons.empty() && wnd[id].cheacks.empty()) createWndObj(id);
    return world_.place(id, 100, 100, wnd[id].width, wnd[id].height);
  }
  // The drawn check items of window 47 from the top, by item number.
  static std::vector<int> drawnItems(const DrawRecorder& rec) {
    std::vector<std::pair<float, int>> rows;
    for (int i = 0; i < LMENU_COUNT; i++)
      if (const _drawcall* c = rec.control(&wnd[WND_RCLICK_LAYER].cheacks[size_t(i)])) rows.push_back({c->y, i});
    std::sort(rows.begin(), rows.end());
    std::vector<int> out;
    for (auto& r : rows) out.push_back(r.second);
    return out;
  }
  static std::vector<float> separatorRows(const DrawRecorder& rec) {
    std::vector<float> out;
    for (const _drawcall& s : rec.of("separator")) out.push_back(s.y);
    return out;
  }

  tstest::UiWorld world_;

 private:
  std::unique_ptr<wchar_t[][LOC_LEN]> texts_ = std::make_unique<wchar_t[][LOC_LEN]>(800);
  wchar_t (*oldLoc_)[LOC_LEN] = loc;
};

// ---- Window 10 ----

TEST_F(LayerPopups, BlendListPlacesItsButtonsInGroups) {
  _wnd& w = popup(WND_BLEND_MODES, "*A");
  w.height = 300;
  w.measuring = 1;
  w.drawObjects();
  w.measuring = 0;
  EXPECT_EQ(w.height, 506) << "set on every pass, the measuring one too";
  EXPECT_EQ(w.width, 140);
  DrawRecorder rec;
  w.drawObjects();
  const struct {
    int mode;
    float y;
  } rows[] = {{0, 4},    {1, 22},   {2, 42},   {6, 114},  {7, 134},  {11, 206},
              {12, 226}, {18, 334}, {19, 354}, {22, 408}, {23, 428}, {26, 482}};
  for (const auto& r : rows) {
    const _drawcall* b = rec.control(&w.buttons[size_t(r.mode)]);
    ASSERT_NE(b, nullptr) << r.mode;
    EXPECT_EQ((std::vector<float>{b->x, b->y, b->w, b->h}), (std::vector<float>{6, r.y, 128, 16})) << "mode " << r.mode;
    EXPECT_EQ(b->text, L"t" + std::to_wstring(51 + r.mode));
  }
  EXPECT_EQ(separatorRows(rec), (std::vector<float>{40, 132, 224, 352, 426}));
  for (const _drawcall& s : rec.of("separator")) EXPECT_EQ(s.w, 140) << "full width";
}

// The modes a Lab document does not offer are drawn dimmed (WHITE) there and BLACK again once an
// RGB document is current; the others never change.
TEST_F(LayerPopups, BlendListDimsTheModesLabDocumentsDoNotOffer) {
  _wnd& w = popup(WND_BLEND_MODES, "*A");
  const std::vector<int> dimmed = {2, 4, 7, 9, 19, 20, 21, 22, 23, 24, 25, 26};
  const _rgbaf built = w.buttons[0].captionColor;
  for (int mode : {1, 0}) {  // Lab, then RGB again
    D().colorMode = mode;
    DrawRecorder rec;
    w.drawObjects();
    for (int i = 0; i < kBlendModeCount; i++) {
      const bool dim = std::count(dimmed.begin(), dimmed.end(), i) > 0;
      const _rgbaf want = dim ? (mode ? themeColour(WHITE) : themeColour(BLACK)) : built;
      const _drawcall* b = rec.control(&w.buttons[size_t(i)]);
      ASSERT_NE(b, nullptr) << i;
      EXPECT_EQ((std::vector<float>{b->colour.r, b->colour.g, b->colour.b, b->colour.a}),
                (std::vector<float>{want.r, want.g, want.b, want.a}))
          << "mode " << i << (mode ? " in Lab" : " in RGB");
    }
  }
}

// ---- Window 47 ----

TEST_F(LayerPopups, LayerMenuSizeByLayerKind) {
  const struct {
    const char* what;
    const char* stack;
    std::vector<const char*> selected;
    bool tag;
    float height;
  } cases[] = {
      {"a mask layer", "Back,A^*M,Top", {}, false, 342},
      {"a mask layer, tagged", "Back,A^*M,Top", {}, true, 342},
      {"one layer", "Back,*A,Top", {}, false, 592},
      {"several layers", "Back,A,Top", {"A", "Top"}, false, 589},
      {"a lone folder", "Back,F[A],Top", {"F"}, false, 522},
      {"one layer with a colour tag", "Back,*A,Top", {}, true, 614},
      {"several layers, one tagged", "Back,A,Top", {"A", "Top"}, true, 611},
  };
  for (const auto& c : cases) {
    _wnd& w = popup(WND_RCLICK_LAYER, c.stack);
    if (!c.selected.empty()) select(c.selected);
    if (c.tag) L(D().CL).colorTag = 0xFF2040E0u;
    w.measuring = 1;
    w.drawObjects();
    w.measuring = 0;
    EXPECT_EQ(w.width, 230) << c.what;
    EXPECT_EQ(w.height, c.height) << c.what;
  }
}

// Items 16 high, 6 apart, the groups split by separators (the next item 7 below one); the items
// that do not belong to the layer's kind are out of sight.
TEST_F(LayerPopups, LayerMenuOrderAndSeparators) {
  const struct {
    const char* what;
    const char* stack;
    std::vector<const char*> selected;
    bool tag;
    std::vector<int> order;
    std::vector<float> separators;
  } cases[] = {
      {"one layer", "Back,*A,Top", {}, false,
       {0, 1, 8, 12, 2, 3, 18, 13, 5, 6, 4, 7, 22, 23, 9, 10, 11, 24, 14, 15, 16, 21, 17, 20},
       {95, 190, 241, 336, 431, 504, 533, 562}},
      {"one layer with a tag", "Back,*A,Top", {}, true,
       {0, 1, 8, 12, 2, 3, 18, 13, 5, 6, 4, 7, 22, 23, 9, 10, 11, 24, 14, 15, 16, 21, 17, 20, 19},
       {95, 190, 241, 336, 431, 504, 533, 562}},
      {"a lone folder", "Back,F[A],Top", {"F"}, false,
       {0, 1, 8, 12, 2, 3, 18, 13, 5, 6, 4, 7, 22, 23, 9, 10, 14, 15, 16, 17, 20},
       {95, 190, 241, 336, 387, 460, 489}},
      {"a mask", "Back,A^*M,Top", {}, false, {2, 0, 1, 3, 7, 8, 9, 10, 11, 14, 15, 16, 17, 21, 24}, {}},
  };
  for (const auto& c : cases) {
    _wnd& w = popup(WND_RCLICK_LAYER, c.stack);
    if (!c.selected.empty()) select(c.selected);
    if (c.tag) L(D().CL).colorTag = 0xFF2040E0u;
    DrawRecorder rec;
    w.drawObjects();
    EXPECT_EQ(drawnItems(rec), c.order) << c.what;
    EXPECT_EQ(separatorRows(rec), c.separators) << c.what;
    const _drawcall* first = rec.control(&w.cheacks[size_t(c.order[0])]);
    EXPECT_EQ((std::vector<float>{first->x, first->y, first->w, first->h}), (std::vector<float>{0, 7, 230, 16})) << c.what;
    for (int i = 0; i < LMENU_COUNT; i++)
      if (std::count(c.order.begin(), c.order.end(), i) == 0)
        EXPECT_EQ(w.cheacks[size_t(i)].x, -1000) << c.what << ": item " << i << " out of sight";
  }
}

// Captions and icons by the layer, never left over from the layer the menu was opened on before;
// the selection signs beside their items; the tag square in the tag's colour.
TEST_F(LayerPopups, LayerMenuCaptionsSignsAndTagSquare) {
  const struct {
    const char* what;
    const char* stack;
    std::vector<const char*> selected;
    bool hidden, tag;
    std::vector<std::tuple<int, int, int>> looks;  // item, text, icon
    std::vector<std::pair<int, std::wstring>> signs;
  } cases[] = {
      {"a shown mask", "Back,A^*M,Top", {}, false, false, {{2, 627, 132}, {3, 434, 154}},
       {{10, L"+"}, {11, L"-"}, {24, L"x"}}},
      {"a hidden mask", "Back,A^*M,Top", {}, true, false, {{2, 626, 25}}, {{10, L"+"}, {11, L"-"}, {24, L"x"}}},
      {"one layer, drawn after the masks", "Back,*A,Top", {}, false, false,
       {{2, 153, 44}, {3, 322, 43}, {9, 217, 50}, {14, 536, 12}, {15, 468, 29}, {16, 469, 98}, {17, 530, 127}, {20, 500, 26}},
       {{10, L"+"}, {11, L"-"}, {24, L"x"}}},
      {"a lone folder", "Back,F[A],Top", {"F"}, false, true, {{2, 539, 44}, {9, 537, 120}, {10, 538, 43}},
       {{10, L"+"}}},
  };
  for (const auto& c : cases) {
    _wnd& w = popup(WND_RCLICK_LAYER, c.stack);
    if (!c.selected.empty()) select(c.selected);
    if (c.hidden) L(D().CL).visible = 0;
    if (c.tag) L(D().CL).colorTag = 0xFF2040E0u;
    DrawRecorder rec;
    w.drawObjects();
    for (auto [item, text, icon] : c.looks) {
      const _drawcall* d = rec.control(&w.cheacks[size_t(item)]);
      ASSERT_NE(d, nullptr) << c.what << " item " << item;
      EXPECT_EQ(d->text, L"t" + std::to_wstring(text)) << c.what << " item " << item;
      EXPECT_EQ(d->icon, icon) << c.what << " item " << item;
    }
    const bool mask = std::string(c.stack).find('^') != std::string::npos;
    std::vector<std::pair<int, std::wstring>> signs;
    for (const _drawcall& t : rec.of("text")) {
      EXPECT_EQ(t.x, 90) << c.what;
      for (int i = 0; i < LMENU_COUNT; i++)
        if (t.y == w.cheacks[size_t(i)].y + (mask ? 11 : 12)) signs.push_back({i, t.text});
    }
    EXPECT_EQ(signs, c.signs) << c.what;
    const auto rects = rec.of("rect");
    if (mask) continue;
    // the background, then the tag square over item 20's icon place
    ASSERT_EQ(rects.size(), 2u) << c.what;
    const _drawcall& sq = rects[1];
    const _cheack& tagItem = w.cheacks[LMENU_TAG_COLOUR];
    EXPECT_EQ((std::vector<float>{sq.x, sq.y, sq.w, sq.h}),
              (std::vector<float>{float(tagItem.textIndent) + 7, tagItem.y + 1, 14, 14}))
        << c.what;
    const _rgbaf want = c.tag ? _rgbaf{0xE0 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 1} : themeColour(LIGHTGRAY);
    EXPECT_NEAR(sq.colour.r, want.r, 1e-6) << c.what;
    EXPECT_NEAR(sq.colour.g, want.g, 1e-6) << c.what;
    EXPECT_NEAR(sq.colour.b, want.b, 1e-6) << c.what;
  }
}

}  // namespace
