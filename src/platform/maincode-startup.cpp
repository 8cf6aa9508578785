// Staged start-up: stage 0 from main, then one stage per timer tick behind the splash.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "_includes.h"
#include "platform/_wndids.h"

// Brings the program up in six stages that myMainInit chooses from loading.stage; each stage does
// its share, then raises loading.stage by one and adds to the splash progress, so successive calls
// walk stages 0 to 5 and any call after that only repeats finishStartup. Stage 0 makes the GL
// window, the input objects and the splash; stages 1 and 2 load localisation, brush forms,
// textures and gradients; stage 3 allocates brushes, documents and windows and builds document 1;
// stage 4 restores the workspace and view; stage 5 builds the menu and starts background work. An
// exception in any stage is logged, shown in a message box and ends the process.
static void finishStartup() {
  loading.stage = 6;
  loading.progress += 1;
  loading.loadingFl = 0;
  loading.destroyZastavka();
}

// Global start values: document 0 is current, the brush tool is chosen, and the main, previous and
// second colours all start as opaque 255, 90, 0.
void startParam() {
  FPSherz = 0;
  aftcor = 0;
  cd = 0;
  cm = 0;
  numberOfBrushes = 0;
  numberOfBrforms = 0;
  currentBrush = 0;
  tool = TOOL_BRUSH;
  maincolor = prevcolor = secondcolor = _rgbaf{255, 90, 0, 255};
}

// Options are loaded before opt.multiThreading is read, and myGlInit makes the window and GL state
// before the shader objects are initialised.
static void stage0() {
  std::srand(unsigned(std::time(nullptr)));
  uiSrand(uint32_t(std::time(nullptr)));
  MyTimer.start();
  GETProfilePath();
  installCrashHandler();
  createTessaroDefaults();
  startParam();
  getDisplayHerz();
  myGlInit();
  opt.loadOptions();
  shad.init();
  shirf.init();
  if (opt.multiThreading) mthr.startLiveThreads();
  mtry.addToStrLabel("Glut init OK");
  // Single-element arrays, so they are released with delete[].
  wacom = new _wacom[1];
  keyb = new _keyboard[1];
  irf = new _INTERFACE[1];
  mtry.addToStrLabel("Creatwindow OK");
  loading.loadZastavka();
  mtry.addToStrLabel("Show window OK");
  loading.stage = 1;
  loading.progress += 1;
}

static void stage1() {
  loadLoc();
  mtry.addToStrLabel("Load loc OK");
  prepareGroupicons();
  mtry.addToStrLabel("Prepare Groupicons OK");
  prepareBrforms();
  loading.stage = 2;
  loading.progress += 1;
}

static void stage2() {
  prepareBfpacks();
  mtry.addToStrLabel("Prepare Brforms OK");
  prepareTextures();
  mtry.addToStrLabel("Prepare Textures OK");
  prepareGradients();
  loading.stage = 3;
  loading.progress += 2;
}

