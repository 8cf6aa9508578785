// libFuzzer target over pasting an image another program put on the clipboard: the shape the
// clipboard states (width, height, row stride, channel count) and its bytes go through the paste
// the clipboard answer calls (the size checks, the conversion to the document's pixels, the
// placement for the view and the new layer or the lone current mask). A refused image must change
// nothing; a pasted one adds exactly one layer (or none into a mask) and one undo step, and undo
// takes it away again. Build and run: see fuzz/build.sh.
//
// Input: int32 width, height, stride, channels; one byte of options (bit 0: the current layer is a
// mask; bits 1..3: the zoom); int16 view offsets x, y; then the pixel bytes, repeated to fill the
// rows a valid shape needs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_clipboard.h"
#include "history/_ctrlz.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"

namespace {

// Rows a well-formed image of this shape fills, as a pixel buffer holds them: every row `stride`
// bytes apart, the last one only as long as its pixels. 0 when the shape is not one.
int64_t bytesOfShape(int32_t w, int32_t h, int32_t stride, int32_t channels) {
  if (w <= 0 || h <= 0 || (channels != 3 && channels != 4) || int64_t(stride) < int64_t(w) * channels) return 0;
  return (int64_t(h) - 1) * stride + int64_t(w) * channels;
}

// Pixel buffers larger than this are not built; their shapes are still refused or accepted by
// the checks when they are impossible (the small buffer then is all there is to read).
constexpr int64_t kLargestBuffer = 8 << 20;

int messages = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setDialogProvider([](const DialogRequest&) {
    messages++;
    return DialogAnswer{1, {}};
  });
  WindowWidth = 1600, WindowHeight = 1000;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 4 * 4 + 1 + 2 * 2;
  if (size < kHeader) return 0;
  int32_t w, h, stride, channels;
  int16_t ox, oy;
  std::memcpy(&w, data, 4);
  std::memcpy(&h, data + 4, 4);
  std::memcpy(&stride, data + 8, 4);
  std::memcpy(&channels, data + 12, 4);
  const uint8_t options = data[16];
  std::memcpy(&ox, data + 17, 2);
  std::memcpy(&oy, data + 19, 2);
  const uint8_t* pixels = data + kHeader;
  const size_t given = size - kHeader;

  const int64_t needed = bytesOfShape(w, h, stride, channels);
  const bool acceptable = needed > 0 && w <= kMaxPasteSide && h <= kMaxPasteSide;
  if (acceptable && needed > kLargestBuffer) return 0;
  // An image the checks must refuse gets only the bytes there are: reading more is the fault.
  std::vector<uint8_t> buffer(acceptable ? size_t(needed) : given);
  for (size_t i = 0; i < buffer.size() && given; i++) buffer[i] = pixels[i % given];

  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  if (!doc[1].init(300, 200, 1)) std::abort();
  _DOCUMENT& d = doc[1];
  if (options & 1) {
    d.layers[0].mask = 1;
    d.lbundle.reset();
  }
  d.canvas.zoom = 0.125f * float(1 << ((options >> 1) & 7));  // 1/8 .. 16
  d.canvas.offsetX = ox, d.canvas.offsetY = oy;
  d.modifiedState = 0;
  const int layersBefore = d.numOflayers, stepsBefore = d.undoHistory.num;
  messages = 0;

  const bool pasted = macPasteClipboardImage(buffer.empty() ? nullptr : buffer.data(), w, h, stride, channels);
  if (!acceptable && pasted) std::abort();
  if (!pasted) {
    if (d.numOflayers != layersBefore || d.undoHistory.num != stepsBefore || d.modifiedState != 0) std::abort();
    if (!acceptable && messages != 1) std::abort();  // the user is told why
  } else {
    const bool intoMask = options & 1;
    if (d.numOflayers != layersBefore + (intoMask ? 0 : 1) || d.modifiedState == 0) std::abort();
    if (!intoMask) {
      if (d.undoHistory.num <= stepsBefore) std::abort();
      d.splitPending = 0;
      d.undoHistory.undo(d.undoHistory.num - 1, true);
      if (d.numOflayers != layersBefore) std::abort();
    }
  }
  delete[] doc;
  doc = nullptr;
  return 0;
}
