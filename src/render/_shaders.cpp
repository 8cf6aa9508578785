// Shader loaders and the GPU painting engine (interface kit in _shaders-irf.cpp, compositor read-
// back in _shaders-readback.cpp).
#include "render/_shaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "document/_seamless.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "filters/_ctrlb.h"
#include "filters/_ctrlu.h"
#include "filters/_fraw.h"
#include "filters/_liquify.h"
#include "windows/_wnd.h"

#include "render/_glwindow.h"

// Brush previews are being rendered: no GPU work meanwhile.
extern bool makePreviewBlackNOWfl;

// ---- Loaders ----

static std::string narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) {
    uint32_t u = static_cast<uint32_t>(c);
    if (u < 0x80) {
      s += static_cast<char>(u);
    } else if (u < 0x800) {
      s += static_cast<char>(0xC0 | (u >> 6));
      s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      s += static_cast<char>(0xE0 | (u >> 12));
      s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (u >> 18));
      s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return s;
}

char* textFileRead(const std::wstring& path) {
  FILE* f = std::fopen(narrow(path).c_str(), "r");
  if (!f) {
    std::wstring msg = L"Error load shader at " + path;
    MessageBoxW(0, msg.c_str(), L"Error", 0);
    return nullptr;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  if (text.empty()) return nullptr;
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (!out) return nullptr;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = 0;
  return out;
}

// Prints a compile or link log that says something; warnings are shown but judged by the status.
static void printLog(const std::string& what, GLuint object, bool isProgram) {
  GLint len = 0;
  if (isProgram)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
  if (len <= 1) return;
  std::string log(static_cast<size_t>(len), '\0');
  GLsizei got = 0;
  if (isProgram)
    glGetProgramInfoLog(object, len, &got, log.data());
  else
    glGetShaderInfoLog(object, len, &got, log.data());
  log.resize(static_cast<size_t>(got));
  std::printf("%s:\n%s\n", what.c_str(), log.c_str());
  std::fflush(stdout);
}

static GLuint compileStage(GLenum kind, const char* source, const std::string& label, bool& ok) {
  GLuint sh = glCreateShader(kind);
  glShaderSource(sh, 1, &source, nullptr);
  glCompileShader(sh);
  printLog(label, sh, false);
  GLint status = GL_FALSE;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &status);
  if (status != GL_TRUE) ok = false;
  return sh;
}

// Compiles the given stages and links them; the quad's positions are attribute 0.
static bool buildProgram(GLuint& program, const char* vertex, const char* fragment,
                         const char* compute, const std::string& label) {
  program = 0;
  if (!vertex && !fragment && !compute) return false;
  bool ok = true;
  GLuint shaders[3] = {0, 0, 0};
  int count = 0;
  if (compute) {
#ifdef GL_COMPUTE_SHADER
    shaders[count++] = compileStage(GL_COMPUTE_SHADER, compute, label + " (compute)", ok);
#else
    return false;
#endif
  }
  if (vertex) shaders[count++] = compileStage(GL_VERTEX_SHADER, vertex, label + " (vertex)", ok);
  if (fragment)
    shaders[count++] = compileStage(GL_FRAGMENT_SHADER, fragment, label + " (fragment)", ok);
  GLuint p = glCreateProgram();
  for (int i = 0; i < count; i++) glAttachShader(p, shaders[i]);
  if (!compute) glBindAttribLocation(p, 0, "position");
  if (ok) {
    glLinkProgram(p);
    printLog(label + " (link)", p, true);
    GLint linked = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) ok = false;
  }
  for (int i = 0; i < count; i++) {
    glDetachShader(p, shaders[i]);
    glDeleteShader(shaders[i]);
  }
  if (!ok) {
    glDeleteProgram(p);
    return false;
  }
  program = p;
  return true;
}

bool loadShader(GLuint& program, const char* name, bool ownVertex, const std::wstring& folder) {
  std::wstring wname;
  for (const char* c = name; *c; c++) wname += static_cast<wchar_t>(*c);
  std::wstring vpath = ownVertex ? folder + wname + L"_v.vsh" : folder + L"vert.vsh";
  char* vs = textFileRead(vpath);
  char* fs = textFileRead(folder + wname + L"_f.vsh");
  bool ok = false;
  program = 0;
  if (vs && fs) ok = buildProgram(program, vs, fs, nullptr, name);
  std::free(vs);
  std::free(fs);
  return ok;
}

