// Helpers shared by the PSD tests: documents described as text, fixtures by name.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/psdlib/psd.h"
#include "support/testsupport.h"

namespace psdtest {

inline std::wstring fixture(const std::string& name) {
  std::string p = std::string(TESSARO_TEST_DATA) + "/psd/" + name;
  return std::wstring(p.begin(), p.end());
}

inline std::string narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) {
    char32_t u = char32_t(c);
    if (u < 0x80) out += char(u);
    else if (u < 0x800) out += char(0xC0 | u >> 6), out += char(0x80 | (u & 63));
    else if (u < 0x10000) out += char(0xE0 | u >> 12), out += char(0x80 | (u >> 6 & 63)), out += char(0x80 | (u & 63));
    else
      out += char(0xF0 | u >> 18), out += char(0x80 | (u >> 12 & 63)), out += char(0x80 | (u >> 6 & 63)),
          out += char(0x80 | (u & 63));
  }
  return out;
}

// One line per stack position, bottom first:
//   name [folder open|closed] [mask white|black, linked, on|off] <parent> mode op=N [hidden] [clip]
inline std::vector<std::string> tree(const _DOCUMENT& d) {
  std::vector<std::string> out;
  for (int p = 0; p < d.numOflayers; p++) {
    const int s = d.findId(p);
    if (s < 0) {
      out.push_back("<no layer>");
      continue;
    }
    const _layer& l = d.layers[s];
    std::string line = l.mask ? std::string("mask") : narrow(l.name);
    if (l.folder) line += l.folderOpen ? " [open]" : " [closed]";
    if (l.mask) {
      line += l.maskDefault ? " [black" : " [white";
      line += l.chained ? "" : " unlinked";
      line += "]";
    }
    if (l.parent >= 0) line += " <" + narrow(d.layers[l.parent].name) + ">";
    if (l.blendMode) line += " mode=" + std::to_string(l.blendMode);
    const int op = int(l.opacity * 255 + 0.5f);
    if (op != 255) line += " op=" + std::to_string(op);
    if (!l.visible) line += " hidden";
    if (l.clipping) line += " clip";
    out.push_back(line);
  }
  return out;
}

// A record of w x h pixels: R 10, G 20, B the pixel's index, alpha a.
inline psdlib::Layer solid(const std::string& name, int left, int top, int w, int h, uint8_t a = 255) {
  psdlib::Layer l;
  l.setName(name);
  l.left = left, l.top = top, l.right = left + w, l.bottom = top + h;
  l.imageData.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < l.imageData.size(); i += 4)
    l.imageData[i] = a, l.imageData[i + 1] = 10, l.imageData[i + 2] = 20, l.imageData[i + 3] = uint8_t(i / 4);
  return l;
}

// A folder record (type 1 open, 2 closed) with its blend key, or a divider (type 3).
inline psdlib::Layer section(const std::string& name, psdlib::FolderType t, const std::string& key = "pass") {
  psdlib::Layer l;
  l.setName(name);
  l.setFolderType(t);
  if (t != 3) l.setBlendModeKey(key), l.sectionBlendKey = key;
  return l;
}

// Where the channel data of the first record starts in a file without colour-mode data and
// image resources: after the layer count at 42 and every record.
inline size_t firstChannelData(const std::vector<unsigned char>& b) {
  auto be32 = [&](size_t at) { return size_t(b[at]) << 24 | size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3]; };
  const int count = b[42] << 8 | b[43];
  size_t at = 44;
  for (int k = 0; k < count; k++) {
    const size_t s = at + 18 + 6 * size_t(b[at + 16] << 8 | b[at + 17]);
    at = s + 16 + be32(s + 12);
  }
  return at;
}

// Mean squared error over R, G, B on 0..1 of two w x h RGBA pictures.
inline double mse(const uint8_t* a, const uint8_t* b, size_t pixels) {
  double s = 0;
  for (size_t i = 0; i < pixels; i++)
    for (int c = 0; c < 3; c++) {
      double d = (a[i * 4 + c] - b[i * 4 + c]) / 255.0;
      s += d * d;
    }
  return pixels ? s / double(pixels * 3) : 0;
}

// The third-party reader's view of a PSD file (tests/files/agpsd/read.js), or "" when node or
// ag-psd is missing (the caller skips; scripts/setup installs them).
inline std::string agpsdRead(const std::filesystem::path& f) {
  if (tstest::runOut("node --version").rfind("v", 0) != 0) return "";
  if (!std::filesystem::exists(std::string(TESSARO_SOURCE_DIR) + "/tests/files/agpsd/node_modules/ag-psd")) return "";
  const std::string script = std::string(TESSARO_SOURCE_DIR) + "/tests/files/agpsd/read.js";
  return tstest::runOut("node '" + script + "' '" + f.string() + "' 2>&1");
}

}  // namespace psdtest
