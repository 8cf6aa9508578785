// The interface object: construction, building the windows, cursor and icon tables, and the
// interface colour scheme.
#include "ui/_INTERFACE.h"

#include "render/_shaders.h"  // GL with the 2.x entry points

#include "aids/_shiftdraw.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "document/_DOCUMENT.h"
#include "files/_fastexport.h"
#include "files/_rastor.h"
#include "library/_arrlist.h"
#include "library/_brformspacks.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"
#include "render/_draw.h"
#include "ui/_glow.h"
#include "ui/_savefoldernames.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"
#include "windows/_collib.h"
#include "windows/_fastpicker.h"

// The default theme colours, copied into themeColors by the constructor in exactly this order. The
// index of each entry is its theme slot.
extern _rgbaf defc_WHITE, defc_LIGHTWHITE, defc_DARKWHITE, defc_GRAY, defc_DARKGRAY, defc_LIGHTGRAY,
    defc_SHINE, defc_BLACK, defc_SELECTION, defc_RED, defc_DARKBLACK, defc_LIGHTBLACK, defc_BGROUND,
    defc_RWHITE, defc_RBLACK;
extern bool flSomeDialog;

// Theme slots 0..14 start from the defaults, each margin learns its own index, and the global
// dialog flag is cleared.
_INTERFACE::_INTERFACE() {
  const _rgbaf defaults[15] = {defc_WHITE,    defc_LIGHTWHITE, defc_DARKWHITE, defc_GRAY,
                               defc_DARKGRAY, defc_LIGHTGRAY,  defc_SHINE,     defc_BLACK,
                               defc_SELECTION, defc_RED,       defc_DARKBLACK, defc_LIGHTBLACK,
                               defc_BGROUND,  defc_RWHITE,     defc_RBLACK};
  for (int i = 0; i < 15; i++) themeColors[i] = defaults[i];
  for (int i = 0; i < 6; i++) marg[i].index = i;
  flSomeDialog = false;
}

// texBitmap comes from new[] in init. The curve bindings are cleared only when the bound global
// graph is this object's own, so destroying another interface leaves the current binding in place.
_INTERFACE::~_INTERFACE() {
  delete[] texBitmap;
  // the curve code must not keep pointers into a destroyed interface
  if (boundGlobalGraph() == &globalgraph) {
    bindGlobalGraph(nullptr);
    bindMiniGraphs(nullptr, 0);
  }
}

// ---- Cursor and icon tables ----

