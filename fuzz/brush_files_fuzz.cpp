// libFuzzer entry point for the brush and stabiliser-preset readers. The first byte picks the
// reader: 0 ".dat", 1 ".cdat", 2 ".tsrstab"; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "brush/_brush.h"
#include "aids/_stabpresets.h"
#include "platform/_globalFUNC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  const uint8_t which = data[0] % 3;
  data++, size--;
  if (which == 2) {
    std::vector<_stabprs> out;
    _stabpresets::parse(data, size, out);
    return 0;
  }
  _brush b;
  b.init();
  if (which == 0)
    b.loadBrushData(data, size);
  else
    b.loadBrushCtrlData(data, size);
  return 0;
}