bool loadShader_H(GLuint& program, const std::wstring& folder, int type) {
  program = 0;
  const char* fs = builtinFragmentSource(type);
  if (!fs) {
    std::printf("no built-in fragment program of type %d\n", type);
    return false;
  }
  char* vs = textFileRead(folder + L"vert.vsh");
  bool ok = false;
  if (vs) ok = buildProgram(program, vs, fs, nullptr, "built-in " + std::to_string(type));
  std::free(vs);
  return ok;
}

bool loadShader_comp(GLuint& program, const char* name, const std::wstring& folder) {
  std::wstring wname;
  for (const char* c = name; *c; c++) wname += static_cast<wchar_t>(*c);
  char* cs = textFileRead(folder + wname + L"_c.vsh");
  bool ok = false;
  program = 0;
  if (cs) ok = buildProgram(program, nullptr, nullptr, cs, name);
  std::free(cs);
  return ok;
}

// The engine needs framebuffer objects, one- and two-channel textures and float textures.
static bool glHasFeatures() {
  const char* ver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!ver) return false;
  int major = std::atoi(ver);
  if (major >= 3) return true;
  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!ext) return false;
  return std::strstr(ext, "GL_ARB_framebuffer_object") && std::strstr(ext, "GL_ARB_texture_rg") &&
         std::strstr(ext, "GL_ARB_texture_float");
}

// ---- Engine ----

_mshaders::~_mshaders() {
  // The GL context is gone by the time static objects die; only CPU memory is released here.
  delete[] readbackBuf;
  delete[] strokeCopy;
  delete[] strokeTiles;
  delete[] layerTiles;
  delete[] underTiles;
  delete[] selectTiles;
  delete[] maskTiles;
}

std::wstring _mshaders::getShadersPath() { return getExePath(L"/Sdata/Shaders/"); }