namespace {

// Indexed by cursor slot. "main" appears at slots 0, 3 and 25, so those slots load the same file
// into separate textures.
const char* const kCursorFiles[44] = {
    "main",          "hand",          "resize_ltrb",        "main",
    "wnd_zoom",      "resize_lr",     "resize_tb",          "color_picker",
    "layer_move",    "fill",          "wizard",             "wizardplus",
    "wizardminus",   "resize_lbrt",   "rotation",           "select_rect",
    "select_rect_minus", "select_rect_plus", "select_lasso", "select_lasso_minus",
    "select_lasso_plus", "color_picker2", "zoom",           "disable",
    "scissors",      "main",          "select_lassop",      "select_lassop_minus",
    "select_lassop_plus", "select_lassop_end", "wndfill",   "duplicate",
    "beam",          "select_move",   "text",               "scroller",
    "select_lasso_mult", "select_lassop_mult", "select_rect_mult", "wizardmult",
    // the drawing aids: over a handle, dragging one, turning the perspective set, the fast ruler
    "aid_hover",     "aid_drag",      "aid_rotate",         "aid_fastruler"};

// Pairs of icon slot and file name. Slots 3, 11, 38, 39 and 71..76 are absent and stay 0 after
// loadIcons, and "wheel" fills both 14 and 27. The highest slot, 211, fits the 212-entry table.
const _iconname kIcons[] = {
    {0, "wnd_close"}, {1, "control_none"}, {2, "control_graph"}, {4, "trash"}, {5, "smooth"},
    {6, "bezier"}, {7, "bezier-corner"}, {8, "corner"}, {9, "sheet_up"}, {10, "sheet_down"},
    {12, "folder"}, {13, "folder_open"}, {14, "wheel"}, {15, "minimize"}, {16, "maximize"},
    {17, "ctrl_pressure"}, {18, "ctrl_tilt"}, {19, "ctrl_rotation"}, {20, "ctrl_direction"},
    {21, "ctrl_stroke_speed"}, {22, "ctrl_random"}, {23, "ctrl_fade"},
    {24, "ctrl_after_correction"}, {25, "cheack_on"}, {26, "cheack"}, {27, "wheel"},
    {28, "ctrl_strdirection"}, {29, "reversew"}, {30, "opacity"}, {31, "mask"}, {32, "newlayer"},
    {33, "combo"}, {34, "customform"}, {35, "circle"}, {36, "bristle"}, {37, "brush_p1"},
    {40, "arrow_right"}, {41, "eraser"}, {42, "ctrl_guides_link"}, {43, "merge_layers"},
    {44, "duplicate_layer"}, {45, "preserve_opacity"}, {46, "tool_movelayer"},
    {47, "colorpicker"}, {48, "brush"}, {49, "fill"}, {50, "selection"}, {51, "wizard"},
    {52, "layers"}, {53, "navigator"}, {54, "brushes"}, {55, "brushoptions"}, {56, "tools"},
    {57, "up"}, {58, "wndfill"}, {59, "eye"}, {60, "cheack_simple"}, {61, "tiles"},
    {62, "lasso"}, {63, "gradient"}, {64, "zoom"}, {65, "hand"}, {66, "picker"},
    {67, "keyboard"}, {68, "brush_p4"}, {69, "brush_p5"}, {70, "brush_p6"}, {77, "undo"},
    {78, "redo"}, {79, "reverse_colors"}, {80, "mixer"}, {81, "clipping1"}, {82, "clipping2"},
    {83, "custom1"}, {84, "custom2"}, {85, "custom3"}, {86, "chain"}, {87, "swatches"},
    {88, "ref"}, {89, "lock"}, {90, "reset100"}, {91, "resetrotation"}, {92, "mirror"},
    {93, "lassop"}, {94, "crop"}, {95, "select_circle"}, {96, "colorpicker_tri"},
    {97, "colorpicker_lim"}, {98, "reverseh"}, {99, "sync"}, {100, "ctrld"}, {101, "tab"},
    {102, "layerup"}, {103, "layerdown"}, {104, "corneralt"}, {105, "ruler"}, {106, "pause"},
    {107, "play"}, {108, "stepback"}, {109, "stepfwd"}, {110, "stop"}, {111, "rewind"},
    {112, "save"}, {113, "script"}, {114, "clone"}, {115, "gradient_r"}, {116, "gradient_c"},
    {117, "gradient_s"}, {118, "finger"}, {119, "spiral"}, {120, "burl"}, {121, "burlm"},
    {122, "f_lens"}, {123, "f_rgb"}, {124, "gpu"}, {125, "shadow"}, {126, "shadow_mid"},
    {127, "clearlayer"}, {128, "clearselection"}, {129, "navigator_vert"},
    {130, "transfer_down"}, {131, "antialias"}, {132, "disable"}, {133, "align_left"},
    {134, "align_midx"}, {135, "align_right"}, {136, "align_top"}, {137, "align_midy"},
    {138, "align_bot"}, {139, "magnet"}, {140, "kalei"}, {141, "kalei_six"},
    {142, "duplicator"}, {143, "texttool"}, {144, "textsize"}, {145, "textalign_left"},
    {146, "textalign_mid"}, {147, "textalign_right"}, {148, "deny"}, {149, "import"},
    {150, "export"}, {151, "rename"}, {152, "invert"}, {153, "invert_selection"},
    {154, "apply_mask"}, {155, "selectall"}, {156, "hide_selection"},
    {157, "autohide_selection"}, {158, "capture_form"}, {159, "color_range"},
    {160, "refine_edge"}, {161, "newdoc"}, {162, "saveas"}, {163, "placeimage"},
    {164, "recent"}, {165, "language"}, {166, "tabletsettings"}, {167, "copy"},
    {168, "copymerged"}, {169, "paste"}, {170, "cut"}, {171, "seamless"}, {172, "hue"},
    {173, "image_resize"}, {174, "canvas_resize"}, {175, "blur"}, {176, "sharpen"},
    {177, "lumatoalpha"}, {178, "help"}, {179, "about"}, {180, "update"}, {181, "color_lib"},
    {182, "back"}, {183, "warp"}, {184, "warp_sphere"}, {185, "warp_fisheye"},
    {186, "warp_flag"}, {187, "warp_arch"}, {188, "warp_arc"}, {189, "warp_bulge"},
    {190, "warp_custom"}, {191, "anchorpoint"}, {192, "ctrl_startingdirection"},
    {193, "capture_texture"}, {194, "statistic"}, {195, "blackwhite"}, {196, "pickarea"},
    {197, "imagerotate"}, {198, "video"}, {199, "animopt"}, {200, "select_plus"},
    {201, "select_minus"}, {202, "select_mult"}, {203, "reselect"}, {204, "brfold"},
    {205, "brfold_l"}, {206, "brfold_closed"}, {207, "brfold_empty"}, {208, "separator"},
    {209, "cat_separator"}, {210, "loading"}, {211, "filter"}};

// A texture from a decoded image: RGBA or RGB, linear, mipmapped, mirrored repeat.
unsigned textureFromImage(const wchar_t* path, bool cursor) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = loadRastorToBuffer(path, w, h, n);
  if (!px) return 0;
  // A grey image is widened. With one channel the grey is repeated and alpha is 255; with two, the
  // second byte becomes alpha, so a pixel (64, 128) becomes (64, 64, 64, 128).
  if (n != 3 && n != 4) {
    // Grey images are widened so every texture is RGB or RGBA.
    unsigned char* rgba = static_cast<unsigned char*>(std::malloc(size_t(w) * size_t(h) * 4));
    // On failure the source is freed and 0 is returned, the same value as a failed decode, which
    // callers treat as a missing texture.
    if (!rgba) {
      std::free(px);
      return 0;
    }
    for (size_t i = 0; i < size_t(w) * size_t(h); i++) {
      const unsigned char g = px[i * size_t(n)];
      rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = g;
      rgba[i * 4 + 3] = n == 2 ? px[i * 2 + 1] : 255;
    }
    std::free(px);
    px = rgba;
    n = 4;
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Byte alignment is needed because RGB rows whose width is not a multiple of 4 are not padded.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Cursors use plain linear filtering and clamp to the edge, with no mipmaps. Other images use
  // mipmapped filtering, which needs the glGenerateMipmap call below, or the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, cursor ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, cursor ? GL_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, cursor ? GL_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT);
  // pending: the interface's level-of-detail bias (setBias) once the library's texture settings exist
  glTexImage2D(GL_TEXTURE_2D, 0, n == 4 ? GL_RGBA8 : GL_RGB8, w, h, 0, n == 4 ? GL_RGBA : GL_RGB,
               GL_UNSIGNED_BYTE, px);
  if (!cursor) glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  // glTexImage2D has already copied the pixels, so the decoded buffer can go.
  std::free(px);
  return tex;
}

}  // namespace

