// Quick mask: the selection edited as a grey layer in the reserved slot 299 with the painting
// tools, then turned back into a selection. Entering and leaving are one undo step each.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/_globalMATH.h"

class _DOCUMENT;

inline constexpr int QMASK_SLOT = 299;

class _qmask {
 public:
  uint8_t active = 0;
  int32_t layer = -1;          // QMASK_SLOT while active
  int32_t previousLayer = 0;   // current before entering
  _rgbaf savedMain{0, 0, 0, 255}, savedSecond{255, 255, 255, 255};

  // Enters: the selection becomes the grey layer, the colours black and white. Refused at 299
  // layers and while the underlayer split is pending.
  void Start();
  // Leaves (nothing when not active): the layer's grey becomes the selection and the layer goes.
  void Confirm(bool fullRefresh);
  // Writes the selection into the current (quick-mask) layer and deselects.
  void fillByMdat();
  // Frees every tile of a slot and clears its deleted state.
  void clearQLayer(int slot);
  // The menu item and its key: leaves when active, else enters.
  void toggle() { active ? Confirm(false) : Start(); }
  void changeColorsToBW();
  void returnColors();

 private:
  _DOCUMENT* owner() const;
};

// The stack a file holds, bottom first, as slots (-3 where a position has none): every stack
// position but the quick-mask layer, which is the selection being edited and never a layer of the
// document. Every writer, export and autosave walks this.
std::vector<int> savedStack(const _DOCUMENT& d);
// The current layer a file records: while the quick mask is on, the layer it was entered from.
int savedCurrentLayer(const _DOCUMENT& d);
