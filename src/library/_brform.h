// Brush forms (tips) and the persistent ids of library resources (_brform.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Persistent id of a library resource from its relative path ("folder/file.png"): the file stem
// as a number when it is at least 1001 and six characters long, else a weighted sum over the
// path. Forms and the other resources weigh the characters differently.
int32_t formWriFromPath(const std::wstring& path);
int32_t imageWriFromPath(const std::wstring& path);

// Working state of the colour fill of a form's transparent pixels.
class _colorzapoln {
 public:
  int32_t side = 0, channels = 0, lo = 0, resumeRow = 0, hi = 0;
  // Gives every fully transparent pixel of a side x side RGBA square the colour of a nearby
  // visible pixel, ring by ring outward, so filtering at the form's edges blends with its own
  // colours; alpha stays.
  void zapolnAlpha(uint8_t* pixels, int side, int channels);

 private:
  std::vector<uint8_t> mark_;  // 1 visible or filled earlier, 2 filled this pass, 3 deferred
  // One bit per pixel, set for every pixel beside one that became visible or filled: the only
  // places a seed can be, so the seed search skips the settled parts of the square.
  std::vector<uint64_t> maybeSeed_;
  bool zapoln_find(int& x, int& y);
  bool isSeed(int x, int y) const;
  void settle(int x, int y);  // marks the pixel 1 and its 4-neighbours as possible seeds
  bool zapoln_have(uint8_t* pixels, int x, int y);
};

class _brform {
 public:
  // The largest image a form file may have on either side; larger files load like unreadable ones.
  static constexpr int maxFileSide = 1024;

  int32_t channels = 1;  // 1 grey coverage, 4 RGBA
  int32_t loaded = 0;
  int32_t previewReady = 0;
  std::vector<uint8_t> previewPixels;  // 64 x 64 x channels until uploaded
  float coverageFactor = 1.0f;
  std::vector<uint8_t> square;  // side x side x channels: the image centred in its square
  std::vector<uint8_t> copy32, copy64, copy128;
  int32_t largestSide = 0;
  int32_t side = 0;
  uint32_t previewTexture = 0;
  int32_t folderIndex = 0;
  std::wstring relativePath;  // folder, "/", file name, under "Brush/Brforms/"
  std::wstring fullPath;
  std::wstring name;  // file name relative to the forms folder
  int32_t wri = 0;    // persistent id, from the file name
  uint8_t present = 0;
  _colorzapoln fill;

  void getWri() { wri = formWriFromPath(relativePath); }
  // Reads the image file; an unreadable file, or one over maxFileSide, says "cannot load form" and
  // leaves a blank 16 x 16 square.
  void loadData(const std::wstring& path);
  void loadDataFromMemory(const uint8_t* bytes, size_t n);
  // The scaled copy for size 32, 64 or 128; corners outside the inscribed circle are dropped.
  void scaleForm(int size);
  void makePreviewTextureData();
  void makeTexture(int n);
  void putPreviewDataToTexture(int w, int h, const uint8_t* pixels);
  void destructor();

 private:
  void loadDecoded(const uint8_t* pixels, int w, int h, int n);
  void loadFailed();
};

extern std::vector<_brform> brformf;
// Index in brformf of the first of the numberOfBrforms forms with that persistent id, 0 when none.
int findIdbyWri(int wri);
extern int numberOfBrforms;
// The form folders of "Brush/Brforms/" in scan order; a form's folderIndex points here.
extern std::vector<std::wstring> brformFolderNames;
extern int numberOfBrformFolders;
extern _brform* brform;
