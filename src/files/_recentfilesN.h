// Recent files: the ten documents most recently opened or saved, each with a small preview,
// kept in "Data/recfiles.dat".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class _recfile {
 public:
  std::wstring path;
  uint32_t tex = 0;              // GL texture of the preview, 0 none
  std::vector<uint8_t> pixels;   // RGBA, rows top to bottom, alpha 255
  int32_t side = 64;             // longest preview side
  int32_t width = 0, height = 0;

  // Renders the current document into the preview.
  void makeIcon();
  // Uploads the preview as a texture when a GL context is current.
  void makeTexture();
  void destroy();
};

class _recentfilesN {
 public:
  std::vector<_recfile> files;  // most recent first

  void init();
  void load();
  void save();
  // Puts the current document at the head of the list with a new preview and saves the list.
  void addNewFromDcd(bool refresh);
  void refreshIcon(int index);
  void clearMemoryOnExit();
};

// Preview size of a w x h document: the longer side 64, the other at least 1.
void recentPreviewSize(int w, int h, int& pw, int& ph);

extern _recentfilesN recentN;
