// The quick colour picker (window 60): each opener gets the colour as it keeps it, the main colour
// comes back unless the opener asked to keep the picked one, and a press and drag over the canvas
// picks without ending the pop-up.
#include <gtest/gtest.h>

#include <cstring>

#include "brush/_brush.h"
#include "document/stackfixture.h"
#include "platform/_messages.h"
#include "render/_canvas.h"
#include "ui/uiworld.h"
#include "windows/_collib.h"
#include "windows/_commands.h"
#include "windows/_fastpicker.h"
#include "windows/_wnd-rclicklayer.h"

namespace {

// Builds a three-layer stack and creates the panel (4), the layer menu (47) and the picker (60).
// The panel is placed at x 1200, so canvas presses at low x never land on it.
class QuickPicker : public StackTest {
 protected:
  tstest::UiWorld u;

  void SetUp() override {
    StackTest::SetUp();
    build("A,*B,C");
    for (int w : {4, 47, 60}) createWndObj(w);
    u.place(4, 1200, 100, 250, 330);  // the panel stays out of the canvas picks below
  }
  _wnd& popup() { return wnd[60]; }
  // Opens the picker at (300, 100) and lays it out once with notRealDrawFl set, so that clickOk
  // can read the button geometry.
  void open(int owner, bool restore) {
    irf->showFastColorPicker(300, 100, owner, restore);
    notRealDrawFl = true;
    popup().drawObjects();
    notRealDrawFl = false;
  }
  void clickOk() {
    const _button& b = popup().buttons[1];
    // The button's centre in screen terms is the pop-up's position plus the button's offset.
    const float x = popup().x + b.x + b.w / 2, y = popup().y + b.y + b.h / 2;
    u.move(x, y);
    u.press(x, y);
    u.release(x, y);
  }
  // The main colour as a pick on the picker would leave it.
  void pick(float r, float g, float b) {
    maincolor = _rgbaf{r, g, b, 255};
    // Window 60 is passed as the target of the pick.
    setColorForColorPicker(60, false);
  }
  // Packs red into the low byte, blue into bits 16 to 23 and alpha 0xFF on top: (200, 100, 0)
  // gives 0xFF0064C8.
  static uint32_t tagOf(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u; }
};

}  // namespace

TEST_F(QuickPicker, EachOwnerTakesTheColourAsItKeepsIt) {
  brushf.resize(3);
  const int oldBrush = currentBrush;
  // The current index and pointer are restored at the end, before brushf is cleared.
  _brush* const oldBrushPointer = brush;  // the owners may point it into the list cleared below
  currentBrush = 0;
  // Lab (140, 180, 170) is a red, about RGB (212, 90, 77) through the tables.
  _rgbaf labRgb;
  mlab.LAB2RGB_table(_rgbaf{140, 180, 170, 1}, &labRgb);
  struct Case {
    const char* what;
    int owner;
    bool lab;
    // What the owner holds afterwards, as bytes.
    int r, g, b;
  } cases[] = {
      {"layer tags, RGB", WND_RCLICK_LAYER, false, 140, 180, 170},
      {"layer tags keep the Lab values", WND_RCLICK_LAYER, true, 140, 180, 170},
      {"brush labels keep the Lab values", WND_BRUSHES, true, 140, 180, 170},
      {"quick mask, RGB", WND_UP, false, 140, 180, 170},
      {"quick mask gets RGB from Lab", WND_UP, true, int(labRgb.r * 255 + 0.5f), int(labRgb.g * 255 + 0.5f),
       int(labRgb.b * 255 + 0.5f)},
  };
  for (const Case& c : cases) {
    // Each case resets the mode, selects layers 0 and 1, clears the brush selection, blackens the
    // labels and sets main colour 10, 20, 30.
    D().colorMode = c.lab ? 1 : 0;
    D().lbundle.arr = {0, 1};
    brtool.brbundle.clear();
    for (int i = 0; i < 3; i++) brushf[size_t(i)].tagColor = _rgbaf{0, 0, 0, 1};
    maincolor = _rgbaf{10, 20, 30, 255};
    open(c.owner, true);
    pick(140, 180, 170);
    clickOk();
    // OK closes the pop-up and ends its modal state. With restore true, the main colour goes back
    // to 10, 20, 30.
    EXPECT_FALSE(popup().visible) << c.what;
    EXPECT_FALSE(irf->modalFl) << c.what;
    EXPECT_EQ(maincolor.r, 10) << c.what << ": the main colour comes back";
    EXPECT_EQ(maincolor.b, 30) << c.what;
    switch (c.owner) {
      case WND_RCLICK_LAYER:
        EXPECT_EQ(L(0).colorTag, tagOf(c.r, c.g, c.b)) << c.what;
        EXPECT_EQ(L(1).colorTag, tagOf(c.r, c.g, c.b)) << c.what;
        EXPECT_EQ(L(2).colorTag, kDefaultColorTag) << c.what << ": not selected";
        break;
      case WND_BRUSHES:
        // Brush labels are stored in 0..1, so they are multiplied by 255 before comparison.
        EXPECT_FLOAT_EQ(brushf[0].tagColor.r * 255, c.r) << c.what;
        EXPECT_FLOAT_EQ(brushf[0].tagColor.b * 255, c.b) << c.what;
        EXPECT_TRUE(brushf[0].changed) << c.what;
        break;
      case WND_UP:
        EXPECT_EQ(irf->qmaskColor[0], c.r) << c.what;
        EXPECT_EQ(irf->qmaskColor[1], c.g) << c.what;
        EXPECT_EQ(irf->qmaskColor[2], c.b) << c.what;
        break;
    }
  }
  // The brush labels go to the selected brushes when there are any, else to the current one.
  D().colorMode = 0;
  // With brushes 1 and 2 selected, red goes to those two only, and current brush 0 stays black.
  brtool.brbundle = {1, 2};
  for (int i = 0; i < 3; i++) brushf[size_t(i)].tagColor = _rgbaf{0, 0, 0, 1};
  open(WND_BRUSHES, true);
  pick(255, 0, 0);
  clickOk();
  EXPECT_EQ(brushf[0].tagColor.r, 0);
  EXPECT_EQ(brushf[1].tagColor.r, 1);
  EXPECT_EQ(brushf[2].tagColor.r, 1);
  brtool.brbundle.clear();
  currentBrush = oldBrush;
  brush = oldBrushPointer;
  brushf.clear();
}

