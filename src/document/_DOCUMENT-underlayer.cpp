#include "document/_DOCUMENT.h"

void _DOCUMENT::splitUnderLayer() {
  // pending: bakes up to 20 layers a step into the underlayer until the rebuild is done
}
