// One main-colour change as the colour picker makes it: the brush with 200 bristles on its
// radial gradient, its partner, and 200 library gradients whose stops all follow the main colour,
// with the gradient library window (13) shown and hidden. The time is read against one frame at
// 60 Hz (16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "brush/_brush.h"
#include "library/_gradientmini.h"
#include "platform/maincode.h"
#include "ui/_INTERFACE.h"
#include "windows/_commands.h"
#include "windows/_wnd.h"

namespace {

constexpr int kBristles = 200, kGradients = 200, kStops = 6;

// Bristles spread over the 1024 x 1024 dab frame, stops linked by every channel rule.
_brush bristleBrush() {
  _brush b;
  b.init();
  b.vorsOn = true;
  b.gradMode = 0;
  b.vors.resize(kBristles);
  b.vorsCount = kBristles;
  for (int i = 0; i < kBristles; i++) {
    const float a = float(i) * 2.39996f, r = 400 * std::sqrt(float(i) / kBristles);
    b.vors[size_t(i)].bx = 512 + r * std::cos(a);
    b.vors[size_t(i)].by = 512 + r * std::sin(a);
  }
  b.gradient.count = kStops;
  for (int s = 0; s < kStops; s++) {
    _gradstop& st = b.gradient.stops[s];
    st.link = uint8_t(s + 1);
    st.r = 0.2f, st.g = 0.5f + 0.05f * float(s), st.b = 0.7f, st.a = 1, st.position = float(s) / (kStops - 1);
  }
  return b;
}

struct World {
  std::unique_ptr<_INTERFACE> face = std::make_unique<_INTERFACE>();
  std::unique_ptr<_wnd[]> windows{new _wnd[80]};
  World() {
    irf = face.get();
    wnd = windows.get();
    for (int i = 0; i < 80; i++) wnd[i].id = i;
    brushf.clear();
    brushf.push_back(bristleBrush());
    brushf.push_back(bristleBrush());
    brushf[0].doubleBrushOn = true;
    brushf[0].partnerIndex = 1;
    currentBrush = 0;
    brush = &brushf[0];
    maintool = TOOL_BRUSH;
    grmini.assign(kGradients, _gradientmini());
    for (_gradientmini& g : grmini) g.stops[0].link = 7, g.stops[1].link = 3, g.count = 2;
  }
  ~World() {
    grmini.clear();
    brushf.clear();
    brush = nullptr;
    irf = nullptr;
    wnd = nullptr;
  }
};

// Arg: 1 with the gradient library shown.
void BM_MainColourChange(benchmark::State& state) {
  World w;
  wnd[13].visible = state.range(0) != 0;
  int k = 0;
  for (auto _ : state) {
    maincolor = _rgbaf{float(k % 256), float((k * 7) % 256), 90, 255};
    setColorForColorPicker(4, false);
    benchmark::DoNotOptimize(brushf[0].vors[kBristles - 1].baseRgba[0]);
    k++;
  }
}
BENCHMARK(BM_MainColourChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
