// libFuzzer target over copy, cut and paste of pixels. An input is a 6-byte header and the pixels
// of an image as another program's clipboard hands it over:
//   byte 0, 1   width and height (each 0..255)
//   byte 2      bytes of padding after each row
//   byte 3      channels (any value; only 3 and 4 are images)
//   byte 4      what follows the paste: bit 0 selects the pasted layer's pixels, bit 1 copies
//               merged, bit 2 cuts instead of copying, bit 3 pastes into a lone mask layer, bit 4
//               pastes the copy into a second document
//   byte 5      the pasted image's place: x and y offset in 16-pixel steps (4 bits each)
// The pixels follow; a claim longer than the input is cut to whole rows. Whatever is pasted,
// copied or cut, undoing every step must bring back the one-layer document.
// Build and run: see fuzz/build.sh.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "document/_DOCUMENT.h"
#include "files/_clipboard.h"
#include "history/_ctrlz.h"
#include "selection/_selection.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{0, {}}; });
  WindowWidth = 1600, WindowHeight = 1000;
  return 0;
}

namespace {

// Undoes every step recorded after the first `keep`.
void undoAll(_DOCUMENT& d, int keep) {
  _ctrlz& h = d.undoHistory;
  for (int guard = 0; h.num > keep && guard < 64; guard++) {
    d.splitPending = 0;
    h.undo(h.num - 1, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int w = data[0], h = data[1], pad = data[2], channels = data[3], ops = data[4];
  const int x = (data[5] & 15) * 16 - 64, y = (data[5] >> 4) * 16 - 64;
  const uint8_t* pixels = data + 6;
  const size_t bytes = size - 6;
  const int stride = w * (channels == 3 ? 3 : 4) + pad;
  // The clipboard hands over whole rows of what it claims: never fewer bytes than that.
  const int rows = stride > 0 ? int(std::min<size_t>(h, bytes / size_t(stride))) : 0;

  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  if (!doc[1].init(200, 150, 1) || !doc[2].init(90, 300, 1)) std::abort();
  _DOCUMENT& d = doc[1];
  if (ops & 8) {
    newMaskLayer();
    d.splitPending = 0;
  }
  const int layers = d.numOflayers, records = d.undoHistory.num;
  clip.drop();

  d.splitPending = 0;
  const bool pasted = macPasteClipboardImage(rows ? pixels : nullptr, w, rows, stride, channels);
  if (!pasted && d.numOflayers != layers) std::abort();  // a refused paste changes nothing
  d.splitPending = 0;
  if (ops & 1) d.selectOnLayerCtrl(d.CL, SELECT_NEW);
  d.splitPending = 0;
  setClipBoard((ops & 4) != 0, (ops & 2) != 0);
  if (clip.hasData && (clip.width <= 0 || clip.height <= 0 || clip.width > d.canvas.width ||
                       clip.height > d.canvas.height || !clip.data))
    std::abort();
  if (ops & 16) cd = 2;
  doc[cd].splitPending = 0;
  getClipBoard();
  // The copy again at the offset the header gives, reaching over the canvas's edges.
  doc[cd].splitPending = 0;
  if (clip.hasData) pasteIntoCurrentDocument(clip.data, clip.width, clip.height, x, y);
  undoAll(doc[2], 0);
  undoAll(d, records);
  if (d.numOflayers != layers || doc[2].numOflayers != 1) std::abort();

  clip.drop();
  delete[] doc;
  doc = nullptr;
  cd = 1;
  return 0;
}
