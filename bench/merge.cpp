// Merge down of a painted 4000 x 4000 layer into a painted layer below, with equal offsets and with
// the upper layer 37 px apart, and the upper layer dropped into the lower one through a selection
// of 50 % everywhere; beside pixman's OVER of the same two images (premultiplied copies made
// outside the clock), and beside the memory traffic the merge cannot do without. One thread. Each
// iteration starts from the same two layers: the step is undone and the history cleared outside
// the clock.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "history/_ctrlz.h"
#include "render/_shaders.h"

namespace {

constexpr int kSide = 4000;
constexpr size_t kPixels = size_t(kSide) * kSide;

// The two images: the upper random with about a quarter transparent, a quarter opaque and the
// rest partial (as painted layers are), the lower opaque.
struct Images {
  std::vector<uint8_t> upper, lower;
  std::vector<uint32_t> pupper, plower, plower0;  // pixman: premultiplied a8r8g8b8
  Images() : upper(kPixels * 4), lower(kPixels * 4), pupper(kPixels), plower(kPixels) {
    std::mt19937 rng(1);
    for (size_t i = 0; i < kPixels; i++) {
      const uint32_t r = rng(), q = rng();
      uint8_t* s = &upper[i * 4];
      uint8_t* d = &lower[i * 4];
      s[0] = uint8_t(r), s[1] = uint8_t(r >> 8), s[2] = uint8_t(r >> 16);
      const int k = (r >> 24) & 3;
      s[3] = k == 0 ? 0 : k == 1 ? 255 : uint8_t(q >> 24);
      d[0] = uint8_t(q), d[1] = uint8_t(q >> 8), d[2] = uint8_t(q >> 16), d[3] = 255;
      const auto pm = [&](int c) { return uint32_t((s[c] * s[3] + 127) / 255); };
      pupper[i] = uint32_t(s[3]) << 24 | pm(0) << 16 | pm(1) << 8 | pm(2);
      plower[i] = 0xff000000u | uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
    }
    plower0 = plower;
  }
};

Images& images() {
  static Images im;
  return im;
}

// Writes an image into a layer whose canvas origin is at its offset.
void load(_layer& l, const std::vector<uint8_t>& px) {
  l.freeAllTiles();
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide;) {
      const int64_t gx = int64_t(x) + l.xoffset, gy = int64_t(y) + l.yoffset;
      const int t = int((gy >> TILE_SHIFT) * TILES_PER_SIDE + (gx >> TILE_SHIFT));
      uint8_t* tile = l.tiles.dataAt(t) ? l.tiles.dataAt(t) : l.makeTile(t);
      const int n = std::min(TILE_SIZE - int(gx & (TILE_SIZE - 1)), kSide - x);
      std::memcpy(tile + ((gy & (TILE_SIZE - 1)) * TILE_SIZE + (gx & (TILE_SIZE - 1))) * 4,
                  &px[(size_t(y) * kSide + size_t(x)) * 4], size_t(n) * 4);
      x += n;
    }
  for (int t = 0; t < TILE_COUNT; t++)
    if (l.tiles.dataAt(t)) l.optSetFull(t);
  l.calculateMinmaxtileAll();
  l.calculateOpt();
}

// A document of two layers, the lower current's neighbour below the upper (current) one.
struct Doc {
  Doc() {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    opt.undoSteps.max = 4;
    shad.layerUploadsOn = false;
    cd = 1;
    doc[1].init(kSide, kSide, 1);
    doc[1].newLayer(0, 0);
  }
  ~Doc() {
    delete[] doc;
    doc = nullptr;
  }
  _DOCUMENT& d() { return doc[1]; }
  _layer& lower() { return d().layers[d().findId(0)]; }
  _layer& upper() { return d().layers[d().findId(1)]; }
  // Back to the two painted layers, the upper current, no history.
  void reset(int shift) {
    _DOCUMENT& D = d();
    D.undoHistory.clearAllCtrlzMemory();
    D.CL = D.findId(1);
    D.lbundle.reset();
    upper().xoffset = lower().xoffset + shift;
    upper().yoffset = lower().yoffset + shift;
    load(lower(), images().lower);
    load(upper(), images().upper);
    for (int guard = 0; D.splitPending && guard < 100000; guard++) D.splitUnderLayer();
  }
  void undoAll() {
    _ctrlz& h = d().undoHistory;
    while (h.num > h.first) h.undo(h.num - 1, true);
  }
};

