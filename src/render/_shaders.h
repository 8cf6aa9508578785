// The GPU painting engine (`shad`) and the interface shader kit (`shirf`), with the program
// loaders they share.
//
// Defined in:
//   _shaders.cpp           loaders and the GPU painting engine
//   _shaders-irf.cpp       the interface shader kit
//   _shaders-readback.cpp  the GPU side of the display compositor
#pragma once
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/_globalMATH.h"

class _canvas;
class _gradientmini;
class _layer;

// ---- Program loaders ----

// Whole text file into a new zero-terminated buffer the caller frees with free(). No buffer for a
// missing or empty file; a missing file is reported with "Error load shader at <path>".
char* textFileRead(const std::wstring& path);

// Builds a program from folder + name + "_f.vsh" and the shared folder + "vert.vsh" (or
// folder + name + "_v.vsh" with ownVertex). True only when every stage compiled and the program
// linked; a warning in a log is printed but does not fail the build. On failure `program` is 0.
bool loadShader(GLuint& program, const char* name, bool ownVertex, const std::wstring& folder);
// Builds a program from folder + "vert.vsh" and a fragment source built into the program:
// type 4 canvas tiles, 6 texture view, 8 kaleidoscope, 11 paper preview. Any other type fails.
bool loadShader_H(GLuint& program, const std::wstring& folder, int type);
// One compute program from folder + name + "_c.vsh"; needs OpenGL 4.3, which the engine never asks for.
bool loadShader_comp(GLuint& program, const char* name, const std::wstring& folder);
// The built-in fragment source of a loadShader_H type, or nullptr.
const char* builtinFragmentSource(int type);

// ---- GPU painting engine ----

// Per-tile marks of the 1024-pixel document tiles.
struct _shaddots {
  bool now = false;      // the tile meets the dirty rectangle at the last calcDots
  bool before = false;   // `now` of the previous call
  bool touched = false;  // painted since the last GPU merge
};

// The brush-texture settings a cached texture was built with.
struct _texcache {
  int32_t colorMode = -1;
  float contrast = 0;
  float brightness = 0;
  bool invert = false;
};

// Everything cheackSupportFunc looks at, gathered once per step.
struct _gpugateinputs {
  int maintool = 1;
  int tool = 1;
  bool seamless = false;          // seamless painting of the document
  bool cloneStamp = false;        // the brush is a clone stamp
  bool symmetryOn = false;
  bool bristleBrush = false;
  float bristleSqueezeX = 1, bristleSqueezeY = 1;
  bool squeezeControlsOn = false;  // dynamic control 18 or 19 has a source switched on
  bool gpuBristlesOn = false;
  bool computeAvailable = false;
  bool imageToolActive = false;    // colour correction, liquify, brightness/contrast, hue/saturation
  bool smallBrushesOnCpu = false;
  float nominalSize = 100;
  bool wet = false;                // the brush's `dilurfl` source flag
  bool pickAreaFl = false;
  bool brushGpuOn = true;          // the brush's own GPU switch
  bool gpuPaused = false;
  bool dabKindOnGpu = true;        // the brush's dab kind has a GPU writer
};

// True when the current brush, tool or dialog cannot paint on the GPU.
bool gpuUnsupportedFor(const _gpugateinputs& in);

