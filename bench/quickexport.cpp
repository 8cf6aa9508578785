// Quick export beside ImageMagick, measured in one run:
//   - the picture of a 4000 x 3000 document written by the quick export at level 10 (quality 100),
//     flattening included, against `convert -quality 100` writing the same pixels from a raw file
//     (a whole process: start-up and the raw read included), once with ImageMagick's own chroma
//     sampling at that quality (none) and once with ours (2x2), and its start-up and read alone;
//   - pruning the autosave folder plus naming the next export in a folder of 10,000 files (5,000
//     autosaves, 5,000 numbered exports) against `ls -t` on the same folder.
// Build and run: see bench/RESULTS.md.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_autosave.h"
#include "files/_fastexport.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 4000, kH = 3000;
constexpr int kEach = 5000;  // autosaves, and numbered exports, in the naming folder

fs::path scratch() { return fs::temp_directory_path() / ("bench-quickexport-" + std::to_string(getpid())); }

struct _cleanup {
  ~_cleanup() {
    std::error_code ec;
    fs::remove_all(scratch(), ec);
  }
} cleanup;

// One opaque layer of smooth gradients with noisy blocks, as a painting has both.
void makeDocument() {
  if (doc) return;
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{0, {}}; });
  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  doc[1].init(kW, kH, 1);
  std::mt19937 rng(1);
  _layer& l = doc[1].layers[0];
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      uint8_t* p = l.pixelForWrite(x, y);
      const bool noisy = ((x >> 6) + (y >> 6)) % 5 == 0;
      p[0] = uint8_t(noisy ? rng() : x / 16);
      p[1] = uint8_t(y / 12);
      p[2] = uint8_t((x + y) / 28);
      p[3] = 255;
    }
  l.calculateMinmaxtileAll();
  doc[1].name = L"bench.tsd";
  doc[1].remakeUnderlayerInstant();
  doc[1].refresh();
  doc[1].makeRenderData();
}

// The same pixels as a raw RGBA file for ImageMagick.
const fs::path& rawPicture() {
  static const fs::path p = [] {
    makeDocument();
    fs::create_directories(scratch());
    const fs::path raw = scratch() / "picture.rgba";
    FILE* f = std::fopen(raw.c_str(), "wb");
    std::vector<uint8_t> row(size_t(kW) * 4);
    for (int y = 0; y < kH; y++) {
      for (int x = 0; x < kW; x++) std::copy_n(doc[1].layers[0].pixelAt(x, y), 4, &row[size_t(x) * 4]);
      std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
    return raw;
  }();
  return p;
}

void BM_QuickExportJpegLevel10(benchmark::State& state) {
  makeDocument();
  const fs::path out = scratch() / "ours";
  fs::create_directories(out);
  fastexport.folderMode = 3;
  fastexport.folder = out.wstring();
  fastexport.showSettingsFirst = false;
  fastexport.jpgLevel.max = 10;
  for (_fastexportcomponent& c : fastexport.comp) c = {};
  fastexport.comp[0] = {FEXP_TEXT, L"picture"};  // no counter: the same file each time
  for (auto _ : state) fastexport.doExport(1, false, true);
  const fs::path written = out / "picture.jpg";
  if (!fs::exists(written)) state.SkipWithError("nothing written");
  else state.counters["MB"] = double(fs::file_size(written)) / 1e6;
}
BENCHMARK(BM_QuickExportJpegLevel10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void convertBench(benchmark::State& state, const std::string& sampling) {
  const fs::path raw = rawPicture(), out = scratch() / "im.jpg";
  const std::string cmd = "convert -size " + std::to_string(kW) + "x" + std::to_string(kH) + " -depth 8 'rgba:" +
                          raw.string() + "' -quality 100 " + sampling + " '" + out.string() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("convert failed");
  if (fs::exists(out)) state.counters["MB"] = double(fs::file_size(out)) / 1e6;
}

// What ImageMagick spends before any JPEG work: start-up and the raw read, written nowhere.
void BM_ConvertReadOnly(benchmark::State& state) {
  const fs::path raw = rawPicture();
  const std::string cmd = "convert -size " + std::to_string(kW) + "x" + std::to_string(kH) + " -depth 8 'rgba:" +
                          raw.string() + "' null:";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("convert failed");
}
BENCHMARK(BM_ConvertReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ConvertQuality100(benchmark::State& state) { convertBench(state, ""); }
BENCHMARK(BM_ConvertQuality100)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ConvertQuality100Sampling2x2(benchmark::State& state) { convertBench(state, "-sampling-factor 2x2,1x1,1x1"); }
BENCHMARK(BM_ConvertQuality100Sampling2x2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// 5,000 autosaves a second apart (oldest first) and exports cat_00001 .. cat_05000.
struct _namingfolder {
  fs::path dir;
  std::vector<fs::path> autosaves;
  fs::file_time_type oldestTime;
  _namingfolder() {
    dir = scratch() / "folder";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::time_t t0 = 1765626373;  // Sat Dec 13 2025
    const fs::file_time_type m0 = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    for (int i = 0; i < kEach; i++) {
      std::time_t t = t0 + i;
      std::tm tm{};
      localtime_r(&t, &tm);
      const fs::path p = dir / ("cat " + wstringToString(getCurTimeWstring(tm)) + ".tsd");
      std::fclose(std::fopen(p.c_str(), "wb"));
      fs::last_write_time(p, m0 + std::chrono::seconds(i));
      autosaves.push_back(p);
      char name[32];
      std::snprintf(name, sizeof name, "cat_%05d.jpg", i + 1);
      std::fclose(std::fopen((dir / name).c_str(), "wb"));
    }
    oldestTime = fs::last_write_time(autosaves[0]);
  }
};

_namingfolder& namingFolder() {
  static _namingfolder folder;
  return folder;
}

void BM_PruneAndNameIn10000Files(benchmark::State& state) {
  makeDocument();
  _namingfolder& folder = namingFolder();
  autosave.autosaveDefaultFolder = false;
  autosave.autosaveFolder = folder.dir.wstring();
  autosave.autosaveMaxFiles.max = kEach;  // room for one more: the oldest goes
  doc[1].name = L"cat.tsd";
  for (_fastexportcomponent& c : fastexport.comp) c = {};
  fastexport.comp[0] = {FEXP_DOCNAME, L""};
  fastexport.comp[1] = {FEXP_UNDERSCORE, L""};
  fastexport.comp[2] = {FEXP_COUNTER3, L""};
  std::wstring next;
  for (auto _ : state) {
    autosave.deleteOldFiles(false);
    next = fastexport.calcName(folder.dir.wstring(), 1, true);
    state.PauseTiming();
    if (!fs::exists(folder.autosaves[0])) {
      std::fclose(std::fopen(folder.autosaves[0].c_str(), "wb"));
      fs::last_write_time(folder.autosaves[0], folder.oldestTime);
    } else {
      state.SkipWithError("pruning deleted nothing");
    }
    state.ResumeTiming();
  }
  if (next != (folder.dir / "cat_5001.jpg").wstring()) state.SkipWithError("wrong next name");
}
BENCHMARK(BM_PruneAndNameIn10000Files)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_LsTimeSortedIn10000Files(benchmark::State& state) {
  const _namingfolder& folder = namingFolder();
  const std::string cmd = "ls -t '" + folder.dir.string() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ls failed");
}
BENCHMARK(BM_LsTimeSortedIn10000Files)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
