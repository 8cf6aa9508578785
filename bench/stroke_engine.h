// The brush engine as the stroke benchmarks drive it: documents in their slots, one round brush,
// the two stroke objects, and dab centres along a path spaced by 10 % of the diameter.
#pragma once
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "platform/maincode.h"

namespace bench {

using Path = std::vector<std::pair<double, double>>;

// Dab centres every 10 % of the diameter along the polyline through `corners`.
inline Path spacedPath(double diameter, const Path& corners) {
  Path out;
  if (corners.empty()) return out;
  const double step = std::max(1.0, diameter * 0.1);
  double px = corners[0].first, py = corners[0].second, carry = 0;
  out.push_back({px, py});
  for (size_t k = 1; k < corners.size(); k++) {
    const double x = corners[k].first, y = corners[k].second;
    double seg = std::hypot(x - px, y - py);
    while (carry + seg >= step) {
      const double t = (step - carry) / seg;
      px += (x - px) * t, py += (y - py) * t;
      out.push_back({px, py});
      seg = std::hypot(x - px, y - py);
      carry = 0;
    }
    carry += seg;
    px = x, py = y;
  }
  return out;
}

// A sine wave across a w x h canvas, one corner per pixel column: on 2048 x 2048 it swings 600 px
// about the middle with a period of 1885 px; larger canvases stretch it.
inline Path wavePath(double diameter, int w, int h) {
  Path corners{{100, h / 2.0}};
  const double amp = 600.0 * h / 2048, period = 300.0 * w / 2048;
  for (double x = 101; x <= w - 100; x += 1) corners.push_back({x, h / 2.0 + amp * std::sin((x - 100) / period)});
  return spacedPath(diameter, corners);
}

// The straight line from (x1, y1) to (x2, y2).
inline Path linePath(double diameter, double x1, double y1, double x2, double y2) {
  return spacedPath(diameter, {{x1, y1}, {x2, y2}});
}

// Documents, the round brush and both stroke objects. Slot s is made on first use with the size
// given then.
struct Engine {
  Engine() {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    opt.undoSteps.max = 2;  // the merge still records its step; only a short history is kept
    brushf.clear();
    brushf.emplace_back().init();
    currentBrush = 0;
    brush = &brushf[0];
    mazok = new _mazok[2];
    maincolor = {30, 90, 220, 255};
  }
  ~Engine() {
    delete[] mazok;
    mazok = nullptr;
    delete[] doc;
    doc = nullptr;
    brush = nullptr;
    brushf.clear();
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The document in `slot`, w x h, made current.
  _DOCUMENT& use(int slot, int w, int h) {
    if (!doc[slot].layers) doc[slot].init(w, h, 1);
    cd = slot;
    mazok[0].refreshEnv();
    mazok[1].refreshEnv();
    return doc[slot];
  }
  _layer& layer() { return doc[cd].layers[doc[cd].CL]; }

  void set(double diameter, bool soft) {
    _brush& b = brushf[0];
    b.size = {float(diameter), float(diameter), 0, 1000};
    b.opacity = {1, 255, 0, 1};
    b.transparency = {1, 1, 0, 1};
    b.colorAmount = {1, 1, 0, 1};
    b.blur = {1, 1, 0, 1};
    b.hardness = {soft ? 0.0f : 1.0f, 1, 0, 1};
    b.hardnessCurveOn = false;
    b.textureOn = false;
    b.curColor[0] = 30, b.curColor[1] = 90, b.curColor[2] = 220, b.curColor[3] = 1;
  }

  // The dabs of a path into the stroke buffer, each with its dirty rectangle, as the walk hands them over.
  void dabs(const Path& pts) {
    _layer* l = &layer();
    for (const auto& p : pts) {
      mazok[0].drawTo(p.first, p.second, l);
      mazok[0].calculatePuts(float(p.first), float(p.second));
    }
  }
  // The end of the stroke: the merge into the layer with its undo record.
  void merge() { mazok[0].mlayerToClayer(); }
};

}  // namespace bench
