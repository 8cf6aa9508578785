// The frame's own undo list: every handle drag and frame command of a transform is one step
// holding the frame before and after; undo and redo copy one or the other back. The floating
// pixels never change during a transform, so nothing else needs keeping.
#include "document/_DOCUMENT.h"
#include "platform/_messages.h"
#include "ui/_INTERFACE.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

void takeFrame(const _cut& c, _cutframeset& f) {
  f.center = c.center;
  for (int k = 0; k < 4; k++) {
    f.corners[k] = c.corners[k];
    f.refCorners[k] = c.refCorners[k];
    f.rotCorners[k] = c.rotCorners[k];
    f.edgeMids[k] = c.edgeMids[k];
  }
}

void putFrame(_cut& c, const _cutframeset& f) {
  c.center = f.center;
  for (int k = 0; k < 4; k++) {
    c.corners[k] = f.corners[k];
    c.refCorners[k] = f.refCorners[k];
    c.rotCorners[k] = f.rotCorners[k];
    c.edgeMids[k] = f.edgeMids[k];
  }
}

void takePivot(const _cut& c, _cutpivotset& p) {
  p.pivot = c.pivot;
  p.pivotLink = c.pivotLink;
  p.pivotShown = irf ? irf->pivotShown : 0;
}

void putPivot(_cut& c, const _cutpivotset& p) {
  c.pivot = p.pivot;
  c.pivotLink = p.pivotLink;
  if (irf) irf->pivotShown = p.pivotShown;
}

}  // namespace

void _cutundo::onStart() {
  steps.clear();
  pos = 0;
  pending = 0;
}

void _cutundo::before() {
  if (!owner) return;
  steps.resize(size_t(pos) + 1);
  takeFrame(*owner, steps[size_t(pos)].frameBefore);
  takePivot(*owner, steps[size_t(pos)].pivotBefore);
  // pending: the warp's active flag, mesh and form are kept with the frame
}

void _cutundo::after() {
  if (!owner || steps.empty() || pos >= int(steps.size())) return;
  takeFrame(*owner, steps[size_t(pos)].frameAfter);
  takePivot(*owner, steps[size_t(pos)].pivotAfter);
  pos++;
}

// Refused while a drag's step is open: its after-state does not exist yet, and the release
// completes step pos, which must still be that drag's.
void _cutundo::ctrlz() {
  if (!pending && pos > 0) und(pos - 1, true);
}

void _cutundo::ctrly() {
  if (!pending && pos < int(steps.size())) und(pos, false);
}

void _cutundo::und(int i, bool undo) {
  if (!owner || i < 0 || i >= int(steps.size())) return;
  const _cutundobuf& s = steps[size_t(i)];
  putFrame(*owner, undo ? s.frameBefore : s.frameAfter);
  putPivot(*owner, undo ? s.pivotBefore : s.pivotAfter);
  owner->calculateMinMax();
  pos = undo ? i : std::min(i + 1, int(steps.size()));
  if (wnd) wnd[WND_UP].redraw = 1;
}

void _cutundo::getMessage(unsigned msg) {
  if (!owner || !owner->active || owner->overSelection) return;
  if (msg == MSG_LBUTTON_DOWN) {
    pending = 0;
    const int t = tool.load();
    if (t == TOOL_TRANSFORM || t == TOOL_TRANSFORM_HANDLE || t == TOOL_TRANSFORM_ROTATE || t == TOOL_TRANSFORM_PIVOT) {
      before();
      pending = 1;
    }
  } else if (msg == MSG_LBUTTON_UP && pending) {
    after();
    pending = 0;
  }
}