void report(benchmark::State& st) {
  st.counters["Mpx/s"] = benchmark::Counter(double(kPixels) * double(st.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_MergeDown(benchmark::State& st) {
  const int shift = int(st.range(0));
  images();
  Doc doc;
  for (auto _ : st) {
    st.PauseTiming();
    doc.reset(shift);
    st.ResumeTiming();
    doc.d().collapseLayer();
    st.PauseTiming();
    doc.undoAll();
    st.ResumeTiming();
  }
  report(st);
}

void BM_DropThroughHalfSelection(benchmark::State& st) {
  images();
  Doc doc;
  for (auto _ : st) {
    st.PauseTiming();
    doc.reset(0);
    doc.d().selectAll();
    std::memset(doc.d().mdat, 128, size_t(kSide) * kSide);
    st.ResumeTiming();
    doc.d().dropToDownLayer();
    st.PauseTiming();
    doc.undoAll();
    st.ResumeTiming();
  }
  report(st);
}

// The memory traffic merge down with equal offsets cannot do without, and no arithmetic: every
// upper tile and the lower tile under it read, a fresh tile written past the cache (as the merge
// writes the target's new tiles, the old ones kept for undo), and the display's underlayer filled
// with the background (the layers below the merged one change); underlayer:0 leaves the fill out.
// Whatever the rule, the undo record and the thumbnail cost comes on top of this time.
void BM_MergeTrafficFloor(benchmark::State& st) {
  const bool underlayer = st.range(0) != 0;
  images();
  Doc doc;
  doc.reset(0);
  std::vector<int> pairs;
  for (int t = 0; t < TILE_COUNT; t++)
    if (doc.upper().tiles.dataAt(t) && doc.lower().tiles.dataAt(t)) pairs.push_back(t);
  constexpr size_t kTileBytes = size_t(TILE_SIZE) * TILE_SIZE * 4;
  auto* fresh = static_cast<uint8_t*>(std::aligned_alloc(64, pairs.size() * kTileBytes));
  std::memset(fresh, 0, pairs.size() * kTileBytes);
  for (auto _ : st) {
    for (size_t k = 0; k < pairs.size(); k++) {
      const auto* s = reinterpret_cast<const __m128i*>(doc.upper().tiles.dataAt(pairs[k]));
      const auto* d = reinterpret_cast<const __m128i*>(doc.lower().tiles.dataAt(pairs[k]));
      auto* out = reinterpret_cast<__m128i*>(fresh + k * kTileBytes);
      for (size_t i = 0; i < kTileBytes / 16; i += 4)
        for (size_t u = 0; u < 4; u++)
          _mm_stream_si128(out + i + u, _mm_or_si128(_mm_load_si128(s + i + u), _mm_load_si128(d + i + u)));
    }
    _mm_sfence();
    if (underlayer) doc.d().fillBufferByBgc(doc.d().underlayer);
    benchmark::ClobberMemory();
  }
  std::free(fresh);
  report(st);
}

void BM_PixmanOver(benchmark::State& st) {
  Images& im = images();
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, im.pupper.data(), kSide * 4);
  pixman_image_t* t = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, im.plower.data(), kSide * 4);
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(im.plower.data(), im.plower0.data(), kPixels * 4);
    st.ResumeTiming();
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, t, 0, 0, 0, 0, 0, 0, kSide, kSide);
  }
  pixman_image_unref(s);
  pixman_image_unref(t);
  report(st);
}

}  // namespace

BENCHMARK(BM_MergeDown)->ArgName("offset_difference")->Arg(0)->Arg(37)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DropThroughHalfSelection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeTrafficFloor)->ArgName("underlayer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond)->UseRealTime();
