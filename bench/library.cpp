// The brush library at start and at exit: loading and saving 1,000 brushes in 20 categories,
// beside the I/O floor of the same files. The load floor lists each category folder and reads
// every file the load reads (".dat", ".cdat", "ico.dtt", "Data/gsep.dat"); the save floor writes
// the same bytes to the same files the way every save here must, through a temporary file that
// is flushed to the disk and renamed over the target.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "library/_brgroups.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCategories = 20, kPerCategory = 50;

fs::path g_root;

fs::path settings() { return g_root / "Tessaro Studio/Brush/Settings"; }

void resetMemory() {
  brushf.clear();
  brushf.resize(10);
  for (size_t i = 0; i < brushf.size(); i++) brushf[i].init();
  brush = &brushf[0];
  numberOfBrushes = currentBrush = 0;
  brgroups.clear();
}

// A profile holding the library, written once per process and loaded once so that every factory
// copy, "ico.dtt" and "gsep.dat" exists before anything is timed.
void makeLibrary() {
  if (!g_root.empty()) return;
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{0, {}}; });
  g_root = fs::temp_directory_path() / ("bench-library-" + std::to_string(getpid()));
  fs::remove_all(g_root);
  fs::create_directories(g_root);
  std::atexit([] { std::error_code ec; fs::remove_all(g_root, ec); });
  setenv("XDG_DATA_HOME", g_root.c_str(), 1);
  createTessaroFolders(0);
  resetMemory();
  for (int c = 0; c < kCategories; c++) {
    const std::string cat = "Category " + std::to_string(c);
    fs::create_directories(settings() / cat);
    for (int k = 0; k < kPerCategory; k++) {
      _brush b;
      b.init();
      b.relativePath = stringToWstring(cat + "/brush" + std::to_string(k));
      b.category = c;
      b.arrangeIndex = k;
      b.displayName = L"Brush " + std::to_wstring(k);
      b.size.max = float(5 + k);
      b.getWri();
      if (!b.saveBrush(b.brushFilePath(L".dat")) || !b.saveBrushCtrl(b.brushFilePath(L".cdat"))) std::abort();
    }
  }
  loadBrushes();
  if (numberOfBrushes != kCategories * kPerCategory || !saveBrushes()) std::abort();
}

// The files the load reads, each category folder listed as the load lists it.
std::vector<fs::path> loadedFiles() {
  std::vector<fs::path> files{g_root / "Tessaro Studio/Data/gsep.dat"};
  for (const auto& cat : fs::directory_iterator(settings())) {
    if (!cat.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(cat.path())) {
      const std::string ext = f.path().extension().string();
      if (f.is_regular_file() && (ext == ".dat" || ext == ".cdat" || f.path().filename() == "ico.dtt"))
        files.push_back(f.path());
    }
  }
  return files;
}

std::vector<char> readAll(const fs::path& p) {
  std::vector<char> bytes;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

bool writeDurably(const fs::path& p, const std::vector<char>& bytes) {
  const std::string temp = p.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok && ::rename(temp.c_str(), p.c_str()) == 0;
}

void BM_LibraryLoad(benchmark::State& state) {
  makeLibrary();
  for (auto _ : state) {
    resetMemory();
    loadBrushes();
  }
  state.counters["brushes"] = numberOfBrushes;
}

void BM_LibraryReadFloor(benchmark::State& state) {
  makeLibrary();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const fs::path& p : loadedFiles()) bytes += readAll(p).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["MB"] = double(bytes) / 1e6;
}

// Every entry changed, as after a reset of the whole library.
void BM_LibrarySave(benchmark::State& state) {
  makeLibrary();
  for (auto _ : state) {
    for (int i = 0; i < numberOfBrushes; i++) brushf[size_t(i)].changed = true;
    if (!saveBrushes()) state.SkipWithError("save failed");
  }
}

// What that save writes: each entry's ".dat" and ".cdat", each category's "ico.dtt" and the
// separators, the same bytes through the same safe steps.
void BM_LibraryWriteFloor(benchmark::State& state) {
  makeLibrary();
  std::vector<std::pair<fs::path, std::vector<char>>> files;
  for (const fs::path& p : loadedFiles()) files.emplace_back(p, readAll(p));
  for (auto _ : state)
    for (const auto& [p, bytes] : files)
      if (!writeDurably(p, bytes)) state.SkipWithError("write failed");
}

}  // namespace

BENCHMARK(BM_LibraryLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibrarySave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryWriteFloor)->Unit(benchmark::kMillisecond);
