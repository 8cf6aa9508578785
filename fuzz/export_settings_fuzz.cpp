// libFuzzer target over the quick-export settings file ("Data/fexp.dat"): every input is read by
// _fastexport::loadFrom. A refused file must leave the settings as they were; a read one must hold
// only values the settings allow, write back and read again to the same bytes, and make file names
// that stay one name inside the export folder. Build and run: see fuzz/build.sh.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_fastexport.h"
#include "files/_rastor.h"
#include "platform/_globalFUNC.h"

namespace fs = std::filesystem;

static std::string g_dir;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = "/tmp/fexp-fuzz-" + std::to_string(getpid());
  setenv("XDG_DATA_HOME", (g_dir + "/profile").c_str(), 1);
  // An export folder whose files the counters continue from.
  fs::create_directories(g_dir + "/out");
  for (const char* name : {"cat_001.jpg", "cat_9.png", "pic 12.jpg", "..jpg", "x_0000000001.png"})
    std::fclose(std::fopen((g_dir + "/out/" + name).c_str(), "wb"));
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{0, {}}; });
  // Names come from the current document and its layers: ones that try to leave the folder.
  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  if (!doc[1].init(16, 16, 2)) std::abort();
  doc[1].name = L"../cat/..\\.tsd";
  doc[1].layers[0].name = L"..";
  doc[1].layers[1].name = L"a/b\x01\U0001F3A8";
  return 0;
}

static std::vector<uint8_t> bytesOf(const std::string& p) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return v;
  for (int c; (c = std::fgetc(f)) != EOF;) v.push_back(uint8_t(c));
  std::fclose(f);
  return v;
}

static std::vector<uint8_t> saved(const _fastexport& fe) {
  const std::string p = g_dir + "/saved.dat";
  if (!fe.saveTo(stringToWstring(p))) std::abort();
  return bytesOf(p);
}

static bool load(_fastexport& fe, const std::string& p) {
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) std::abort();
  std::fseek(f, 0, SEEK_END);
  const int64_t size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  const bool ok = fe.loadFrom(f, size);
  std::fclose(f);
  return ok;
}

static void checkRanges(const _fastexportpreset& p) {
  const float level = p.jpgLevel.max;
  bool ok = (p.format == 1 || p.format == 2) && p.folderMode >= 0 && p.folderMode <= 3 && !std::isnan(level) &&
            level >= 0 && level <= 10 && p.layerMode >= 0 && p.layerMode < FEXP_LAYER_MODES &&
            p.customWidth >= 1 && p.customWidth <= RASTOR_MAX_SIDE && p.customHeight >= 1 &&
            p.customHeight <= RASTOR_MAX_SIDE && p.gap >= 0 && p.gap <= std::min(p.customWidth, p.customHeight) / 2;
  for (const _fastexportcomponent& c : p.comp) ok = ok && c.type >= 0 && c.type < FEXP_TYPES;
  if (!ok) std::abort();
}

// A name made for the folder is one file name inside it, of the format's extension; one with a
// counter names no file that is there.
static void checkName(const _fastexport& fe, bool canvas, const std::wstring& made, int format) {
  const fs::path p = wstringToString(made);
  const std::string name = p.filename().string();
  if (p.parent_path() != fs::path(g_dir + "/out") || name.empty() || name == "." || name == ".." ||
      name[0] == '.' || name.find('\\') != std::string::npos)
    std::abort();
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) std::abort();
  const std::string ext = format == 2 ? ".png" : ".jpg";
  if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) std::abort();
  bool counter = false;
  for (int k = canvas ? 0 : 4, end = k + 4; k < end; k++)
    counter = counter || (fe.comp[k].type >= FEXP_COUNTER1 && fe.comp[k].type <= FEXP_COUNTER3);
  if (counter && fs::exists(p)) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = g_dir + "/fexp.dat";
  FILE* f = std::fopen(input.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  _fastexport fe;
  const std::vector<uint8_t> before = saved(fe);
  if (!load(fe, input)) {
    if (saved(fe) != before) std::abort();  // a damaged file keeps the settings
    return 0;
  }
  checkRanges(fe);
  for (const _fastexportpreset& p : fe.presets) checkRanges(p);

  const std::vector<uint8_t> once = saved(fe);
  _fastexport again;
  if (!load(again, g_dir + "/saved.dat") || saved(again) != once) std::abort();

  const std::wstring out = stringToWstring(g_dir + "/out");
  for (int format : {1, 2}) {
    checkName(fe, true, fe.calcName(out, format, true), format);
    for (int slot : {0, 1}) checkName(fe, false, fe.calcName(out, format, false, slot), format);
  }
  return 0;
}
