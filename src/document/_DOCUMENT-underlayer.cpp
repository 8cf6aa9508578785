#include "document/_DOCUMENT.h"

void _DOCUMENT::splitUnderLayer() {
  // pending: bakes up to 20 layers a step into the underlayer until the rebuild is done
}

void _DOCUMENT::rebuildRenderData_split0_puts() {
  // pending: refills the underlayer with the background inside the dirty rectangle
}

void _DOCUMENT::remakeUnderlayerInstant() {
  // pending: rebuilds the whole underlayer at once and uploads it
}
