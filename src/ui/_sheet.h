// The one scrolling list control of the interface (`_sheet`) with its generic entry (`_item`) and
// folder header (`_folder`). A window embeds its lists by value; what a list shows, how it lays its
// entries out and what a choice does follow from the owner window's id and the list index.
//
// Layout and hit-test geometry are computed apart from drawing (`layout`, `thumbRect`), so the
// scrolling and choice rules run without a GL context.
//   _sheet.cpp           record, layout, drawing, messages, scrolling, choices
//   _sheet-swatches.cpp  the swatches kind (window 36)
//   _sheet-layers.cpp    the layer kind (window 9), with _itemlayer.cpp and _sheet-layerdrop.cpp
//   _sheet-brushes.cpp   the brush kind (window 11), entries in _itembrush.h
//   _sheet-resources.cpp the texture and tip libraries (windows 14 and 12), placed by _reslists.h
//   _sheet-collib.cpp    the colour library (window 62), entries in _itemcollib.h
//   _INTERFACE-lists.cpp the per-tick list service and the helpers of the layer and library lists
#pragma once
#include <cstdint>
#include <vector>

#include "platform/_globalMATH.h"
#include "ui/_button.h"
#include "ui/_itemlayer.h"
#include "ui/_itembrush.h"
#include "ui/_itemcollib.h"
#include "ui/_reslists.h"
#include "platform/_toolids.h"  // the lists' interaction states (TOOL_LIST_...)

// The list-scrolling option of the interface.
inline constexpr int LIST_SCROLL_DRAG = 0, LIST_SCROLL_DRAG_AND_BARS = 1, LIST_SCROLL_BARS = 2;

// The generic entry.
class _item {
 public:
  float x = 0, y = -10000, w = 1, h = 1;  // list units; off screen until a layout places it
  int32_t texture = -1;  // -2 a plain rectangle in `colour`, -1 untextured, else a GL texture tinted
  const wchar_t* caption = nullptr;  // not owned
  bool hover = false;
  int32_t owner = 0;
  int32_t folder = -1;   // the folder it is shown under
  _rgbaf colour;
  bool visible = true;   // an invisible entry takes no messages and grid layouts skip it
  int32_t listIndex = 0;
  int32_t value = 0;     // kind-specific

  void draw();
  // True when pressed (513, 516), or released (514) after a press that started inside.
  bool getMessage(unsigned msg);
  void onDblClick();
};

// The folder header.
class _folder {
 public:
  float x = 0, y = -10000, w = 1, h = 1;
  int32_t iconClosed = 12, iconOpen = 13;
  bool hover = false, open = true;
  const wchar_t* name = nullptr;  // not owned
  int32_t owner = 0;
  bool enabled = true;   // a disabled folder takes no messages
  int32_t listIndex = 0;
  _rgbaf colour;         // theme colour 5 at construction

  _folder();
  void draw();
  // True when clicked: a left release after a press inside (which toggles it, except on the
  // second click of a double click) or a right press.
  bool getMessage(unsigned msg);
};

// Where the scroll bar's parts lie, in list units.
struct _sheetbar {
  float u = 0;                          // bar width, 0 without scroll bars
  float thumbX = 0, thumbY = 0, thumbW = 0, thumbH = 0;
  bool thin = false;                    // the thin coasting thumb shown without scroll bars
};

class _sheet {
 public:
  bool entryPressed = false;   // a kind's handler saw a press on an entry (a possible drag)
  float x = 0, y = 0, w = 100, h = 100;  // in the owner window's unscaled units
  int32_t owner = 0;
  float offset = 0;            // scroll offset, never above 0, added to every laid-out y
  float contentHeight = 100;   // height of all laid-out entries at the last layout
  float pressX = 0, pressY = 0;  // press on an entry; -1000: no entry anchor (the hand key)
  int32_t dropTarget = 0, dropGroup = -1;
  bool gridView = false;
  _rgbaf background, second;   // theme colour 4 at construction
  int32_t listIndex = 0;
  std::vector<_item> items;
  std::vector<_folder> folders;
  std::vector<_itembrush> brushItems;  // one per entry of brushf
  _button up, thumb, down;
  _sheetbar bar;               // the scroll bar as the last layout placed it

