// Window 47, the layer context menu: opened by the layers panel's menu button (centred on the
// pointer) and by a right press on a layer row (at the pointer). Its items run the layer commands
// on the current document; the ones whose command is not built yet are greyed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "selection/_selection.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_itemlayer.h"
#include "ui/_sheet.h"
#include "windows/_wnd-rclicklayer.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

// Item height, menu width and the y of the first item, in window units.
constexpr float kItemH = 16, kMenuW = 230, kTop = 7;

// Caption text and icon of each item, in menu order.
constexpr struct {
  int text, icon;
} kItems[LMENU_COUNT] = {
    {149, 32}, {150, 12}, {153, 44}, {322, 43}, {349, 45}, {151, 31}, {350, 81}, {357, 89}, {152, 4},
    {217, 50}, {217, 50}, {217, 50}, {424, 151}, {426, 44}, {434, 31}, {468, 29}, {469, 98}, {530, 127},
    {624, 130}, {202, 58}, {500, -1}, {746, 150}, {754, 59}, {757, 63}, {217, 50},
};

// Exactly one layer in the selection and the current layer a folder: the select slots then stand
// for folder commands and two items leave the menu.
bool singleFolder(_DOCUMENT& d) { return d.lbundle.cnum() == 1 && validSlot(d, d.CL) && d.layers[d.CL].folder; }

// Slots in the selection that are not valid are skipped; a true result adds the reset item and 22
// to the height.
bool anyTagSet(_DOCUMENT& d) {
  d.lbundle.cnum();
  for (int32_t s : d.lbundle.arr)
    if (validSlot(d, s) && d.layers[s].colorTag != kDefaultColorTag) return true;
  return false;
}

}  // namespace

// Items answering false are drawn greyed and disabled, though they keep their place in the menu.
bool layerMenuItemBuilt(int item) {
  switch (item) {
    case LMENU_FLIP_H:    // pending: Flip waits for its guard against flipping folders
    case LMENU_FLIP_V:
    case LMENU_EXPORT:      // pending: quick export of a layer
    case LMENU_SOLO:        // pending: solo view
    case LMENU_ISOLATE:     // pending: isolate view
      return false;
    default:
      return true;
  }
}

void _wnd::createObj_rclickLayer() {
  x = 10, y = 20;
  // The plain case (no mask, one layer, no folder, no tags) gives 592; the drawing pass sets the
  // real height each time.
  width = kMenuW, height = float(layerMenuHeight(false, 1, false, false));
  popup = 1;
  captionHeight = 0;
  visible = 0;
  resizable = 0;
  // One entry per LMENU value, none of them a toggle, so the handler can index cheacks by item
  // number.
  cheacks.assign(LMENU_COUNT, _cheack());
  for (int i = 0; i < LMENU_COUNT; i++) {
    _cheack& c = cheacks[size_t(i)];
    c.owner = WND_RCLICK_LAYER;
    c.toggle = false;
    c.icon = kItems[i].icon;
    c.caption = loc ? std::wstring(loc[kItems[i].text]) : std::wstring();
  }
}

// Fixed heights rather than sums of the layout: mask 342, single folder 522, otherwise 589 for
// several layers or 592 for one; tags add one 22-unit row, so two tagged layers give 611.
int layerMenuHeight(bool mask, int bundleSize, bool singleFolder, bool tagged) {
  if (mask) return 342;
  int h = singleFolder ? 522 : (bundleSize > 1 ? 589 : 592);
  if (tagged) h += 22;
  return h;
}