class _mshaders {
 public:
  GLuint mixerTex[4] = {0, 0, 0, 0};
  GLuint savedTileTex[4] = {0, 0, 0, 0};
  int32_t blendCopies = 0;
  _texcache texCacheMain;
  _texcache texCachePartner;
  bool firstDab[2] = {true, true};
  bool flushEachPass = false;
  bool enabled = true;
  bool supported = true;
  bool fastMode = false;
  bool unsupported = true;
  bool computeAvailable = true;
  bool hybridAllowed = true;
  bool gpuPaused = false;
  int32_t tileSize = 1024;
  int32_t tilesAcross = 0, tilesDown = 0;
  int32_t workSize = 1024;
  bool layerUploadsOn = true;
  int32_t prevBlendSize[2] = {-1, -1};
  bool fillWhileFl = false;
  float sizeLimit = -20.0f;
  std::vector<_shaddots> dots;
  GLuint progCircle = 0, progBlendGrab = 0, progBlendCalc = 0, progVors = 0, progSimple = 0,
         progBlur = 0, progHybr = 0, progMtoLay = 0, progVorsPa = 0, progPickArea = 0;
  GLuint* strokeTiles = nullptr;
  GLuint* layerTiles = nullptr;
  GLuint* underTiles = nullptr;
  GLuint* selectTiles = nullptr;
  GLuint* maskTiles = nullptr;
  GLuint workTex[2] = {0, 0};
  GLuint blurTex[2][2] = {{0, 0}, {0, 0}};
  GLuint readbackTex = 0;
  int32_t blurIndex[2] = {0, 0};
  uint8_t* readbackBuf = nullptr;
  uint8_t* strokeCopy = nullptr;
  size_t strokeCopyWidth = 0, strokeCopyHeight = 0;
  GLuint auxTex[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<GLuint> formTex;
  std::vector<GLuint> formColorTex;
  int32_t texIndexMain = -1, texIndexPartner = -1;
  float fadeAlphaSum = 0;
  GLuint vorsTex[2] = {0, 0};
  int32_t vorsStretch = 0, vorsTexSize = 0;
  GLuint quadAttrib = 0, quadBuffer = 0;

  static constexpr size_t kReadbackBytes = 4194304;

  _mshaders() = default;
  ~_mshaders();
  _mshaders(const _mshaders&) = delete;
  _mshaders& operator=(const _mshaders&) = delete;

  std::wstring getShadersPath();
  void preinit();
  void init();
  void destroy();
  bool Enable(int purpose);
  bool hybridEnable();
  bool hybridCanbe();
  bool isSizeLimited();
  void cheackSupportFunc();
  void onChangedMaxBrushSize();
  void useStandartRender();
  // The shared quad's vertex buffer, made once.
  void makeQuadBuffer();
  // Work-texture side for a maximum brush size: up to 1000 -> 1024, up to 2000 -> 2048, else 4096.
  static int32_t workSizeFor(float maxBrushSize);
  // Rebuilds the mixing pad's own tile textures.
  void initMixerTextures();
  void docInit();
  void createBrformsTextures(bool now);
  void getDirty(int mode);
  void putDirty();
  void clearTexture(GLuint* texture);
  void prepareBlur();
  void copyLaytexturesToMtextures();
  // Switches the engine to the mixing pad (document 0) and back; restore: a pad stroke ends.
  void enterToMixer(bool stroke);
  void returnFromMixer(bool restore);
  // Uploads a rectangle of a layer into the GPU layer tiles; x1 = -1: the whole layer. Nothing
  // while layerUploadsOn is off.
  void copyLayerToTextures(_layer* layer, int x1, int y1, int x2, int y2);
  // Uploads the selection mask inside the rectangle; (0, -1, 0, 0) asks for its bounding box.
  void copyMdatToTextures(int x1, int y1, int x2, int y2);
  // Stroke read-backs and the under-layer upload of the current document (GPU side of the
  // display compositor).
  void readDataFromShaderToLdataf(bool force);
  void readDataFromShaderToRenderdata(bool force);
  void copyUnderlayerToTextures(int x1, int y1, int x2, int y2);
  // True when a dab of this kind (1 round, 2 brush tip; bristles apart) can be drawn on the GPU.
  static bool hasDabProgram(int brMode, bool bristles);
  // What the support rule reads: the chosen tool, the current brush, the document, the options.
  _gpugateinputs gatherGateInputs();

 private:
  void deleteWorkTextures();
  void onSupportChanged(bool nowUnsupported);
};

extern _mshaders shad;

// ---- Interface shader kit ----

// The canvas view a circle controller is placed in.
struct _circleview {
  float offsetX = 0, offsetY = 0, rotation = 0, zoom = 1;
  bool mirrored = false;
  float docWidth = 0;
};

class _mshadersirf {
 public:
  bool enabled = false;
  GLuint progRect = 0;
  GLuint progCapsule = 0;
  GLuint progRecttex = 0;
  GLuint progScircle = 0;
  GLuint progCanvas = 0;
  GLuint progTexpreview = 0;
  GLuint progTexView = 0;
  GLuint progShinel = 0;
  GLuint progKalei = 0;
  GLuint progOnebpp = 0;
  GLuint progTexregion = 0;
  GLuint progPaperPreview = 0;
  glm::mat4 projection{1.0f};
  glm::mat4 view{1.0f};
  glm::mat4 model{1.0f};
  float filletRadius = 7.0f;
  GLuint sliderGradTex = 0;