// Returns nullptr for slots outside 0..43.
const char* cursorFileName(int slot) {
  return slot >= 0 && slot < int(std::size(kCursorFiles)) ? kCursorFiles[slot] : nullptr;
}

std::span<const _iconname> iconFiles() { return kIcons; }

void _INTERFACE::loadCursors() {
  std::vector<std::string> missing;
  // Each slot loads <exe dir>/Cursors/<name>.png. A failed load leaves 0 in the slot and adds the
  // name to the report.
  for (int i = 0; i < int(std::size(kCursorFiles)); i++) {
    const std::wstring rel = L"/Cursors/" + stringToWstring(kCursorFiles[i]) + L".png";
    cursors[i] = int32_t(textureFromImage(getExePath(rel).c_str(), true));
    if (cursors[i] == 0) missing.push_back(kCursorFiles[i]);
  }
  // Slots past the named table, up to 50, are zeroed so they never hold a stale texture.
  for (int i = int(std::size(kCursorFiles)); i < 50; i++) cursors[i] = 0;
  // The pointer is drawn from the same table (drawCursors finds the slot by its texture).
  for (int i = 0; i < 50 && i < kCursorSlots; i++) cursorTable[i] = unsigned(cursors[i]);
  if (!missing.empty()) {
    // One message for the whole table: a damaged installation would otherwise ask once per file.
    for (const std::string& m : missing) std::fprintf(stderr, "cannot load cursor %s.png\n", m.c_str());
    // Every missing name goes to stderr first, then a single message box is shown for the whole
    // set.
    MessageBoxW(0, L"cannot load cursor", L"Application", 0);
  }
  // Starts with slot 3's texture, loaded from the "main" file.
  setMyCursor(cursors[3]);
}

