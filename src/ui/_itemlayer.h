// The layer list of the layers panel (window 9): one `_itemlayer` per layer slot, the per-frame
// picture of the stack the layout and the drop scan share, and where a dragged row would land.
//
// Geometry, click zones and the drop place are computed apart from drawing, so they run headless.
//   _itemlayer.cpp          metrics, drawing and click zones of one row
//   _sheet-layers.cpp       the list: layout, drawing, selection by a press, drag start
//   _sheet-layerdrop.cpp    the drop place scan and the drop itself
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class _DOCUMENT;

// Row height of the layer list for the row-size slider's value s in 0..1.
int layerRowHeightFor(float s);

// One row of the layer list, addressed by layer slot (never by row).
class _itemlayer {
 public:
  float x = 0, y = -10000, w = 1, h = 1;  // list units; off screen until the layout places it
  bool hovered = false;
  int32_t slot = 0;       // the layer record this entry shows
  int32_t owner = 9;      // window holding the list
  int32_t indent = 0;     // folder depth x (row height div 3)
  int32_t listIndex = 0;
  float thumbX = 0, thumbY = 0, thumbRight = 0, thumbBottom = 0, thumbW = 0, thumbH = 0;
  float iconSize = 0;
  float linkGap = 0;      // between a layer's thumbnail and its mask's
  float linkX = 0, linkY = 0, linkRight = 0, linkBottom = 0;
  float nameX = 0;

  // Thumbnail, icon and name geometry from the rectangle; a layer with a mask also places the
  // mask's entry in its row.
  void getMetrics();
  void draw();
  // Click zones; true when the click selects the row's layer (the list then makes it current).
  bool getMessage(unsigned msg);
  // Quick-mask mode: the eye and a Ctrl-click on the thumbnail still act, anything else leaves
  // quick mask. Never selects.
  void getMessage_forQmask(unsigned msg);
};

// What the layout needs of the stack, gathered once per frame: walking every folder for every
// slot (and the guides for every row) each frame of a drag costs far more than one frame allows.
class _layerframe {
 public:
  std::vector<int32_t> order;     // slot at each stack position, -3 where none
  std::vector<int32_t> depth;     // folder depth of each slot
  std::vector<uint8_t> hidden;    // inside a closed folder
  std::vector<int32_t> members;   // live members of each folder
  // Enclosing folders of each slot, outermost first: enclosing[first[s] .. first[s] + count[s]).
  std::vector<int32_t> enclosing, first, count;

  void build(const _DOCUMENT& d);
  int at(int pos) const { return pos >= 0 && pos < int(order.size()) ? order[size_t(pos)] : -3; }
};

// Where a dragged row would land, and how the list shows it.
struct _dropplace {
  int32_t target = -1;     // stack position, -1 none
  int32_t group = -1;      // folder slot that receives the layer, -1 the top level
  bool line = false;       // an insertion line at (lineX, lineY) ...
  float lineX = 0, lineY = 0;
  bool frame = false;      // ... or a frame around a closed folder's row
  float frameX = 0, frameY = 0, frameW = 0, frameH = 0;
};

// The drop place for dragged slot W whose copy's top is at list y `hy`, over rows laid out in
// `items` (indexed by slot) with row height R. Reads the document's bundle.
_dropplace layerDropPlace(const _DOCUMENT& d, const _layerframe& f, const std::vector<_itemlayer>& items,
                          int W, float hy, int R);

// Moves dragged slot W to stack position `target`, filed under `group` (-2 keeps the parent the
// move gives), with one undo step and its action record. False when the release checks refuse it;
// then nothing changes.
bool applyLayerDrop(_DOCUMENT& d, int W, int target, int group);