TEST_F(QuickPicker, TheRestoreMarkerDecidesWhetherThePickedColourStays) {
  for (bool restore : {true, false}) {
    maincolor = _rgbaf{10, 20, 30, 255};
    open(WND_RCLICK_LAYER, restore);
    // Opening writes the restore choice into oldColor.a, as 255 or the keep marker; closing sets
    // it back to 255. For this owner, fastColorEntry is -1.
    EXPECT_EQ(irf->oldColor.a, restore ? 255 : kKeepPickedColour);
    EXPECT_EQ(fastColorEntry, -1);
    pick(200, 100, 0);
    u.press(1205, 425);  // a press on another window is a press outside: it delivers like OK
    u.release(1205, 425);
    EXPECT_FALSE(popup().visible) << restore;
    EXPECT_EQ(L(1).colorTag, tagOf(200, 100, 0)) << restore;
    EXPECT_EQ(maincolor.r, restore ? 10 : 200) << restore;
    EXPECT_EQ(irf->oldColor.a, 255);
  }
}

TEST_F(QuickPicker, ACanvasDragPicksAndKeepsThePopupUntilAPressOutside) {
  // Left half red, right half blue, the view at 1:1 from the window's corner.
  _DOCUMENT& d = D();
  // At zoom 1 with no offset or rotation, a screen point maps to the same document pixel. Columns
  // below 128 of the 256-wide image are red, the rest blue.
  d.canvas.offsetX = 0, d.canvas.offsetY = 0, d.canvas.zoom = 1, d.canvas.rotation = 0;
  ASSERT_NE(d.renderData, nullptr);
  for (int i = 0; i < 256 * 256; i++) {
    uint8_t* p = d.renderData + size_t(i) * 4;
    const bool left = i % 256 < 128;
    p[0] = left ? 255 : 0, p[1] = 0, p[2] = left ? 0 : 255, p[3] = 255;
  }
  // Window 47 is placed at (600, 600) so that the later press at (650, 650) lands outside the
  // pop-up.
  u.place(47, 600, 600, 100, 100);  // a window somewhere off the canvas
  maincolor = _rgbaf{10, 20, 30, 255};
  D().lbundle.arr = {1};
  open(WND_RCLICK_LAYER, true);
  // The press at x 40 picks red, and the drag to x 200 picks blue. The release keeps the pop-up
  // open; only the outside press closes it, leaving the last pick on the tag.
  u.move(40, 200);
  u.press(40, 200);
  EXPECT_TRUE(popup().visible) << "a press on the canvas picks";
  EXPECT_EQ(maincolor.r, 255);
  EXPECT_EQ(L(1).colorTag, tagOf(255, 0, 0)) << "the tag follows the pick";
  u.drag(200, 200);
  EXPECT_EQ(maincolor.b, 255);
  u.release(200, 200);
  EXPECT_TRUE(popup().visible);
  u.press(650, 650);
  u.release(650, 650);
  EXPECT_FALSE(popup().visible);
  EXPECT_EQ(L(1).colorTag, tagOf(0, 0, 255));
  EXPECT_EQ(maincolor.r, 10) << "the next stroke keeps the earlier main colour";
}

