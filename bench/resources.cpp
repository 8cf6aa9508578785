// The resource scans at start and the order check the library lists run at every drawing, beside
// plain listings of the same folders (opendir/readdir of every folder, names kept): the scans of
// 500 forms in 10 folders and 200 textures in 4 folders (names, paths and ids; the images are the
// background loader's; each scan also reads and reconciles its saved order), and `proverka` over
// 2,000 textures in one folder beside one listing of that folder.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/_arrlist.h"
#include "library/_brform.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;

fs::path brushDir() { return g_root / "Tessaro Studio/Brush"; }

void fill(const fs::path& dir, int folders, int perFolder) {
  for (int f = 0; f < folders; f++)
    for (int k = 0; k < perFolder; k++) {
      const fs::path p = dir / ("Folder " + std::to_string(f)) / ("tip " + std::to_string(k) + ".png");
      fs::create_directories(p.parent_path());
      std::ofstream(p) << "x";
    }
}

// Forms 500 in 10 folders, textures 200 in 4, and a texture profile of 2,000 in one folder kept
// apart ("Big/"); the orders are saved once, as after a first run.
void makeProfile() {
  if (!g_root.empty()) return;
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{0, {}}; });
  g_root = fs::temp_directory_path() / ("bench-resources-" + std::to_string(getpid()));
  fs::remove_all(g_root);
  std::atexit([] { std::error_code ec; fs::remove_all(g_root, ec); });
  setenv("XDG_DATA_HOME", g_root.c_str(), 1);
  createTessaroFolders(0);
  reinstallLibraryKind = [](int) {};
  mthr.bgloader.enabled = 1;
  fill(brushDir() / "Brforms", 10, 50);
  fill(brushDir() / "Textures", 4, 50);
  fill(g_root / "Big", 1, 2000);
  prepareBrforms(), prepareTextures();
  if (numberOfBrforms != 500 || numberOfTextures != 200) std::abort();
  brformsarr.saveList(), texarr.saveList();
}

// Every folder of a collection listed, every name kept.
size_t plainListing(const fs::path& root) {
  size_t names = 0;
  std::vector<std::string> folders, files;
  if (DIR* d = opendir(root.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') folders.emplace_back(e->d_name);
    closedir(d);
  }
  for (const std::string& f : folders)
    if (DIR* d = opendir((root / f).c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') files.emplace_back(e->d_name);
      closedir(d);
    }
  names = folders.size() + files.size();
  return names;
}

void BM_ScanForms(benchmark::State& state) {
  makeProfile();
  for (auto _ : state) prepareBrforms();
  state.counters["forms"] = numberOfBrforms;
}
BENCHMARK(BM_ScanForms)->Unit(benchmark::kMillisecond);

void BM_ListForms(benchmark::State& state) {
  makeProfile();
  for (auto _ : state) benchmark::DoNotOptimize(plainListing(brushDir() / "Brforms"));
}
BENCHMARK(BM_ListForms)->Unit(benchmark::kMillisecond);

void BM_ScanTextures(benchmark::State& state) {
  makeProfile();
  for (auto _ : state) prepareTextures();
  state.counters["textures"] = numberOfTextures;
}
BENCHMARK(BM_ScanTextures)->Unit(benchmark::kMillisecond);

void BM_ListTextures(benchmark::State& state) {
  makeProfile();
  for (auto _ : state) benchmark::DoNotOptimize(plainListing(brushDir() / "Textures"));
}
BENCHMARK(BM_ListTextures)->Unit(benchmark::kMillisecond);

// 2,000 textures of one folder in memory, as the scan leaves them, and their order.
void bigLibrary() {
  static bool made = false;
  if (made) return;
  makeProfile();
  texturef.assign(2000, _texture());
  for (int k = 0; k < 2000; k++) {
    texturef[size_t(k)].relativePath = L"Folder 0/tip " + std::to_wstring(k) + L".png";
    texturef[size_t(k)].folderIndex = 0;
  }
  numberOfTextures = 2000;
  texFolderNames = {L"Folder 0"};
  texarr.init();
  made = true;
}

void BM_Proverka2000(benchmark::State& state) {
  bigLibrary();
  for (auto _ : state)
    if (texarr.proverka()) state.SkipWithError("rebuilt");
}
BENCHMARK(BM_Proverka2000)->Unit(benchmark::kMicrosecond);

void BM_List2000(benchmark::State& state) {
  bigLibrary();
  for (auto _ : state) benchmark::DoNotOptimize(plainListing(g_root / "Big"));
}
BENCHMARK(BM_List2000)->Unit(benchmark::kMicrosecond);

}  // namespace