  _sheet();
  // Prepares the scroll buttons once the owner and list index are set.
  void init();
  // Lays out, then draws into its own viewport inside the owner window's texture.
  void draw();
  // The drawing's geometry alone: scroll bar, kind layout, content height and offset clamp.
  // Safe without GL; draw() calls it.
  void layout();
  void getMessage(unsigned msg);
  // Applies entry `index` for the owner; msg is 514, 516, or 0 when called directly.
  void takeResult(int index, unsigned msg);
  // Edge scroll while an entry of height `entryH` is dragged: y is its top in list units and
  // `top` the height of the upper trigger band.
  void calcSdvigOnSwap(float y, float top, float entryH);
  // min(0, max(offset, h - content)): short content stays at the top, the last entry never rises
  // above the bottom edge.
  void clampOffset();
  // Scroll bar width for the current scroll-bars setting.
  float barWidth() const;

  // ---- The swatches kind (window 36) ----
  void initForSwatches();
  // Places the four groups and computes their colours; returns the content height.
  float layoutItemsForSwatches(float barWidth);
  float drawItemsForSwatches(float barWidth);

  // ---- The layer kind (window 9) ----
  std::vector<_itemlayer> layerItems;  // one per layer slot
  _layerframe layerFrame;              // the stack as the last layout saw it
  _dropplace layerDrop;                // where the running drag would land
  void initForLayers();
  // Rows, metrics and (while a layer drag runs) the drop place; returns the content height + 2.
  float layoutItemsForLayers(float barWidth);
  float drawItemsForLayers(float barWidth);
  void getMessage_forLayers(unsigned msg);
  void drawSwapPreviewOpacity_forLayers(float x, float y, int slot);

  // ---- The brush kind (window 11) ----
  void initForBrushes();
  // Places the current category's entries as rows or grid cells, hides the rest; returns the
  // content height.
  float layoutItemsForBrushes(float barWidth);
  float drawItemsForBrushes(float barWidth);
  void getMessage_forBrushes(unsigned msg);

  // ---- The colour library (window 62), _sheet-collib.cpp ----
  std::vector<_itemcollib> collibItems;  // one per library entry, by entry index
  _collibdrop collibDrop;                 // where the running drag would land
  // Rows or grid cells from the highest position down; returns the content height.
  float layoutItemsForCollib(float barWidth);
  float drawItemsForCollib(float barWidth);

  // ---- The texture and tip libraries (windows 14 and 12), _sheet-resources.cpp ----
  // List 0 of each: the library under folder headers. List 1: the brush's own textures (14) or the
  // current pack's forms (12). List 2 of window 12: the packs.
  _resshape resShape;  // list 0's shape at the last layout
  _resdrop resDrop;    // where the running drag of list 0 would land
  // One entry per texture or tip and one folder per folder name, the remembered folder states
  // restored. keepFolders: the folder headers stay when their number has not changed.
  void initForTextures();
  void initForBrforms(bool keepFolders);
  // One entry per pack of bfp (entry 0 the current brush's own) and one folder per pack folder.
  void initForBfpacks();
  // Places folders and entries in the arrangement lists' order, and while an entry or folder is
  // dragged the place it would land; returns the content height.
  float layoutItemsForResources(float barWidth);
  float layoutItemsForTextures_pack(float barWidth);
  float layoutItemsForBrformsPack(float barWidth);
  float layoutItemsForBrformsPack2(float barWidth);
  void drawItemsForTextures(float barWidth);
  void drawItemsForTextures_pack(float barWidth);
  void drawItemsForBrforms(float barWidth);
  void drawItemsForBrformsPack(float barWidth);
  void drawItemsForBrformsPack2(float barWidth);
  // Press, drag and drop in list 0 of windows 14 and 12, before the generic handling; true when
  // the message ended there (a drag runs or was dropped).
  bool getMessage_forTextures(unsigned msg);
  bool getMessage_forBrforms(unsigned msg);

 private:
  bool barsShown = false;  // scroll bars in force for this layout
  bool folderPressed = false;  // the library lists: a press on a folder header may become its drag
  bool pointerInList();    // drawing offset must be the list's
  float layoutKind(float barWidth);
  void paintKind(float barWidth);
  void paintBar();
  void chooseEntries(unsigned msg);
  bool scrollBarMessage(unsigned msg);
  void chooseSwatch(int index);
  // The layer kind's drag: the copy's top in list units, the start by list-scrolling option, the drop.
  float dragCopyTop() const;
  void startLayerDrag(_DOCUMENT& d, unsigned msg, int option);
  void beginLayerDrag(_DOCUMENT& d, int slot);
  void dropLayer(_DOCUMENT& d);
  void chooseBrush(int index);
  bool getMessage_forResources(unsigned msg);
  void startResourceDrag(int state, int dragged);
  void dropResource();
  void chooseResource(int index);
  void drawFolderBandsForBrushes(float barWidth);
};

// The list `index` of window `window`, null when there is none.
_sheet* sheetOf(int window, int index);
