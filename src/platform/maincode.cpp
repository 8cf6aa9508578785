// Every static global of the program is defined here, because C++ orders construction only
// within one file. The first block is built in this exact order; later subsystems rely on it
// (destruction runs in reverse at exit and only releases memory).
#include "_includes.h"

const char* globalConstructionOrder[80];
int globalConstructionCount = 0;

namespace {
// Notes each global right after it was constructed, so the order can be checked.
struct _constructed {
  explicit _constructed(const char* name) {
    if (globalConstructionCount < 80) globalConstructionOrder[globalConstructionCount++] = name;
  }
};
constexpr _rgbaf colour255(float r, float g, float b, float a) {
  return _rgbaf{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
}  // namespace

#define TS_GLOBAL(decl, name) \
  decl;                       \
  static _constructed name##_constructed(#name)

TS_GLOBAL(_mydialogbox mydialogbox, mydialogbox);
TS_GLOBAL(_loading loading, loading);
TS_GLOBAL(_globvideo globvideo, globvideo);
TS_GLOBAL(_mtexttool mttool, mttool);
TS_GLOBAL(_globalstat globalstat, globalstat);
TS_GLOBAL(_options opt, opt);
TS_GLOBAL(std::wstring OpenGlversionString, OpenGlversionString);
TS_GLOBAL(_swatches swat, swat);
TS_GLOBAL(_mydebugprint mydebugprint, mydebugprint);
TS_GLOBAL(_crop crop, crop);
TS_GLOBAL(_nftex nftex, nftex);
TS_GLOBAL(_brushlist brushf, brushf);
TS_GLOBAL(std::vector<_gradientmini> grmini, grmini);
TS_GLOBAL(std::vector<_brform> brformf, brformf);
TS_GLOBAL(std::vector<_texture> texturef, texturef);
TS_GLOBAL(_arrlist texarr, texarr);
TS_GLOBAL(_arrlist_brforms brformsarr, brformsarr);
TS_GLOBAL(_stabglob stabglob, stabglob);
TS_GLOBAL(_stabpresets stabpresets, stabpresets);
TS_GLOBAL(_fastexport fastexport, fastexport);
TS_GLOBAL(_brformspacks bfp, bfp);
TS_GLOBAL(_wndtitle wtit, wtit);
TS_GLOBAL(_mlab mlab, mlab);
TS_GLOBAL(_collib collib, collib);
TS_GLOBAL(_recentcolors reccol, reccol);
TS_GLOBAL(_recentbrushes recbru, recbru);
TS_GLOBAL(_fastwnd fastwnd, fastwnd);
TS_GLOBAL(_tooltips tooltips, tooltips);
TS_GLOBAL(_globtemp gtemp, gtemp);
TS_GLOBAL(_canvaspresets canvpres, canvpres);
TS_GLOBAL(_clipboard clip, clip);
TS_GLOBAL(_cgradglob gradglob, gradglob);
TS_GLOBAL(_refineedge refedge, refedge);
TS_GLOBAL(_mthr mthr, mthr);
TS_GLOBAL(_ctrlb ctrlb, ctrlb);
TS_GLOBAL(_ctrlu ctrlu, ctrlu);
TS_GLOBAL(_colorrange crange, crange);
TS_GLOBAL(_liquify liq, liq);
TS_GLOBAL(_seamless seaml, seaml);
TS_GLOBAL(_mshaders shad, shad);
TS_GLOBAL(_mshadersirf shirf, shirf);
TS_GLOBAL(std::vector<int> layerslist, layerslist);
TS_GLOBAL(_autosave autosave, autosave);
TS_GLOBAL(_layersMoveToOtherDocs lmio, lmio);
TS_GLOBAL(_hwndplace hwndplace, hwndplace);
TS_GLOBAL(_holdkeys holdkeys, holdkeys);
TS_GLOBAL(_trycatch mtry, mtry);
TS_GLOBAL(_converoldbrushestonew cobton, cobton);
TS_GLOBAL(_fblur fblur, fblur);
TS_GLOBAL(_showform showform, showform);
TS_GLOBAL(_brushtool brtool, brtool);
TS_GLOBAL(_captureform captureform, captureform);
TS_GLOBAL(std::vector<_groupicon> groupiconf, groupiconf);
TS_GLOBAL(_brgroups brgroups, brgroups);
TS_GLOBAL(_brprev brprev, brprev);
// The interface colour scheme, given as 0..255 and stored divided by 255.
TS_GLOBAL(_rgbaf defc_WHITE = colour255(125, 125, 125, 125), defc_WHITE);
TS_GLOBAL(_rgbaf defc_LIGHTWHITE = colour255(160, 160, 160, 255), defc_LIGHTWHITE);
TS_GLOBAL(_rgbaf defc_DARKWHITE = colour255(145, 145, 145, 255), defc_DARKWHITE);
TS_GLOBAL(_rgbaf defc_GRAY = colour255(47, 51, 51, 255), defc_GRAY);
TS_GLOBAL(_rgbaf defc_DARKGRAY = colour255(50, 50, 50, 255), defc_DARKGRAY);
TS_GLOBAL(_rgbaf defc_LIGHTGRAY = colour255(84, 84, 84, 255), defc_LIGHTGRAY);
TS_GLOBAL(_rgbaf defc_SHINE = colour255(107, 220, 224, 255), defc_SHINE);
TS_GLOBAL(_rgbaf defc_BLACK = colour255(178, 178, 178, 255), defc_BLACK);
TS_GLOBAL(_rgbaf defc_SELECTION = colour255(80, 106, 131, 255), defc_SELECTION);
TS_GLOBAL(_rgbaf defc_RED = colour255(255, 193, 136, 255), defc_RED);
TS_GLOBAL(_rgbaf defc_LIGHTBLACK = colour255(100, 100, 100, 255), defc_LIGHTBLACK);
TS_GLOBAL(_rgbaf defc_DARKBLACK = colour255(68, 68, 67, 255), defc_DARKBLACK);
TS_GLOBAL(_rgbaf defc_BGROUND = colour255(31, 31, 31, 255), defc_BGROUND);
TS_GLOBAL(_rgbaf defc_RWHITE = colour255(255, 255, 255, 255), defc_RWHITE);
TS_GLOBAL(_rgbaf defc_RBLACK = colour255(0, 0, 0, 255), defc_RBLACK);
TS_GLOBAL(_glow glow, glow);
TS_GLOBAL(_startfileopen startfileopen, startfileopen);
TS_GLOBAL(_recentfilesN recentN, recentN);
TS_GLOBAL(_shinelayers shinel, shinel);
TS_GLOBAL(_lsnap lsnap, lsnap);
TS_GLOBAL(Timer MyTimer, MyTimer);
TS_GLOBAL(_winwnd winwnd, winwnd);

#undef TS_GLOBAL

// ---- Further globals: plain values, heap-object pointers made by the start-up stages, and
// objects whose construction order nothing depends on. ----

// Heap objects (start-up stages 0 and 3; deleted by shutdown).
_wacom* wacom = nullptr;
_keyboard* keyb = nullptr;
_INTERFACE* irf = nullptr;
_mazok* mazok = nullptr;
_sync* mysync = nullptr;
_DOCUMENT* doc = nullptr;
_wnd* wnd = nullptr;
_layer* previewlayer = nullptr;
_script* script = nullptr;
_fraw* fraw = nullptr;

// Documents, brushes and strokes.
int cd = 1;
int cm = 0;
bool dilurfl = false;
_brush* brush = nullptr;
int currentBrush = 0;
int numberOfBrushes = 0;
_brform* brform = nullptr;
int numberOfBrforms = 0;
int numberOfTextures = 0;
std::vector<std::wstring> brformFolderNames;
int numberOfBrformFolders = 0;
std::vector<std::wstring> texFolderNames;
std::atomic<int32_t> blendmode{0};
uint64_t xorshf96x = 123456789, xorshf96y = 362436069, xorshf96z = 521288629;
std::wstring profilePath;
thread_local std::wstring strPath;
// The interface texts: allocated by the first loadLoc, deleted at shutdown.
wchar_t (*loc)[LOC_LEN] = nullptr;
int YaHei = 0;
_clone myclone;
_dblbrush dblb;
_shiftdraw shiftd;

// Spine state.
unsigned g_frameBuffer = 0;
std::atomic<int> tool{TOOL_BRUSH};
int maintool = TOOL_BRUSH;
int prevtool = TOOL_BRUSH;
int prevtoolcursor = 0;
uint64_t cutMemoryLimit = 0;
bool notRealDrawFl = false;       // measure-only pass of the window framework
bool makePreviewBlackNOWfl = false;  // brush previews are being rendered
int aftcor = 0;
double timer[16] = {};
float mousex = 0, mousey = 0, mouseoldx = 0, mouseoldy = 0, mousestartx = 0, mousestarty = 0;
_rgbaf maincolor{255, 90, 0, 255}, secondcolor{255, 90, 0, 255}, prevcolor{255, 90, 0, 255};
void (*spineTrace)(const char*) = nullptr;

// Input dispatch.
_mouseFlags mouseFlags;
_presstimes presstimes;
float oldmousestartx = 0, oldmousestarty = 0;
float smoothzoom = 1.0f;

// Cursors.
unsigned cursorTable[kCursorSlots] = {};
unsigned globcursor = 0;
int toolcursor_after = -1;

// Canvas view and frame.
float bias = 0.0f;
uint8_t blackwhiteFl = 0;
// Interface state shared with the windows.
int toolcursor = 3;
int cureraser = -1;
bool flSomeDialog = false;   // a dialog of the window framework is open

// Frame clocks.
double FPSherz = 0;
float FPS = 0;
float refreshrate = 120.0f;

// Platform view.
SDL_Window* macWindow = nullptr;
void* macGLContext = nullptr;
int32_t WindowWidth = 0, WindowHeight = 0;
int32_t DisplayWidth = 0, DisplayHeight = 0;
int32_t WindowPosX = 0, WindowPosY = 0;
uint8_t mainInitFl = 0;
uint8_t deactive = 0;
uint8_t fullscreenFl = 0;

std::filesystem::path spineProfilePath() {
  std::wstring p = macProfilePath();
  if (p.empty()) return std::filesystem::temp_directory_path() / "Tessaro Studio";
  return std::filesystem::path(p);
}
