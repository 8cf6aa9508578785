// A document as a reader builds it before any document is touched: a load that fails on the way
// leaves every document as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "aids/_rulerstates.h"
#include "document/_docstat.h"
#include "document/_doctex.h"
#include "document/_layer.h"
#include "tools/_kalei.h"

struct _docStage {
  int32_t w = 0, h = 0, count = 0;
  int32_t clPos = 0, refPos = 0;
  int32_t colorMode = 0, bgPreset = 0;
  uint8_t bg[3] = {255, 255, 255};
  int32_t dpi = 72;
  uint8_t rulersOn = 0, mirrorOn = 0;
  // The rulers, guides, paper texture, statistics and kaleidoscope below come from the file; a
  // file that has none keeps what a new document starts with.
  bool ownSettings = false;
  int32_t guideMode = -1;
  _rulerstates rulerStates;
  _doctex tex;
  _docstat stat;
  _kalei kalei;
  std::unique_ptr<_layer[]> layers;
  // A PSD's image resources and colour-mode data, kept for the next export.
  std::vector<uint8_t> psdResources, psdExtra;

  // Room for every layer slot, each w x h with no thumbnail texture yet.
  bool makeLayers(int width, int height);
};

// The staged document becomes document `target`: a slot in use is replaced, a free one opened
// (the mixing pad in slot 0 is no user document). False, with the target as it was, when memory
// cannot hold the canvas or no document could be made.
bool applyDocumentStage(_docStage& st, int target);