  void init();
  std::wstring getShadersPath();
  void prepareOrtho(int x, int y, int w, int h);
  void prepareOrtho_ForRenderToTexture(int x, int y, int w, int h);
  void resetMatrix();
  void sirfTranslate(float x, float y);
  void sirfScale(float sx, float sy);
  void sirfRotate(float angle);
  void completeMatrix(GLuint program);

  void drawRect(float x, float y, float w, float h, _rgbaf colour, bool frame, bool frameOnly,
                int inset);
  void drawRectPhInvert(float x, float y, float w, float h, _rgbaf colour, float gradient,
                        bool invert);
  void drawRectPh(float x, float y, float w, float h, _rgbaf colour, float gradient);
  void drawRectFilletShapka(float w, float h, _rgbaf colour);
  void drawRectFilletShapkaFrame(float w, float h, _rgbaf colour);
  void drawRect_colorDodge(float x, float y, float w, float h, float alpha);
  void drawCapsule(float x, float y, float w, float h, _rgbaf colour, float vertGrad);
  void drawCapsuleGrad(float x, float y, float w, float h, _rgbaf colour, float vertGrad);
  void drawCapsuleVert(float x, float y, float w, float h, _rgbaf colour);
  void drawCircle(float cx, float cy, float r, _rgbaf colour, float frameWidth, bool writeAlpha);
  void drawCircleController_color(float x, float y, float size, _rgbaf colour, bool noFrame);
  void drawCircleControllerIn(const _circleview& v, float x, float y, float size, _rgbaf colour,
                              bool noFrame);
  void drawOnebpptex(float x, float y, float w, float h, GLuint texture, _rgbaf colour,
                     float scale);
  void drawOnebpptex(float x, float y, float w, float h, float angle, GLuint texture,
                     _rgbaf colour, float scale);
  void drawTexRegion(float x, float y, float w, float h, GLuint texture, float texWidth,
                     float texHeight, float opacity, float scale);
  void drawTexpreview(float x, float y, float w, float h, int index, float opacity);
  void drawTexpreviewOf(float x, float y, float w, float h, GLuint texture, int bpp,
                        float texWidth, float texHeight, float opacity);
  void drawRectTextured(float x, float y, float w, float h, float angle, _rgbaf colour,
                        bool redMark, GLuint texture);
  // A texture of sizeX x sizeY pixels repeated (mirrored when `mirror`) over the whole document
  // as the view places it, shifted by the offsets, at half opacity; the canvas keeps its alpha.
  void drawTexView(const _canvas& view, int docW, int docH, GLuint texture, bool mirror, int sizeX,
                   int sizeY, int offsetX, int offsetY, int bpp, bool viewMirrored, int colorMode);

  void createSlidersGradTexture();
  // The 256 RGBA float texels of the slider-gradient texture of a gradient: texel 0 the stop
  // count, then one texel per stop in visiting order, then their colours.
  static std::vector<float> sliderGradTexels(const _gradientmini& g);
  void cheackGradChanged(int window);

 private:
  void quad();
  void beginShape(GLuint program);
  void placeRect(GLuint program, float X, float Y, float W, float H);
  void rectUniforms(GLuint p, float W, float H, float rad, int botFl, _rgbaf colour,
                    _rgbaf second, _rgbaf frameColor, int frameFl, int frameOnlyFl, int gradFl);
  void endShape();
};

extern _mshadersirf shirf;