namespace {

// x of an item left out of the current order; the drawing skips such items.
constexpr int kHidden = -1000;
constexpr int kSep = -1;  // a separator in a layout list

// The items in their order down the menu, kSep between groups.
std::vector<int> menuOrder(bool mask, bool singleFolder, bool tagged) {
  // A mask layer's list has no separators and a fixed set of 15 items.
  if (mask)
    return {LMENU_DUPLICATE, LMENU_NEW_LAYER, LMENU_NEW_FOLDER, LMENU_MERGE, LMENU_LOCK_POSITION, LMENU_DELETE,
            LMENU_SELECT, LMENU_SELECT_ADD, LMENU_SELECT_SUBTRACT, LMENU_MASK_OR_GROUP, LMENU_FLIP_H, LMENU_FLIP_V,
            LMENU_CLEAR, LMENU_EXPORT, LMENU_SELECT_INTERSECT};
  std::vector<int> o = {LMENU_NEW_LAYER, LMENU_NEW_FOLDER, LMENU_DELETE, LMENU_RENAME, kSep,
                        LMENU_DUPLICATE, LMENU_MERGE, LMENU_DROP_DOWN, LMENU_MERGE_VISIBLE, kSep,
                        LMENU_NEW_MASK, LMENU_CLIPPING, kSep,
                        LMENU_LOCK_ALPHA, LMENU_LOCK_POSITION, LMENU_SOLO, LMENU_ISOLATE, kSep};
  // With a single folder only two select slots appear; setLooks relabels them and the handler maps
  // them to ungroup and merge group.
  if (singleFolder)
    o.insert(o.end(), {LMENU_SELECT, LMENU_SELECT_ADD, kSep});
  else
    o.insert(o.end(), {LMENU_SELECT, LMENU_SELECT_ADD, LMENU_SELECT_SUBTRACT, LMENU_SELECT_INTERSECT, kSep});
  o.insert(o.end(), {LMENU_MASK_OR_GROUP, LMENU_FLIP_H, LMENU_FLIP_V, kSep});
  if (!singleFolder) o.insert(o.end(), {LMENU_EXPORT, kSep});
  o.insert(o.end(), {LMENU_CLEAR, kSep, LMENU_TAG_COLOUR});
  if (tagged) o.push_back(LMENU_RESET_TAGS);
  return o;
}

void setLook(_cheack& c, int text, int icon) {
  c.caption = loc ? std::wstring(loc[text]) : std::wstring();
  c.icon = icon;
}

// The captions and icons that depend on the layer, over the built ones.
void setLooks(std::vector<_cheack>& items, const _DOCUMENT& d, bool mask, bool singleFolder) {
  // Every slot first gets back its kItems look, so a label set for a mask or a folder on an
  // earlier pass does not stay.
  for (int i = 0; i < LMENU_COUNT; i++) setLook(items[size_t(i)], kItems[i].text, kItems[i].icon);
  if (mask) {
    // For a mask the duplicate slot shows the mask's visibility, and the handler turns it into
    // disableEnableMask.
    const bool shown = d.layers[d.CL].visible != 0;
    setLook(items[LMENU_DUPLICATE], shown ? 627 : 626, shown ? 132 : 25);
    setLook(items[LMENU_MERGE], 434, 154);
    return;
  }
  setLook(items[LMENU_DUPLICATE], singleFolder ? 539 : 153, 44);
  setLook(items[LMENU_MERGE], 322, 43);
  if (singleFolder) {
    setLook(items[LMENU_SELECT], 537, 120);
    setLook(items[LMENU_SELECT_ADD], 538, 43);
  }
  setLook(items[LMENU_MASK_OR_GROUP], 536, 12);
  setLook(items[LMENU_FLIP_H], 468, 29);
  setLook(items[LMENU_FLIP_V], 469, 98);
  // pending: text 664 and icon 143 on item 17 while a text layer is in the selection, once text
  // layers exist
  setLook(items[LMENU_CLEAR], 530, 127);
  setLook(items[LMENU_TAG_COLOUR], 500, 26);
}

}  // namespace

