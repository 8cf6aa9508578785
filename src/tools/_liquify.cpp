// Liquify (declared in _liquify.h).
#include "tools/_liquify.h"

int _liquify::getLiqId() {
  // pending: the last bundle layer of the current document, extended over the clipped run on it
  return -1;
}

void _liquify::draw() {
  // pending: writes the liquify preview into the current document's render data
}
