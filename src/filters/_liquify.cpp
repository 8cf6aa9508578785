// Liquify (declared in _liquify.h).
#include "filters/_liquify.h"

#include "document/_DOCUMENT.h"

int _liquify::getLiqId() {
  if (!doc || cd < 0 || cd >= DOC_SLOTS) return -1;
  _DOCUMENT& d = doc[cd];
  if (!validSlot(d, d.CL)) return -1;
  int top = d.CL;
  for (int s : d.lbundle.arr)
    if (validSlot(d, s) && d.layers[s].arrange > d.layers[top].arrange) top = s;
  // the clipping layers resting on it show the preview under them too
  for (int p = d.layers[top].arrange + 1; p < d.numOflayers; p++) {
    const int s = d.findId(p);
    if (s < 0 || !d.layers[s].clipping) break;
    top = s;
  }
  return top;
}

void _liquify::draw() {
  // pending: writes the liquify preview into the current document's render data
}