void _INTERFACE::loadIcons() {
  // Resetting all 212 slots to 0 first means a slot missing from the table, or a failed load,
  // reads 0 below.
  iconTextures.assign(212, 0);
  int missing = 0;
  for (const _iconname& ic : kIcons) {
    const std::wstring rel = L"/Icons/" + stringToWstring(ic.name) + L".png";
    loadTexture(unsigned(ic.n), getExePath(rel).c_str());
    if (iconTextures[size_t(ic.n)] == 0) {
      std::fprintf(stderr, "cannot load icon %s.png\n", ic.name);
      missing++;
    }
  }
  if (missing) MessageBoxW(0, L"cannot load icon", L"Application", 0);
}

void _INTERFACE::loadTexture(unsigned n, const wchar_t* path) {
  // Grows the table if this is called before loadIcons. A slot number past the table is ignored.
  if (iconTextures.size() < 212) iconTextures.resize(212, 0);
  if (n >= iconTextures.size()) return;
  iconTextures[n] = textureFromImage(path, false);
}

// Makes two shared render targets, 4096 × 4096 and 1024 × 2048 RGBA8, with storage allocated but
// no data. Windows flagged sharedTex4096 or sharedTex1024 draw into these instead of owning a
// texture.
void _INTERFACE::createTmpTexture() {
  const int sizes[2][2] = {{4096, 4096}, {1024, 2048}};
  for (int i = 0; i < 2; i++) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sizes[i][0], sizes[i][1], 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    sharedTex[i] = tex;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// ---- Building ----

namespace {

// The order in which init builds the windows; 43 is never built.
const int kCreationOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  25, 29, 30, 31, 32, 33, 8,  9,
                              10, 11, 12, 13, 14, 19, 15, 16, 18, 17, 20, 21, 22, 23, 27, 28,
                              24, 26, 34, 35, 36, 37, 38, 39, 40, 41, 42, 44, 45, 46, 47, 48,
                              49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,
                              65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79};

}  // namespace


void _INTERFACE::init() {
  palettePickFl = false;
  shiftd.previewShown = shiftd.lineActive = false;
  // pending: clears the global curve flag once it exists
  for (int i = 0; i < 6; i++) marg[i].index = i;

  // Cursors, icons and the shared textures must exist before the windows are built below.
  loadCursors();
  loadIcons();
  createTmpTexture();
  makeTexturesForTexturef();
  makeTexturesForBrforms();
  // pending: the dynamics curve textures and the colour tools

  // The brush texture starts as the preview-layer image: 64 rows of 256 RGB pixels.
  delete[] texBitmap;
  // 256 × 64 pixels × 4 bytes = 65536. The image is stored as RGBA even though only RGB is read.
  texBitmap = new uint8_t[65536];
  {
    int w = 0, h = 0, n = 0;
    unsigned char* px = loadRastorToBuffer(getExePath(kPreviewLayerImage).c_str(), w, h, n);
    // Only an image of exactly 256 × 64 with at least 3 channels is copied. Source pixels are read
    // with a stride of n, so any source alpha is dropped and alpha is forced to 255.
    if (px && w == 256 && h == 64 && n >= 3) {
      for (size_t i = 0; i < 256 * 64; i++) {
        texBitmap[i * 4] = px[i * size_t(n)];
        texBitmap[i * 4 + 1] = px[i * size_t(n) + 1];
        texBitmap[i * 4 + 2] = px[i * size_t(n) + 2];
        texBitmap[i * 4 + 3] = 255;
      }
    } else {
      // Missing or of another size: a neutral grey, never a copy past the buffer.
      std::memset(texBitmap, 128, 65536);
      for (size_t i = 0; i < 256 * 64; i++) texBitmap[i * 4 + 3] = 255;
    }
    // free on a null pointer does nothing, so a failed load needs no separate branch.
    std::free(px);
  }
  initGraphs();

  GLint glMax = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
  // The driver's maximum texture size, after clamping, is what windowTextureLimits uses for each
  // window's size limits and texture kind: 1 means the 4096 shared texture, 2 the 1024 one, and
  // anything else an own texture.
  const int M = clampTextureLimit(glMax);

  for (int id : kCreationOrder) {
    _wnd& w = wnd[id];
    w.id = id;
    int kind = 0;
    windowTextureLimits(id, M, w.maxWidth, w.maxHeight, kind);
    w.sharedTex4096 = kind == 1;
    w.sharedTex1024 = kind == 2;
    // an own texture is made when the window is first shown (drawWnds)
    createWndObj(id);
  }
  // Window 43 is not in the creation order and only gets its id.
  wnd[43].id = 43;
  setWndsFont();

  for (int i = 0; i < wndCount; i++) {
    _wnd& w = wnd[i];
    // The initial drawing order equals the window index; drawWnds draws lower order values first.
    w.order = i;
    for (size_t k = 0; k < w.buttons.size(); k++)
      if (w.buttons[k].controlIndex == 0) w.buttons[k].controlIndex = int32_t(k);
    for (size_t k = 0; k < w.cheacks.size(); k++)
      if (w.cheacks[k].controlIndex == 0) w.cheacks[k].controlIndex = int32_t(k);
    for (size_t k = 0; k < w.cheackbtns.size(); k++)
      if (w.cheackbtns[k].controlIndex == 0) w.cheackbtns[k].controlIndex = int32_t(k);
    for (size_t k = 0; k < w.polzuns.size(); k++) {
      _polzun& p = w.polzuns[k];
      p.window = int16_t(i);
      if (p.controlIndex == -102) p.controlIndex = int32_t(k);
    }
    // Every edit field learns its window and its position.
    for (size_t k = 0; k < w.edits.size(); k++) w.edits[k].window = i, w.edits[k].fieldIndex = int32_t(k);
    w.editpolz.window = i;
    w.editpolz.frameColour = themeColors[0];
  }
  // Runs last so that the snapshot holds the colours of the fully built windows.
  setInitColors();
}

