// The selection outline rebuilt from the mask (prepareSelectRect over the whole canvas: every unit
// edge between a byte above the outline level and one at or below it) beside OpenCV's
// findContours of the same mask (threshold at the same level, then every boundary point:
// RETR_LIST, CHAIN_APPROX_NONE). Two masks: select all at 7000 x 7000, and a one-pixel
// checkerboard at 2000 x 2000. The counters give the outline's unit edges and OpenCV's points.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/_DOCUMENT.h"
#include "selection/_selection.h"
#include "platform/_globalFUNC.h"

namespace {

enum Mask { kSelectAll, kCheckerboard };

int sideOf(Mask m) { return m == kSelectAll ? 7000 : 2000; }

void fillMask(uint8_t* mask, int side, Mask m) {
  if (m == kSelectAll) {
    std::memset(mask, 255, size_t(side) * side);
    return;
  }
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) mask[size_t(y) * side + x] = (x + y) & 1 ? 0 : 255;
}

// Document 1 of the given side with the mask in place and the selection on.
_DOCUMENT& documentWith(Mask m) {
  static bool table = [] {
    setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    return true;
  }();
  (void)table;
  _DOCUMENT& d = doc[1];
  const int side = sideOf(m);
  if (d.canvas.width != side) {
    d.deleteDoc();
    if (!d.init(side, side, 1)) std::abort();
  }
  d.selectAll();
  fillMask(d.mdat, side, m);
  return d;
}

void BM_Outline(benchmark::State& state) {
  const Mask m = Mask(state.range(0));
  _DOCUMENT& d = documentWith(m);
  const int side = sideOf(m);
  for (auto _ : state) d.prepareSelectRect({0, 0, side, side});
  state.counters["edges"] = double(d.selectLines.size());
  state.SetLabel(m == kSelectAll ? "select all 7000^2" : "checkerboard 2000^2");
}
BENCHMARK(BM_Outline)->Arg(kSelectAll)->Arg(kCheckerboard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvFindContours(benchmark::State& state) {
  const Mask m = Mask(state.range(0));
  const int side = sideOf(m);
  cv::Mat mask(side, side, CV_8UC1), binary;
  fillMask(mask.data, side, m);
  size_t points = 0;
  for (auto _ : state) {
    cv::threshold(mask, binary, SELECT_OUTLINE_LEVEL, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    points = 0;
    for (const auto& c : contours) points += c.size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = double(points);
  state.SetLabel(m == kSelectAll ? "select all 7000^2" : "checkerboard 2000^2");
}
BENCHMARK(BM_OpenCvFindContours)->Arg(kSelectAll)->Arg(kCheckerboard)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
