// Copy and paste of pixels: the program's own clipboard, and pasting an image into a document
// (src/files/_clipboard.cpp).
#pragma once

#include <cstdint>

class _DOCUMENT;

// The largest side of an image that can be pasted; a larger one is refused before anything is
// allocated.
inline constexpr int kMaxPasteSide = 30000;

class _clipboard {
 public:
  uint8_t* data = nullptr;  // width x height pixels B, G, R, A (alpha already taken by the selection)
  int32_t sourceDoc = 0;    // document slot the pixels came from
  int32_t width = 0, height = 0;
  uint8_t hasData = 0;
  int32_t x = 0, y = 0;     // the copied rectangle's top-left corner in the source document
  int32_t colourMode = 0;   // the source document's colour mode

  _clipboard() = default;
  ~_clipboard() { drop(); }
  _clipboard(const _clipboard&) = delete;
  _clipboard& operator=(const _clipboard&) = delete;
  // Frees the pixels: the next paste reads the system clipboard.
  void drop();
};

extern _clipboard clip;

// Where a w x h image pasted into d lands when it keeps no place of its own: at the origin when it
// is wider and taller than the canvas; centred in the canvas when the canvas shows whole in the
// free view between the docked panels; otherwise centred on that view's centre and kept inside
// the canvas (0 when it cannot be).
void pastePosition(const _DOCUMENT& d, int w, int h, int& x, int& y);

// Pastes w x h pixels B, G, R, A, already in the document's colour mode, into the current
// document at (x, y): into the current mask layer by grey value when it is the only selected layer,
// or into the quick mask; otherwise into a new layer above the current one, made with the dropped
// selection as one undo step. Pixels of alpha 0 are skipped. False, with nothing changed, when the
// document refuses layer changes or has no room for a layer.
bool pasteIntoCurrentDocument(const uint8_t* bgra, int w, int h, int x, int y);

// Copy (false, false), copy merged (false, true) and cut (true, false) of the selected pixels into
// clip, and onto the system clipboard as they show over white. Without a selection only the merged
// copy acts (on the whole canvas); a layer copy is trimmed to the layer's visible pixels; an empty
// rectangle copies nothing. When memory fails, "Not enough memory" and clip and the layer stay.
void setClipBoard(bool cut, bool merged);
// What other programs get for a copied pixel B, G, R, A: its colour over white (from Lab first in
// a Lab document), B, G, R, 255.
void pasteboardPixel(const uint8_t* bgra, bool lab, uint8_t* out);
// Tests refuse the copy's allocations here to see it fail cleanly.
extern bool (*clipAllocationRefused)(uint64_t bytes);
// Pastes the program's own clipboard, or the system's image while the own one is empty.
void getClipBoard();