void _mshaders::makeQuadBuffer() {
  static const float quadVerts[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
  if (quadBuffer != 0) return;
  glGenBuffers(1, &quadBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof quadVerts, quadVerts, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  quadAttrib = 0;
}

void _mshaders::preinit() {
  makeQuadBuffer();
  if (!myGetGLversionSupport(2, 1) || !glHasFeatures()) {
    supported = false;
    return;
  }
  flushEachPass = !myGetGLversionSupport(4, 2);
  const std::wstring folder = getShadersPath();
  struct {
    const char* name;
    GLuint* prog;
  } programs[] = {{"circle", &progCircle}, {"blendgrab", &progBlendGrab},
                  {"blendcalc", &progBlendCalc}, {"simple", &progSimple},
                  {"blur", &progBlur},       {"hybr", &progHybr},
                  {"mtolay", &progMtoLay},   {"pickarea", &progPickArea}};
  for (auto& p : programs) {
    if (!loadShader(*p.prog, p.name, false, folder)) {
      supported = false;
      return;
    }
  }
  if (myGetGLversionSupport(4, 3)) {
    if (!loadShader_comp(progVors, "vors", folder)) computeAvailable = false;
    if (!loadShader_comp(progVorsPa, "vors_pa", folder)) computeAvailable = false;
  } else {
    computeAvailable = false;
  }
}

int32_t _mshaders::workSizeFor(float maxBrushSize) {
  int m = static_cast<int>(maxBrushSize);
  if (m <= 1000) return 1024;
  if (m <= 2000) return 2048;
  return 4096;
}

static GLuint makeTexture(GLint internalFormat, GLenum format, GLenum type, int size, GLint wrap,
                          GLint magFilter, GLint minFilter) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size, size, 0, format, type, nullptr);
  if (minFilter == GL_LINEAR_MIPMAP_LINEAR) glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

void _mshaders::init() {
  if (!supported) return;
  if (!opt.gpuBrushes) {
    enabled = false;
    return;
  }
  tileSize = 1024;
  workSize = workSizeFor(opt.maxBrushSize.max);
  delete[] readbackBuf;
  readbackBuf = new uint8_t[kReadbackBytes];
  auto rgba16 = [&]() {
    return makeTexture(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, workSize, GL_CLAMP_TO_BORDER,
                       GL_NEAREST, GL_NEAREST);
  };
  workTex[0] = rgba16();
  readbackTex = makeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, tileSize, GL_CLAMP_TO_BORDER,
                            GL_NEAREST, GL_NEAREST);
  blurTex[0][0] = rgba16();
  blurTex[0][1] = rgba16();
  auxTex[6] = makeTexture(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 128, GL_MIRRORED_REPEAT,
                          GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
  workTex[1] = rgba16();
  blurTex[1][0] = rgba16();
  blurTex[1][1] = rgba16();
  initMixerTextures();
}

void _mshaders::initMixerTextures() {
  // pending: the mixing pad's four tile textures are built with the document tile grids.
}

void _mshaders::docInit() {
  // pending: rebuilds the GPU tile grids of the current document
}

void _mshaders::createBrformsTextures(bool now) {
  // pending: creates the textures of all brush forms
}

void _mshaders::getDirty(int mode) {
  // pending: reads back the brush's carried paint colour
}

void _mshaders::putDirty() {
  // pending: writes the brush's carried paint colour
}

void _mshaders::clearTexture(GLuint* texture) {
  // pending: clears one texture to transparent
}

void _mshaders::prepareBlur() {
  // pending: clears the blend work textures before the next smudging stroke
}

void _mshaders::copyLaytexturesToMtextures() {
  // pending: copies the layer tiles into the 16-bit stroke working tiles
}

void _mshaders::enterToMixer(bool) {
  // pending: switches the engine from the document to the mixing pad's tile textures
}

void _mshaders::returnFromMixer(bool restore) {
  // pending: switches the engine back from the mixing pad to the document
}

void _mshaders::copyLayerToTextures(_layer*, int, int, int, int) {
  // pending: uploads the rectangle of the layer into the GPU layer tiles
}

void _mshaders::copyMdatToTextures(int, int, int, int) {
  // pending: uploads the selection mask into the GPU mask tiles the GPU engine samples
}

static void deleteTex(GLuint& t) {
  if (t && glIsTexture(t)) glDeleteTextures(1, &t);
  t = 0;
}

static void deleteGrid(GLuint*& grid, int count) {
  if (grid) {
    for (int i = 0; i < count; i++) deleteTex(grid[i]);
    delete[] grid;
  }
  grid = nullptr;
}

void _mshaders::deleteWorkTextures() {
  deleteTex(workTex[0]);
  deleteTex(workTex[1]);
  deleteTex(auxTex[6]);
  for (auto& pair : blurTex)
    for (GLuint& t : pair) deleteTex(t);
  deleteTex(readbackTex);
  delete[] readbackBuf;
  readbackBuf = nullptr;
}

void _mshaders::destroy() {
  const int tiles = tilesAcross * tilesDown;
  deleteGrid(strokeTiles, tiles);
  deleteGrid(layerTiles, tiles);
  deleteGrid(underTiles, tiles);
  deleteGrid(selectTiles, tiles);
  deleteGrid(maskTiles, tiles);
  for (GLuint& t : formTex) deleteTex(t);
  for (GLuint& t : formColorTex) deleteTex(t);
  formTex.clear();
  formColorTex.clear();
  deleteWorkTextures();
  for (GLuint& t : auxTex) deleteTex(t);
  for (GLuint& t : vorsTex) deleteTex(t);
  for (GLuint& t : mixerTex) deleteTex(t);
  for (GLuint& t : savedTileTex) deleteTex(t);
  delete[] strokeCopy;
  strokeCopy = nullptr;
  strokeCopyWidth = strokeCopyHeight = 0;
  tilesAcross = tilesDown = 0;
  dots.clear();
  texIndexMain = texIndexPartner = -1;
  vorsStretch = vorsTexSize = 0;
}

bool _mshaders::Enable(int purpose) {
  if (makePreviewBlackNOWfl || !enabled || !supported) return false;
  if ((purpose == 1 || purpose == 2) && unsupported) return false;
  if (purpose == 2) return computeAvailable && opt.gpuCanvas;
  return true;
}

bool _mshaders::hybridEnable() { return hybridAllowed && !fastMode && !unsupported; }

bool _mshaders::hybridCanbe() {
  // pending: the current layer's clipping, the clipped layer above it, mask layers and the quick
  // mask decide this once the document record is here; a plain layer may always be shown.
  return true;
}

bool _mshaders::isSizeLimited() {
  // A nominal brush size is never below zero, so the threshold of -20 never limits anything;
  // the brush's blur, paint and tip are only looked at once the threshold could matter.
  return false;
}

bool gpuUnsupportedFor(const _gpugateinputs& in) {
  bool u = false;
  if (in.maintool == TOOL_BRUSH) u = in.seamless ? true : in.cloneStamp;
  if (in.symmetryOn && in.bristleBrush) u = true;
  if (in.maintool == TOOL_CROP || in.maintool == TOOL_TRANSFORM || in.maintool == TOOL_MOVE_LAYER ||
      in.tool == TOOL_MOVE_DUPLICATE || in.tool == TOOL_MOVE_LAYER)
    u = true;
  if (in.bristleBrush &&
      (in.bristleSqueezeX < 0.99f || in.bristleSqueezeY < 0.99f || in.squeezeControlsOn ||
       !in.gpuBristlesOn || !in.computeAvailable))
    u = true;
  if (in.imageToolActive) u = true;
  if (in.smallBrushesOnCpu && in.nominalSize < 40 && !in.wet && !in.pickAreaFl) u = true;
  if (!in.brushGpuOn) u = true;
  if (in.gpuPaused) u = true;
  if (!in.dabKindOnGpu) u = true;
  return u;
}

bool _mshaders::hasDabProgram(int brMode, bool bristles) {
  // pending: true for the round, brush-tip and bristle dabs once their GPU programs draw them.
  (void)brMode;
  (void)bristles;
  return false;
}

_gpugateinputs _mshaders::gatherGateInputs() {
  _gpugateinputs in;
  in.maintool = maintool;
  in.tool = tool;
  in.gpuBristlesOn = opt.gpuCanvas;
  in.computeAvailable = computeAvailable;
  in.smallBrushesOnCpu = opt.cpuSmallBrushes;
  in.gpuPaused = gpuPaused;
  in.seamless = seaml.on != 0;
  in.imageToolActive = (fraw && fraw->active) || liq.active || ctrlb.active || ctrlu.active;
  if (doc) in.symmetryOn = doc[cd].mirrors[0].on != 0;
  const _brush* b = brushf.validIndex(currentBrush) ? &brushf[size_t(currentBrush)] : nullptr;
  if (b) {
    in.cloneStamp = b->cloneOn;
    in.bristleBrush = b->vorsOn;
    in.bristleSqueezeX = b->squeezeX.max;
    in.bristleSqueezeY = b->squeezeY.max;
    in.squeezeControlsOn = b->numOfEnabledCtrl(CTRL_SQUEEZE_X) > 0 ||
                           b->numOfEnabledCtrl(CTRL_SQUEEZE_Y) > 0;
    in.nominalSize = b->size.max;
    in.wet = b->wet;
    in.brushGpuOn = b->gpuOn;
    in.dabKindOnGpu = hasDabProgram(b->brMode, b->vorsOn);
  } else {
    in.dabKindOnGpu = false;
  }
  return in;
}

void _mshaders::onSupportChanged(bool nowUnsupported) {
  // pending: recolour the top bar's GPU toggle, refresh the document when the fast mode drops,
  // regenerate the brush's bristles and mark the windows for redraw.
  (void)nowUnsupported;
}

void _mshaders::cheackSupportFunc() {
  if (!supported || !enabled) return;
  static bool oldfastMode = fastMode;
  static bool oldunsupportFunc = false;
  unsupported = gpuUnsupportedFor(gatherGateInputs());
  if (unsupported != oldunsupportFunc) {
    if (unsupported) {
      oldfastMode = fastMode;
      if (fastMode) fastMode = false;
    } else {
      fastMode = oldfastMode;
    }
    onSupportChanged(unsupported);
  }
  oldunsupportFunc = unsupported;
}

void _mshaders::onChangedMaxBrushSize() {
  if (!supported) return;
  if (!opt.gpuBrushes) {
    enabled = false;
    return;
  }
  deleteWorkTextures();
  init();
  // pending: clamp and save the brushes and mark their scaled brush-form caches stale.
}

void _mshaders::useStandartRender() {
  glUseProgramObjectARB(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  int w = 0, h = 0;
  currentDrawableSize(w, h);
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2Dmy(0, w, h, 0);
  glMatrixMode(GL_MODELVIEW);
}
