// Brush library files: export and import of a large library, the container written and read
// element by element. Driven by bench/container.sh, which runs each step as its own process (for
// its peak memory) beside tar on the same "Brush" tree. CONTAINER_BENCH_DIR names the work folder:
//   BM_MakeLibrary  <dir>/home/Tessaro Studio/Brush: CONTAINER_BENCH_MB megabytes (default 500) of
//                   brushes in 10 categories, each with a 256 KB stroke preview
//   BM_Load         the library loaded, as the export finds it (the memory of the brushes alone)
//   BM_Export       the whole library to <dir>/library.tsrbrushes
//   BM_Import       that file read into the fresh profile <dir>/import/Tessaro Studio/Brush
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "library/_brgroups.h"
#include "library/_brushcontainer.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;

namespace {

fs::path workDir() {
  const char* d = std::getenv("CONTAINER_BENCH_DIR");
  return d ? fs::path(d) : fs::temp_directory_path() / "tessaro-container-bench";
}

void useProfile(const fs::path& home) {
  fs::create_directories(home);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setDialogProvider([](const DialogRequest& r) {
    std::fprintf(stderr, "ERROR %s: %s\n", r.caption.c_str(), r.text.c_str());
    return DialogAnswer{1, {}};
  });
}

constexpr size_t kPreviewBytes = 256 * 1024;

void BM_MakeLibrary(benchmark::State& state) {
  const char* mb = std::getenv("CONTAINER_BENCH_MB");
  const size_t brushes = size_t(mb ? std::atoi(mb) : 500) * 1024 * 1024 / kPreviewBytes;
  useProfile(workDir() / "home");
  for (auto _ : state) {
    createTessaroFolders(0);
    std::mt19937 rng(7);
    std::vector<unsigned char> preview(kPreviewBytes);
    for (size_t i = 0; i < brushes; i++) {
      _brush b;
      b.init();
      b.category = int32_t(i % 10);
      b.arrangeIndex = int32_t(i / 10);
      b.relativePath = std::to_wstring(700000 + i % 10) + L"/" + std::to_wstring(500000 + i);
      fs::create_directories(fs::path(wstringToString(deleteFilenameFromPath(b.brushFilePath(L".dat")))));
      for (auto& v : preview) v = uint8_t(rng());
      if (!b.saveBrush(b.brushFilePath(L".dat")) || !b.saveBrushCtrl(b.brushFilePath(L".cdat")) ||
          !writeWholeFile(b.brushFilePath(L".idat"), preview.data(), 4096) ||
          !writeWholeFile(b.brushFilePath(L".pdat"), preview.data(), preview.size()))
        state.SkipWithError("cannot write the library");
    }
    brushf.resize(10);
    loadBrushes();
    if (!saveBrushes()) state.SkipWithError("cannot write the categories");  // their "ico.dtt"
  }
}
BENCHMARK(BM_MakeLibrary)->Iterations(1)->Unit(benchmark::kMillisecond);

// The library loaded as the export finds it, without the export: the memory the brushes take.
void BM_Load(benchmark::State& state) {
  useProfile(workDir() / "home");
  for (auto _ : state) {
    brushf.resize(10);
    loadBrushes();
  }
  state.counters["brushes"] = numberOfBrushes;
}
BENCHMARK(BM_Load)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
  useProfile(workDir() / "home");
  brushf.resize(10);
  loadBrushes();
  const std::wstring target = stringToWstring((workDir() / "library.tsrbrushes").string());
  for (auto _ : state)
    if (!writeBrushContainer(target, kContainerLibrary)) state.SkipWithError("export failed");
  state.counters["brushes"] = numberOfBrushes;
}
BENCHMARK(BM_Export)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
  const fs::path home = workDir() / "import";
  std::error_code ec;
  fs::remove_all(home, ec);
  useProfile(home);
  createTessaroFolders(0);
  const std::wstring source = stringToWstring((workDir() / "library.tsrbrushes").string());
  for (auto _ : state) {
    FILE* f = _wfopen(source, L"rb");
    if (!f || std::fseek(f, 8, SEEK_SET) != 0) {
      state.SkipWithError("no library file: run BM_Export first");
      break;
    }
    while (loadElementFromMainFile(kImportFirstRun, 0, f)) {
    }
    std::fclose(f);
  }
}
BENCHMARK(BM_Import)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