// The same pass measures and draws; openLayerMenu runs it with measuring set to learn the size
// before placing the menu.
void _wnd::drawObjects_rclickLayer() {
  _DOCUMENT* d = currentDoc();
  const bool any = d && validSlot(d, d->CL) && cheacks.size() >= size_t(LMENU_COUNT);
  const bool mask = any && d->layers[d->CL].mask;
  const bool folder1 = any && singleFolder(*d);
  const bool tagged = any && !mask && anyTagSet(*d);
  width = kMenuW;
  // Without a valid current layer the height is taken for one plain layer and nothing is placed or
  // drawn.
  height = float(layerMenuHeight(mask, any ? d->lbundle.cnum() : 1, folder1, tagged));
  if (!any) return;
  setLooks(cheacks, *d, mask, folder1);
  for (int i = 0; i < LMENU_COUNT; i++) {
    _cheack& c = cheacks[size_t(i)];
    // Every item starts hidden; only those named by menuOrder get a place below.
    c.x = kHidden;
    bool on = layerMenuItemBuilt(i);
    // Subtract and intersect are also turned off for a single folder, matching their absence from
    // its order.
    if (on && (i == LMENU_SELECT_SUBTRACT || i == LMENU_SELECT_INTERSECT)) on = !folder1;
    c.enabled = on;
    c.textColor = on ? themeColour(BLACK) : darken(themeColour(DARKWHITE), 0.85f);
  }
  // Items 16 high, 6 apart; a separator 6 below an item, the next item 7 below it.
  std::vector<float> seps;
  float next = kTop;
  // Each item takes 22 units and each separator 7: the first four items land at 7, 29, 51 and 73,
  // the separator at 95, the next item at 102.
  for (int i : menuOrder(mask, folder1, tagged)) {
    if (i == kSep) {
      seps.push_back(next);
      next += 7;
      continue;
    }
    _cheack& c = cheacks[size_t(i)];
    c.x = 0, c.y = next, c.w = width, c.h = kItemH;
    next = std::trunc(c.y + c.h + 6);
  }
  if (measuring || notRealDrawFl) return;
  drawRectSimple(0, 0, width, height, colors[0], 0, 0);
  for (float y : seps) drawRazdelitel(8, y, width - 8, y, colors[0], 1);
  for (_cheack& c : cheacks)
    if (c.x != kHidden) c.draw();
  // The +, - and x marks go at x 90 beside the select variants, one unit higher in the mask
  // layout.
  const float signY = mask ? 11 : 12;
  const struct {
    int item;
    const wchar_t* sign;
  } signs[] = {{LMENU_SELECT_ADD, L"+"}, {LMENU_SELECT_SUBTRACT, L"-"}, {LMENU_SELECT_INTERSECT, L"x"}};
  for (const auto& g : signs) {
    const _cheack& c = cheacks[size_t(g.item)];
    if (c.x != kHidden) drawText(90, c.y + signY, 1, c.textColor, g.sign);
  }
  // A square swatch of side h - 2 = 14 after the caption indent shows the current layer's tag,
  // light grey for the default tag.
  if (!mask) {
    const _cheack& c = cheacks[LMENU_TAG_COLOUR];
    const uint32_t tag = d->layers[d->CL].colorTag;
    drawRectSimple(c.x + float(c.textIndent) + 7, c.y + 1, c.h - 2, c.h - 2,
                   tag == kDefaultColorTag ? themeColour(LIGHTGRAY) : unpackColorTag(tag), 0, 0);
  }
}

// Each hit runs its command and closes the menu; while a split is pending (splitPending non-zero)
// the command is skipped but the menu still closes.
void _wnd::getMessage_rclickLayer(unsigned msg) {
  _DOCUMENT* d = currentDoc();
  if (msg == MSG_PRESSED_OUTSIDE || !d || !validSlot(d, d->CL) || cheacks.size() < size_t(LMENU_COUNT)) {
    if (msg == MSG_PRESSED_OUTSIDE) closeLayerMenu();
    return;
  }
  const bool rebuilding = d->splitPending != 0;
  auto hit = [&](int i) { return cheacks[size_t(i)].getMessage(msg); };
  _layer& cur = d->layers[d->CL];
  // Exclusive items first, each on its own.
  if (hit(LMENU_LOCK_ALPHA)) {  // the current layer only, not the selection
    cur.preserveOpacity = cur.preserveOpacity ? 0 : 1;
    return closeLayerMenu();
  }
  if (hit(LMENU_LOCK_POSITION)) {
    cur.locked = cur.locked ? 0 : 1;
    return closeLayerMenu();
  }
  if (hit(LMENU_MERGE)) {
    if (!rebuilding) d->collapseLayer();
    return closeLayerMenu();
  }
  if (hit(LMENU_DUPLICATE)) {
    if (!rebuilding) {
      if (cur.mask)
        d->disableEnableMask(d->CL);
      else
        duplicateCommand(true);
    }
    return closeLayerMenu();
  }
  if (hit(LMENU_CLIPPING)) {
    if (!rebuilding) clippingLayerOnOff();
    return closeLayerMenu();
  }
  if (hit(LMENU_DROP_DOWN)) {
    if (!rebuilding) d->dropToDownLayer();
    return closeLayerMenu();
  }
  // Then the chain.
  if (hit(LMENU_NEW_LAYER)) {
    if (!rebuilding) newLayer();
    return closeLayerMenu();
  }
  if (hit(LMENU_NEW_FOLDER)) {
    if (!rebuilding) newFolder();
    return closeLayerMenu();
  }
  if (hit(LMENU_NEW_MASK)) {
    if (!rebuilding && !cur.mask) newMaskLayer();
    return closeLayerMenu();
  }
  if (hit(LMENU_DELETE)) {
    if (!rebuilding) deleteLayer();
    return closeLayerMenu();
  }
  // The meaning of the select slots depends on singleFolder at the time of the press, the same
  // test the drawing used to label them.
  if (singleFolder(*d)) {
    if (hit(LMENU_SELECT)) {
      if (!rebuilding) d->ungroupFolder();
      return closeLayerMenu();
    }
    if (hit(LMENU_SELECT_ADD)) {
      if (!rebuilding) d->mergeGroup();
      return closeLayerMenu();
    }
  } else {
    const int modes[][2] = {{LMENU_SELECT, SELECT_NEW},
                            {LMENU_SELECT_ADD, SELECT_ADD},
                            {LMENU_SELECT_SUBTRACT, SELECT_SUBTRACT},
                            {LMENU_SELECT_INTERSECT, SELECT_INTERSECT}};
    for (const auto& m : modes)
      if (hit(m[0])) {
        if (!rebuilding) d->selectOnLayerCtrl(d->CL, m[1]);
        return closeLayerMenu();
      }
  }
  // The menu closes before the rename starts, so the layers window becomes the active one for text
  // input.
  if (hit(LMENU_RENAME)) {
    if (!rebuilding) {
      closeLayerMenu();
      startLayerRename();
    }
    return;
  }
  if (hit(LMENU_MERGE_VISIBLE)) {
    if (!rebuilding) d->ctrlAltShiftE();
    return closeLayerMenu();
  }
  if (hit(LMENU_MASK_OR_GROUP)) {
    if (!rebuilding) {
      if (d->lbundle.cnum() == 1 && cur.mask)
        d->collapseLayer();
      else
        d->groupLayersToFolder();
    }
    return closeLayerMenu();
  }
  if (hit(LMENU_CLEAR)) {
    // pending: text layers in the selection are rasterized instead once text layers exist
    if (!rebuilding) clearCurrentLayerContent();
    return closeLayerMenu();
  }
  if (hit(LMENU_TAG_COLOUR)) {
    // The quick picker starts on the current layer's tag and gives the tags the colour it ends on.
    closeLayerMenu();
    irf->showFastColorPicker(mousex - 50, mousey - 50, WND_RCLICK_LAYER, true);
    const uint32_t t = cur.colorTag;
    // The tag is read byte by byte from the low end: 0x00C08040 gives 64, 128, 192.
    unsigned char rgb[3] = {uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16)};
    colorDop(rgb);
    return;
  }
  if (hit(LMENU_RESET_TAGS)) {
    // Every valid slot of the selection is reset, not only the current layer.
    for (int32_t s : d->lbundle.arr)
      if (validSlot(d, s)) d->layers[s].colorTag = kDefaultColorTag;
    return closeLayerMenu();
  }
}

