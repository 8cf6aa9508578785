// ASE import into the colour library: a 64,000-colour file (RGB, CMYK, LAB and Gray in turn)
// added as a folder and replacing the library, with the library's list (window 62) present as in
// the program. Beside it the way the entries used to be built: one new entry at a time, each
// placed by a stack move and followed by a list refresh, which grows with the square of the count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace fs = std::filesystem;

namespace {

constexpr int kColours = 64000;

struct World {
  std::unique_ptr<_wnd[]> windows{new _wnd[80]};
  World() {
    wnd = windows.get();
    for (int i = 0; i < 80; i++) wnd[i].id = i;
    wnd[WND_COLORLIB].sheets.resize(1);
  }
  ~World() { wnd = nullptr; }
};

void be16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
void be32(std::vector<uint8_t>& b, uint32_t v) { be16(b, uint16_t(v >> 16)), be16(b, uint16_t(v)); }
void bef(std::vector<uint8_t>& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  be32(b, u);
}

const fs::path& aseFile() {
  static const fs::path path = [] {
    std::vector<uint8_t> b = {'A', 'S', 'E', 'F', 0, 1, 0, 0};
    be32(b, kColours);
    static const char* models[4] = {"RGB ", "CMYK", "LAB ", "Gray"};
    static const int counts[4] = {3, 4, 3, 1};
    for (int i = 0; i < kColours; i++) {
      std::vector<uint8_t> body;
      const std::string name = "Swatch " + std::to_string(i);
      be16(body, uint16_t(name.size() + 1));
      for (char c : name) be16(body, uint16_t(c));
      be16(body, 0);
      body.insert(body.end(), models[i % 4], models[i % 4] + 4);
      for (int k = 0; k < counts[i % 4]; k++) bef(body, float((i * (k + 3)) % 100) / 100.0f);
      be16(body, 2);
      be16(b, 0x0001), be32(b, uint32_t(body.size()));
      b.insert(b.end(), body.begin(), body.end());
    }
    const fs::path p = fs::temp_directory_path() / "tessaro-bench-64000.ase";
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

// Arg: 0 adds a folder, 1 replaces the library.
void BM_AseImport(benchmark::State& state) {
  World w;
  const std::wstring path = aseFile().wstring();
  for (auto _ : state) {
    _collib lib;
    if (!lib.importAseFrom(path, int(state.range(0)))) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(lib.colors.data());
  }
  state.SetItemsProcessed(state.iterations() * kColours);
}
BENCHMARK(BM_AseImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The former building of the added folder's entries: one newColor per colour.
void BM_EntryAtATime(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    _collib lib;
    lib.newColor(1);
    for (int i = 0; i < kColours; i++) {
      lib.newColor(0);
      _colorlib_color& e = lib.colors[size_t(lib.current)];
      e.name = L"Swatch " + std::to_wstring(i);
      e.colorMode = 0;
    }
    benchmark::DoNotOptimize(lib.colors.data());
  }
  state.SetItemsProcessed(state.iterations() * kColours);
}
BENCHMARK(BM_EntryAtATime)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