// ---- Colour scheme ----

namespace {

// Exact float comparisons. sameRGB ignores alpha.
bool sameRGBA(const _rgbaf& a, const _rgbaf& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
bool sameRGB(const _rgbaf& a, const _rgbaf& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

void recolourAll(_rgbaf from, _rgbaf to) {
  if (!wnd || !irf) return;
  // The count is read from irf, so the global interface object, not necessarily this one, decides
  // how many windows are recoloured.
  for (int i = 0; i < irf->wndCount; i++) wnd[i].setColor(from, to);
}

}  // namespace

// n may be any of the 15 slots, but only slots 0..11 are checked for a clash. For example, giving
// slot 3 the value already in slot 5 first moves slot 5, and every window part using it, to a
// random colour. Otherwise the later recolour would leave the parts of both slots identical, and a
// later change to either would hit both.
void _INTERFACE::changeInterfaceColors(int n, _rgbaf colour) {
  if (n < 0 || n > 14) return;
  // A theme colour equal to the new one moves aside first, or recolouring would merge the two.
  for (int i = 0; i < 12; i++) {
    if (i == n || !sameRGBA(themeColors[i], colour)) continue;
    _rgbaf fresh;
    bool clash = true;
    while (clash) {
      // Components are rand() % 255 / 255, so 0..254/255, opaque. The draw repeats until the
      // colour matches none of slots 0..11.
      fresh = _rgbaf{float(std::rand() % 255) / 255.0f, float(std::rand() % 255) / 255.0f,
                     float(std::rand() % 255) / 255.0f, 1.0f};
      clash = false;
      for (int k = 0; k < 12; k++)
        if (sameRGBA(themeColors[k], fresh)) clash = true;
    }
    recolourAll(themeColors[i], fresh);
    themeColors[i] = fresh;
  }
  recolourAll(themeColors[n], colour);
  themeColors[n] = colour;
}

// Checks all 15 slots, on RGB only.
bool _INTERFACE::isMainColor(_rgbaf colour) {
  for (const _rgbaf& t : themeColors)
    if (sameRGB(t, colour)) return true;
  return false;
}

void _INTERFACE::nudgeAndApply(_rgbaf colour) {
  // Red moves down by 1/255 when above 200/255, otherwise up, until the colour matches no theme
  // slot. A red of 0.9 steps down: 0.9, then about 0.896, and so on.
  const float step = colour.r > 200.0f / 255.0f ? -1.0f / 255.0f : 1.0f / 255.0f;
  // Bounded: 256 steps cover every red value, so a full column of clashes cannot spin forever.
  for (int guard = 0; guard < 512 && isMainColor(colour); guard++) colour.r += step;
  // Only slots 0..12 can be edited this way.
  editedColor = std::clamp(editedColor, 0, 12);
  _rgbaf& t = themeColors[editedColor];
  if (wnd)
    for (int i = 0; i < wndCount; i++) {
      // Windows are recoloured from the slot's current value to the new RGB, keeping the slot's
      // alpha. The slot itself changes only afterwards, because setColor needs the old value to
      // find what to replace.
      wnd[i].setColor(t, _rgbaf{colour.r, colour.g, colour.b, t.a});
      wnd[i].redraw = 1;
    }
  t.r = colour.r, t.g = colour.g, t.b = colour.b;
}

void _INTERFACE::confirmMaincolorToInterfaceColors() {
  // maincolor holds 0..255 components, so they are scaled to 0..1.
  nudgeAndApply(_rgbaf{maincolor.r / 255.0f, maincolor.g / 255.0f, maincolor.b / 255.0f, 1.0f});
}

void _INTERFACE::resetCurcolorToOld() { nudgeAndApply(editSavedColor); }

void _INTERFACE::setInitColors() {
  if (!wnd) return;
  for (int i = 0; i < wndCount; i++) {
    _wnd& w = wnd[i];
    // Snapshots colours 0 and 2 of each window and each button's frame colour, the values used as
    // the starting scheme.
    w.initColors[0] = w.colors[0];
    w.initColors[2] = w.colors[2];
    for (_button& b : w.buttons) b.initFrameColor = b.frameColor;
    // pending: the four colours of each slider and each window group's colour
  }
}

// ---- Work space ----

void _INTERFACE::loadWorkSpace() {
  loadBrushes();
  loadGraphs();
  // The keyboard preset loads only when a keyboard object exists.
  if (keyb) keyb->loadKeybPreset();
  fastexport.Load();
  saveFolderNames.load();
  loadMixer();
  // pending: the text tool's settings (read before the curves), "Data/cur.dat", the workspace's
  // interface files and the slider keys.
}

void _INTERFACE::saveWorkSpace() {
  saveBrushes();
  texarr.saveList();
  brformsarr.saveList();
  bfp.save();
  // A curve file that cannot be written is reported; the other settings are still saved.
  saveGraphs();
  if (keyb) keyb->saveKeybPreset();
  fastexport.Save();
  collib.save(0);
  saveFolderNames.save();
  saveMixer();
  // pending: gradients, the workspace's interface files, slider keys, the text tool and statistics.
}

// ---- Response-curve presets ----

void _INTERFACE::initGraphs() {
  // The table is always filled to its maximum size, and each curve gets its texture before its
  // image is drawn. The bindings point into the vector, so they are set only after assign and
  // cleared by the destructor.
  numofminigraphs = numofminigraphsMax;
  minigraphs.assign(size_t(numofminigraphs), _graphmini());
  for (_graphmini& g : minigraphs) {
    g.initTexture();
    g.makeGraphTexture();
  }
  // An out-of-range current curve falls back to 0.
  if (curminigraph < 0 || curminigraph >= numofminigraphs) curminigraph = 0;
  bindMiniGraphs(minigraphs.data(), numofminigraphs);
  bindGlobalGraph(&globalgraph);
}

void _INTERFACE::loadGraphs() {
  // Loading before init still works, because the curves are built first.
  if (minigraphs.empty()) initGraphs();
  const std::wstring path = appPath(L"Data/graph.dat");
  const std::filesystem::path file(wstringToString(path));
  std::string error;
  // The global reader, called with ::, fills the curves. On success nothing else happens.
  if (::loadGraphs(file, minigraphs.data(), numofminigraphs, globalgraph, &error)) return;
  // keep the unreadable file for the user: the next save writes the curves in use over it
  std::error_code ec;
  std::filesystem::path aside = file;
  aside += ".damaged";
  // The copy reports failure through ec instead of throwing. The note about the kept copy is added
  // only when the copy worked.
  std::filesystem::copy_file(file, aside, std::filesystem::copy_options::overwrite_existing, ec);
  std::wstring text = stringToWstring(error);
  if (!ec) text += L"\nThe file was kept as " + stringToWstring(aside.string()) + L".";
  MessageBoxW(0, text, L"Curve presets", 0);
}

bool _INTERFACE::saveGraphs() {
  // Returns true without writing, so an existing file is never replaced with curves that were
  // never built.
  if (minigraphs.empty()) return true;  // never built: nothing to replace the file with
  const std::wstring path = appPath(L"Data/graph.dat");
  std::string error;
  if (writeGraphsFile(std::filesystem::path(wstringToString(path)), minigraphs.data(), numofminigraphs,
                      globalgraph, &error))
    return true;
  // A failure shows the file's path and returns false; saveWorkSpace goes on either way.
  MessageBoxW(0, path, L"Can not save file", 0);
  return false;
}

void _INTERFACE::wndEnableDisable(int window) {
  if (!wnd) return;
  // -1 only asks the window list to redraw.
  if (window == -1) {
    wnd[WND_WNDENABLES].redraw = 1;
    return;
  }
  if (window < 0 || window >= wndCount) return;
  _wnd& p = wnd[window];
  if (p.visible) {
    // Hiding ends customising when this is the window being customised. A docked window is
    // undocked and the tool returns to the main tool, so no margin keeps a hidden window.
    if (customFillWnd == window) endCustomising();
    p.visible = 0;
    if (p.margin >= 0) {
      marg_undock(window);
      pressedFl = false;
      tool = maintool;
    }
  } else {
    if (p.pack >= 0 && p.pack < wtit.getNum()) {
      // The panel shows in its pack's place: where the visible tab is, else where it was last.
      _wndpack& P = wtit.packs[size_t(p.pack)];
      const int own = P.findIdByIdw(window);
      bool shown = false;
      // Whether any tab of the pack is visible decides between switching the pack to this tab and
      // only marking it current.
      for (const _wzakl& t : P.tabs) shown = shown || wnd[t.id].visible;
      if (shown)
        P.switchZakladka(own);
      else
        P.current = own;
    }
    p.visible = 1;
    // The window restarts its show animation and is moved within the drawing order by swapArrange.
    p.setAnim(0);
    swapArrange(p.order);
  }
  p.redraw = 1;
  wnd[WND_WNDENABLES].redraw = 1;
}

bool _INTERFACE::tabForFileNew() {
  // Not while typing, so a Tab inside a field is left to the field itself.
  if (!wnd || tool == TOOL_TEXT_INPUT) return false;
  // Tab starts input on a fixed field of the active dialog: field 3 of File New, field 2 of both
  // resize dialogs. It returns true only when it consumed the key.
  const int fields[3][2] = {{WND_FILE_NEW, 3}, {WND_IMAGERESIZE, 2}, {WND_CANVASRESIZE, 2}};
  for (const auto& f : fields) {
    _wnd& W = wnd[f[0]];
    if (!W.visible || activeWnd != f[0]) continue;
    if (size_t(f[1]) >= W.edits.size()) return false;
    // The field's current text is made its committed text before editing starts.
    W.edits[size_t(f[1])].committed = W.edits[size_t(f[1])].text;
    startInputText(f[0], f[1]);
    W.redraw = 1;
    return true;
  }
  return false;
}

void _INTERFACE::edit0UntitledNumAdd() {
  if (!wnd || wnd[WND_FILE_NEW].edits.empty()) return;
  _edit& e = wnd[WND_FILE_NEW].edits[0];
  const std::wstring base = e.committed;
  int j = 0;
  // j is not reset between passes, and each pass searches with the previous pass's name. With open
  // documents "Untitled" and "Untitled 1", pass one counts 2 and gives "Untitled 2". Later passes
  // find no name containing "Untitled 2", so the name stays "Untitled 2".
  for (int pass = 0; pass < 5; pass++) {
    for (int d = 1; doc && d <= 9; d++)
      if (doc[d].layers && doc[d].name.find(e.committed) != std::wstring::npos) j++;
    e.committed = j > 0 ? base + L" " + std::to_wstring(j) : base;
  }
  e.text = e.committed;
  wnd[WND_FILE_NEW].redraw = 1;
}

void _INTERFACE::showFastColorPicker(float x, float y, int owner, bool restore) {
  if (!wnd) return;
  // The picker is shown at the truncated position and remembers its owner in wndParam. It has no
  // fast entry selected and records maincolor as the colour to go back to.
  showMenuWnd(WND_FAST_COLORPICKER, int(x), int(y));
  wnd[WND_FAST_COLORPICKER].wndParam = owner;
  fastColorEntry = -1;
  oldColor = maincolor;
  // Without restore, the saved alpha is replaced by kKeepPickedColour.
  if (!restore) oldColor.a = kKeepPickedColour;
}