void closeLayerMenu() {
  if (!wnd) return;
  wnd[WND_RCLICK_LAYER].visible = 0;
  // Modality is cleared only when this menu is the active window, so another modal window keeps
  // it.
  if (irf && irf->activeWnd == WND_RCLICK_LAYER) irf->modalFl = false;
  wnd[WND_LAYERS].redraw = 1;
}

void openLayerMenu(int x, int y, bool centred) {
  if (!wnd || !irf) return;
  _wnd& m = wnd[WND_RCLICK_LAYER];
  // A measuring pass sizes the menu for the current layer without drawing, so centring uses the
  // real size: a menu 592 high centred on y = 400 opens at y = 104.
  m.measuring = 1;
  m.drawObjects();
  m.measuring = 0;
  if (centred) x -= int(m.width / 2), y -= int(m.height / 2);
  showMenuWnd(WND_RCLICK_LAYER, x, y);
}

void startLayerRename() {
  _DOCUMENT* d = currentDoc();
  if (!wnd || !irf || !d || !validSlot(d, d->CL)) return;
  _wnd& p = wnd[WND_LAYERS];
  if (p.sheets.empty() || p.edits.empty()) return;
  // The row is shown before its position is read, so the edit lands on it.
  showLayerRow(d->CL);
  _sheet& list = p.sheets[0];
  if (size_t(d->CL) >= list.layerItems.size()) return;
  const _itemlayer& row = list.layerItems[size_t(d->CL)];
  const float R = float(irf->layerRowHeight);
  _edit& e = p.edits[0];
  // The edit starts 2R + 1 in from the row's left and is 2R + 5 narrower: with R = 40 it starts 81
  // in, 85 narrower.
  e.x = list.x + row.x + 2 * R + 1;
  e.y = R / 2 + list.y + row.y - 10;
  e.w = row.w - 2 * R - 5;
  e.h = irf->uiFontSize * 1.6f;
  // The edit starts on the layer's current name, as both its text and its committed value.
  e.text = e.committed = d->layers[d->CL].name;
  irf->activeWnd = WND_LAYERS;
  irf->startInputText(WND_LAYERS, 0);
}