static void stage3() {
  // Two dab objects, told their own index 0 and 1.
  mazok = new _mazok[2];
  for (int k = 0; k < 2; k++) {
    mazok[k].objectIndex = k;
    mazok[k].installDabDispatch();  // dabs placed along a stroke go to the dab writers
  }
  mysync = new _sync[1];
  // brush points into brushf, so resizing brushf afterwards would move its elements and leave
  // brush dangling.
  brushf.resize(10);
  brush = &brushf[0];
  brush->init();
  // pending: marks the first brush as loaded once the brush files have that flag
  mtry.addToStrLabel("Brush init OK");
  // Eleven documents; cd becomes 1 below, so document 1 is the first canvas, while the input code
  // treats cd 0 as the mixing pad.
  doc = new _DOCUMENT[11];
  for (int i = 0; i < 11; ++i) doc[i].docIndex = i;
  mtry.addToStrLabel("Doc create OK");
  wnd = new _wnd[WND_COUNT];
  mtry.addToStrLabel("wnds create OK");
  previewlayer = new _layer[1];
  script = new _script[1];
  fraw = new _fraw[1];

  cd = 1;
  // When the preset list cannot be loaded, the current list is written out instead.
  if (!canvpres.loadPresetsList()) canvpres.savePresetsList();
  canvpres.current = canvpres.defaultIdx;
  // 1600 by 900 is used only if getDefaultWH leaves w and h unchanged.
  int w = 1600, h = 900;
  canvpres.getDefaultWH(w, h);
  doc[1].init(w, h, 1);
  shad.docInit();
  shad.createBrformsTextures(!mthr.bgloader.makeFormTexturesItself);
  doc[1].modifiedState = 1;
  mtry.addToStrLabel("DOC init OK");

  doc[1].refresh();
  prepareBrprev();
  mtry.addToStrLabel("prepare Brprev OK");
  recentN.init();
  wacom->init();
  mtry.addToStrLabel("wacom init OK");
  keyb->init();
  mtry.addToStrLabel("keyb init OK");
  irf->init();
  mtry.addToStrLabel("irf init OK");
  mttool.init();
  mtry.addToStrLabel("text init OK");
  blendmode.exchange(0);
  // Every timer starts at zero; the double-click test needs timer[3] above zero, so no earlier
  // click counts.
  for (double& t : timer) t = 0;
  loading.stage = 4;
  loading.progress += 1;
}

static void stage4() {
  irf->loadWorkSpace();
  mtry.addToStrLabel("Load workspace OK");
  collib.load(0);
  int form = brush->formIndex;
  // A formIndex outside brformf leaves brform null rather than indexing past the vector.
  brform = (form >= 0 && size_t(form) < brformf.size()) ? &brformf[size_t(form)] : nullptr;
  prevcolor = maincolor;
  // Each channel is truncated to int and masked to 0..255; for example 255.0 gives 255 and 300
  // gives 44.
  setBrushColor(int(maincolor.r) & 255, int(maincolor.g) & 255, int(maincolor.b) & 255);
  if (doc[1].layers) doc[1].layers[doc[1].CL].makePreviewTexture();
  disableVsync();
  zastavka(false);
  hwndplace.load();
  myclone.reset();
  doc[1].canvas.centerCanvas100();
  doc[1].guides.resetPosition();
  doc[1].ruler.resetPosition();
  loading.stage = 5;
  loading.progress += 2;
}

static void stage5() {
  createMainMenu();
  shad.cheackSupportFunc();
  brush->genVors();
  brush->makeCircleFade();
  if (!brush->previewTexture) brush->makeBrushPreviewBlack(true);
  doc[1].mirrors[0].changeMaxMirrorsNumber();
  stabglob.confirmGlobStabilizerToAllBrushes();
  stabpresets.load();
  shinel.init();
  globalstat.load();
  myGetCursorPos();
  irf->marg_refreshAllMargs();
  mtry.addToStrLabel("MAIN OK");
  mthr.bgloader.Start();
  startDocset();
  globvideo.loadVideoOpt();
  doc[1].timelapse.startAutorec();
  startfileopen.start();
  mthr.wthread.runThread();
  finishStartup();
  std::fprintf(stderr, "Tessaro Studio: started\n");
}

void myMainInit() {
  int stage = loading.stage;
  // Stage 6 or beyond runs no stage, only finishStartup again, which adds one more to progress
  // each time.
  if (stage >= 6) {
    finishStartup();
    return;
  }
  mtry.trace = "\nMAIN:";
  static const char* const names[] = {"stage 0", "stage 1", "stage 2", "stage 3", "stage 4", "stage 5"};
  // A negative stage takes the first name and, through the default case, runs stage 0.
  SPINE_TRACE(names[stage < 0 ? 0 : stage]);
  try {
    switch (stage) {
      case 1: stage1(); break;
      case 2: stage2(); break;
      case 3: stage3(); break;
      case 4: stage4(); break;
      case 5: stage5(); break;
      default: stage0(); break;
    }
  } catch (...) {
    mtry.myCatch("main");
    std::wstring msg = L"ERROR. See details in " + logsFolder().wstring() + L"/";
    MessageBoxW(0, msg.c_str(), L"error", 0);
    std::exit(kErrorExitStatus);
  }
}