TEST_F(QuickPicker, TheLayerMenuOpensItOnTheCurrentLayersTag) {
  L(1).colorTag = tagOf(0, 128, 255);
  maincolor = _rgbaf{10, 20, 30, 255};
  u.place(47, 300, 100, 230, 600);
  notRealDrawFl = true;
  // Lays out the menu so the tag-colour check has a position, then clicks its centre with the menu
  // active and modal.
  wnd[47].drawObjects();
  notRealDrawFl = false;
  const _cheack& c = wnd[47].cheacks[LMENU_TAG_COLOUR];
  ASSERT_TRUE(c.enabled);
  const float x = 300 + c.x + c.w / 2, y = 100 + c.y + c.h / 2;
  irf->activeWnd = 47, irf->modalFl = true;
  u.move(x, y);
  u.press(x, y);
  u.release(x, y);
  EXPECT_FALSE(wnd[47].visible);
  EXPECT_TRUE(popup().visible);
  EXPECT_EQ(popup().wndParam, WND_RCLICK_LAYER);
  EXPECT_EQ(maincolor.g, 128) << "the picker starts on the tag";
  EXPECT_EQ(irf->oldColor.r, 10) << "and puts the main colour back afterwards";
}

TEST_F(QuickPicker, FollowsThePanelsShapeAndPlacesItsButtons) {
  open(WND_RCLICK_LAYER, true);
  for (uint8_t t : {1, 0}) {
    // The pop-up copies the panel's triangle setting each time it is laid out, in both directions.
    wnd[4].pickers[0].triangle = t;
    notRealDrawFl = true;
    popup().drawObjects();
    notRealDrawFl = false;
    EXPECT_EQ(popup().pickers[0].triangle, t);
  }
  // The 250 width follows panel 4 as placed in SetUp. OK sits at 250 / 2 - 40 = 85 and y 270, and
  // button 0 at a sixth of the width.
  EXPECT_FLOAT_EQ(popup().width, 250);
  EXPECT_FLOAT_EQ(popup().height, 300);
  const _button& ok = popup().buttons[1];
  EXPECT_FLOAT_EQ(ok.x, 250 / 2 - 40);
  EXPECT_FLOAT_EQ(ok.y, 270);
  EXPECT_FLOAT_EQ(popup().buttons[0].x, 250 / 6.0f);
  EXPECT_LT(popup().pickers[0].cy + popup().pickers[0].outerRadius, ok.y) << "the ring stays above OK";
}

TEST_F(QuickPicker, ALibraryEntryTakesTheMainColourAsItIsWithTheDocumentsMode) {
  const _collib saved = collib;
  // A fresh library with at least two entries. The real one is restored at the end.
  collib = _collib();
  ASSERT_GE(collib.getSize(), 2);
  for (int lab : {0, 1}) {
    D().colorMode = lab;
    // Opened with restore false, so the pick stays the main colour. Entry 1 is chosen after
    // opening, because opening clears fastColorEntry.
    open(WND_COLORLIB, false);
    fastColorEntry = 1;
    pick(140, 180, 170);
    clickOk();
    // The library stores the bytes divided by 255 unchanged in both modes, and records the mode
    // alongside.
    EXPECT_NEAR(collib.colors[1].color.r * 255, 140, 0.01) << lab;
    EXPECT_NEAR(collib.colors[1].color.b * 255, 170, 0.01) << lab;
    EXPECT_EQ(collib.colors[1].colorMode, lab);
    EXPECT_EQ(irf->activeWnd, WND_COLORLIB);
    EXPECT_EQ(maincolor.r, 140) << "the picked colour stays the main colour";
  }
  collib = saved;
}
