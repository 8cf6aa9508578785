// libFuzzer target over the resource files read at start: a selector byte (0: a form pack file,
// 1: the texture order "Data/texarr.dat", 2: an icon image) followed by the file, against a fixed
// library of three forms and three textures in two folders.
//   pack   a pack that reads holds 1 to 60 forms, every slot a loaded form, and writes back to
//          bytes that read back the same;
//   order  whatever the file, the reconciled order names every texture once, in its own folder,
//          with the numbers of each folder (and of the folders) 0..n-1, and passes the check the
//          library lists run before drawing;
//   icon   a decoded icon has RGBA pixels of its size, passes or fails the import check, and its
//          pixels go back to the file's channel count.
// Build and run: see fuzz/build.sh.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/_arrlist.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_iconimage.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string home = "/tmp/resources-fuzz-" + std::to_string(getpid());
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  std::error_code ec;
  fs::create_directories(fs::path(home) / "Tessaro Studio/Data", ec);
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
  brformf.assign(3, _brform());
  for (int i = 0; i < 3; i++) brformf[size_t(i)].wri = 1001 + i, brformf[size_t(i)].present = 1;
  numberOfBrforms = 3;
  texFolderNames = {L"a", L"b"};
  const wchar_t* paths[3] = {L"a/x.png", L"a/y.png", L"b/z.png"};
  texturef.assign(3, _texture());
  for (int i = 0; i < 3; i++) texturef[size_t(i)].relativePath = paths[i], texturef[size_t(i)].folderIndex = i / 2;
  numberOfTextures = 3;
  return 0;
}

// The bytes as a real file (the readers measure what is left through the file's size).
static FILE* asFile(const uint8_t* data, size_t size) {
  FILE* f = std::tmpfile();
  if (f && size && std::fwrite(data, 1, size, f) != size) {
    std::fclose(f);
    return nullptr;
  }
  if (f) std::rewind(f);
  return f;
}

static void checkPack(const uint8_t* data, size_t size) {
  FILE* f = asFile(data, size);
  if (!f) return;
  _pack p;
  const bool read = readPackFile(f, p);
  std::fclose(f);
  if (!read) return;
  if (p.count < 1 || p.count > _pack::maxForms) std::abort();
  for (int k = 0; k < _pack::maxForms; k++)
    if (p.slots[k] < 0 || p.slots[k] >= numberOfBrforms) std::abort();
  FILE* g = std::tmpfile();
  if (!g || !writePackFile(g, p)) std::abort();
  std::rewind(g);
  _pack q;
  if (!readPackFile(g, q) || q.count != p.count || q.name != p.name) std::abort();
  if (!std::equal(p.slots, p.slots + p.count, q.slots)) std::abort();
  std::fclose(g);
}

template <class Entry>
static void checkNumbers(const std::vector<Entry>& entries) {
  std::vector<int32_t> numbers;
  for (const Entry& e : entries) numbers.push_back(e.arrange);
  std::sort(numbers.begin(), numbers.end());
  for (size_t k = 0; k < numbers.size(); k++)
    if (numbers[k] != int32_t(k)) std::abort();
}

static void checkOrder(const uint8_t* data, size_t size) {
  if (!writeWholeFile(appPath(L"Data/texarr.dat"), data, size)) return;
  texarr.loadList();
  if (texarr.folders.size() != texFolderNames.size()) std::abort();
  checkNumbers(texarr.folders);
  std::vector<int> seen(size_t(numberOfTextures), 0);
  for (size_t f = 0; f < texarr.folders.size(); f++) {
    if (texarr.folders[f].name != texFolderNames[f]) std::abort();
    checkNumbers(texarr.folders[f].files);
    for (const _farrange& e : texarr.folders[f].files) {
      if (e.index < 0 || e.index >= numberOfTextures || texturef[size_t(e.index)].folderIndex != int(f)) std::abort();
      if (e.name != texturef[size_t(e.index)].relativePath || seen[size_t(e.index)]++) std::abort();
    }
  }
  if (std::count(seen.begin(), seen.end(), 1) != numberOfTextures) std::abort();
  if (texarr.proverka()) std::abort();
}

static void checkIcon(const uint8_t* data, size_t size) {
  _iconimage icon;
  if (!icon.decode(data, size)) return;
  if (icon.width < 1 || icon.height < 1 || icon.width > _iconimage::maxSide || icon.height > _iconimage::maxSide) std::abort();
  if (icon.channels < 1 || icon.channels > 4) std::abort();
  if (icon.rgba.size() != size_t(icon.width) * size_t(icon.height) * 4) std::abort();
  const bool square = icon.width == icon.height && (icon.width == 64 || icon.width == 128 || icon.width == 256);
  if ((brushIconSizeError(icon.width, icon.height) == nullptr) != square) std::abort();
  const int32_t frame = icon.frameFlag();
  if (frame != 0 && frame != 1) std::abort();
  if (icon.filePixels().size() != size_t(icon.width) * size_t(icon.height) * size_t(icon.channels)) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0: checkPack(data + 1, size - 1); break;
    case 1: checkOrder(data + 1, size - 1); break;
    default: checkIcon(data + 1, size - 1); break;
  }
  return 0;
}
