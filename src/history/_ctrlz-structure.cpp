// Replay of the undo records of the layer structure.
#include "document/_DOCUMENT.h"
#include "history/_ctrlz.h"

void _ctrlz::restoreStructure(int, bool) {
  // pending: replays the layer-structure kinds (current layer, moves, stack order, new and
  // deleted layers and folders, opacity, folder state, blend mode, clipping, bundle flip)
}

void _ctrlz::clippingExclude(int) {
  // pending: copies the record's 300 clipping flags back into the layer slots
}

void _ctrlz::removeLayersBundleBuf(int, bool) {
  // pending: puts the layer structure back to the record's snapshot before or after
}

void _ctrlz::removeLayersBundleParams(int, bool) {
  // pending: puts the bundle's per-layer parameters back to their values before or after
}