// ---- OpenGL preparation ----

using PfnGenFramebuffers = void (*)(GLsizei, GLuint*);
using PfnDeleteFramebuffers = void (*)(GLsizei, const GLuint*);
using PfnCheckFramebufferStatus = GLenum (*)(GLenum);

// A null extension string, as when no context is current, counts as not found.
static bool hasExtension(const char* name) {
  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return ext && std::strstr(ext, name) != nullptr;
}

void myGlInit() {
  Crumb crumb("myGlInit");
  winwnd.createMainWindow();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  shad.preinit();
  // Without framebuffer objects the program cannot run, so it exits with status -1.
  if (!hasExtension("EXT_framebuffer_object")) {
    MessageBoxW(0, L"EXT_framebuffer_object extension was not found", L"ERROR", 0);
    std::exit(-1);
  }
  OpenGlversionString = L"OpenGL:    ";
  // The version bytes are widened one by one to wide characters.
  if (const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION)))
    for (const char* p = v; *p; ++p) OpenGlversionString += wchar_t((unsigned char)*p);
  auto gen = reinterpret_cast<PfnGenFramebuffers>(macGetProcAddress("glGenFramebuffersEXT"));
  auto check = reinterpret_cast<PfnCheckFramebufferStatus>(macGetProcAddress("glCheckFramebufferStatusEXT"));
  if (gen) gen(1, &g_frameBuffer);
  // Start-up ends with an error when either entry point is missing or the framebuffer status
  // reports it unsupported.
  if (!gen || !check || check(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_UNSUPPORTED_EXT) {
    MessageBoxW(0, L"GL_FRAMEBUFFER_UNSUPPORTED_EXT!", L"ERROR", 0);
    std::exit(kErrorExitStatus);
  }
  glClearColor(1, 1, 1, 1);
  glDisable(GL_DEPTH_TEST);
}

void releaseGlObjects() {
  auto del = reinterpret_cast<PfnDeleteFramebuffers>(macGetProcAddress("glDeleteFramebuffersEXT"));
  if (del && g_frameBuffer) del(1, &g_frameBuffer);
  g_frameBuffer = 0;
  // Frees every texture name from 1 to 2999 that GL reports as a texture.
  for (GLuint t = 1; t < 3000; ++t)
    if (glIsTexture(t)) glDeleteTextures(1, &t);
}

// Applies the default preset to document 1: name and dpi always, and the document set only when
// its colour mode is nonzero or its background differs.
void startDocset() {
  _docset ds = canvpres.getDocSet(canvpres.defaultIdx);
  _canvaspreset preset = canvpres.getDefaultList();
  _DOCUMENT& d = doc[1];
  d.name = preset.docName;
  d.dpi = preset.dpi;
  // pending: the preset's measurement unit into the interface and its paper texture
  // (equateDocsets_cd_texonly, the paper-texture switch of document 1, the New window's chooser)
  if (ds.colorMode != 0) {
    // With a colour mode set, the main colour is converted for that mode and the brush colour is
    // set again from it.
    d.confirmDocSet(ds, true);
    mlab.changeMaincolor(0, d.colorMode);
    setBrushColor(int(maincolor.r) & 255, int(maincolor.g) & 255, int(maincolor.b) & 255);
  } else if (std::memcmp(ds.bgColor, d.bgColor, sizeof d.bgColor) != 0 || ds.bgPreset != d.bgPreset) {
    d.confirmDocSet(ds, true);
    d.canvas.drawSubImage();
  }
}
