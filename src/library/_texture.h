// Paper textures, the image files of the library and image scaling (_texture.cpp, the GPU
// resampler in _texture-gl.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes an image keeping its channel count; null when it cannot be read or a side exceeds
// maxSide. Free the result with freeLibraryImage.
uint8_t* decodeLibraryImage(const uint8_t* bytes, size_t n, int maxSide, int& w, int& h, int& channels);
void freeLibraryImage(uint8_t* pixels);
// The whole file; false when it cannot be read.
bool readLibraryFile(const std::wstring& path, std::vector<uint8_t>& out);

class _texture {
 public:
  // The largest image a texture file may have on either side; larger files load like unreadable ones.
  static constexpr int maxFileSide = 4096;

  int32_t loaded = 0;
  int32_t previewReady = 0;
  std::vector<uint8_t> previewPixels;  // longer side 256, until uploaded
  std::wstring name;
  std::vector<uint8_t> grey;    // width x height
  std::vector<uint8_t> colour;  // width x height x channels, only with more than one channel
  int32_t width = 0, height = 0;
  uint32_t previewTexture = 0;
  int32_t folderIndex = 0;
  std::wstring relativePath;  // folder, "/", file name, under "Brush/Textures/"
  std::wstring fullPath;
  uint8_t present = 0;
  int32_t wri = 0;  // persistent id, from the file name
  float mean = 0.5f;  // mean grey on 0..1; never 0 or 1
  int32_t channels = 1;

  void getWri();
  // Reads the image into the grey and colour buffers; an unreadable file, or one over maxFileSide,
  // says "cannot load texture" and leaves a blank 32 x 32 grey texture.
  void loadData(const std::wstring& path);
  void loadDataFromMemory(const uint8_t* bytes, size_t n);
  // The size with the longer side s and the aspect kept, never below 1.
  void getTextureWidthHeightByScale(int s, int& w, int& h) const;
  void makePreviewTextureData();
  void makeTexture(int n);
  void putPreviewDataToTexture(int w, int h, const uint8_t* pixels);
  void destructor();

 private:
  void loadDecoded(const uint8_t* pixels, int w, int h, int n);
};

extern std::vector<_texture> texturef;
extern int numberOfTextures;
// The texture folders of "Brush/Textures/" in scan order; a texture's folderIndex points here.
extern std::vector<std::wstring> texFolderNames;

// The brush texture of one stroke object (0 the main brush, 1 the double brush's partner), built
// by scaleTexture: grey always, colour for textures of 3 or 4 channels.
struct _brushtexturebufs {
  std::vector<uint8_t> grey, colour;
  int32_t size = 0;
};
extern _brushtexturebufs brushTextureBufs[2];

// CPU resample of an sw x sh image to dw x dh: area-weighted when shrinking, bilinear otherwise.
void scaleBufNoGl(int dw, int dh, int sw, int sh, const uint8_t* src, uint8_t* dst, int channels);
// Bilinear sample of channel k at (x, y); neighbours past the last column or row repeat it.
uint8_t bilinearTexture(const uint8_t* pixels, float x, float y, int w, int h, int channels, int k);
// Brightness b and contrast k in -1..1 applied to count pixels; alpha stays.
void makeBrightnessAndContrastForBuffer(const uint8_t* src, uint8_t* dst, size_t count, int channels, float b,
                                        float k, float mean);
// Level-of-detail bias of the bound texture: minus the texture-sharpness option.
void setBias();
float libraryTextureBias();

// GPU resample of texture n (or of the texture `source` when not 0) to w x h: read back into out
// when given, rendered into `target` when not 0. False when nothing was drawn (no such texture,
// a size outside 1..4096).
bool scaleTextureGL(int n, int w, int h, uint8_t* out, float brightness, float contrast, bool invert,
                    uint32_t source, bool mirror, int channels, uint32_t target);
void scaleTexture_simple(int size, int n);
// Builds the brush texture of the stroke object being computed from texture n at longer side size.
void scaleTexture(int size, int n);
// Rebuilds the current brush's texture when it draws with one.
void rescaleBrushTexture();
