// Brush model: the settings a user edits on a brush, and the brush object that derives its
// fall-off, bristles and run-time state from them.
//
// Defined in:
//   _brush.cpp         the brush object and its settings
//   _brush-files.cpp   ".dat" and ".cdat" files, presets, factory copies
//   _brush-spring.cpp  the rope stabiliser on the canvas
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/_property.h"
#include "library/_gradientmini.h"
#include "platform/_globalMATH.h"
#include "platform/_curve.h"

inline constexpr int brushControlCount = 30;
// The slots of `controls`, named by the parameter each one drives; slots 26 to 29 drive nothing.
enum _controlslot : int {
  CTRL_SIZE = 0,
  CTRL_OPACITY = 1,
  CTRL_COLOR_AMOUNT = 2,
  CTRL_HALE = 3,
  CTRL_TRANSPARENCY = 4,
  CTRL_SPACING = 5,
  CTRL_JITTER = 6,
  CTRL_DAB_COUNT = 7,
  CTRL_STABILIZER = 8,  // stabilizer.strength
  CTRL_ANGLE = 9,
  CTRL_ANGLE_B = 10,
  CTRL_FEATURE = 11,
  CTRL_PACK = 12,
  CTRL_GRAD = 13,
  CTRL_HUE = 14,
  CTRL_SAT = 15,
  CTRL_BRI = 16,
  CTRL_TEX_EFFECT = 17,
  CTRL_SQUEEZE_X = 18,
  CTRL_SQUEEZE_Y = 19,
  CTRL_BRIST_B = 20,
  CTRL_DBL_EFFECT = 21,
  CTRL_PAPER_EFFECT = 22,
  CTRL_BLUR = 23,
  CTRL_VORS_SIZE = 24,
  CTRL_BRFORM_COLOR = 25,
};

inline constexpr int brushFadeTableSize = 40100;
inline constexpr float brushBristleSizeLimit = 1000;
inline constexpr int brushFileVersion = 230;     // fileVersion of a brush no file was read into
inline constexpr int brushDatFileVersion = 250;  // the ".dat" version written
inline constexpr int brushCtrlFileVersion = 142;

// One dynamic control: which sources drive a parameter and the curves that shape them.
struct _control {
  int32_t slotNumber = 0;
  bool off = false;
  bool usePressure = false;
  bool useTiltDirection = false;
  bool useTilt = false;
  bool useRotation = false;
  bool useSpeed = false;
  bool useRandom = false;
  bool useFade = false;
  bool useStrokeLength = false;
  bool useDirection = false;
  bool fadeRepeat = false;
  bool fadeByStrokeRandom = false;
  bool fadeByPressure = false;
  bool fadeBySpeed = false;
  bool fadeMax = false;
  bool fadeBySize = true;
  bool useRandomRange = true;
  bool useStrokeRandom = false;
  bool lengthByPeakPressure = true;
  bool useDistance = false;
  _graphminibase pressureCurve;
  _graphminibase randomCurve;
  _graphminibase tiltCurve;
  _graphminibase speedCurve;
  _graphminibase fadeCurve;
  _graphminibase lengthCurve;
  _graphminibase distanceCurve;
  float strokeRandom = 1.0f;
  _property randomBounds{100, 0, 0, 100};
  _property fadeLength{100, 0, 0, 5000};
  int32_t distribution = 1;

  // Number of the nine sources (pressure to direction) switched on; 0 when the control is off.
  int enabledSources() const;
  // One value of the random source: drawn within randomBounds with randomCurve as probability
  // profile (up to 200 tries), using rand().
  float drawRandom() const;
};

struct _stabilizer {
  _property strength;
  float weight = 0;
  float weightThreshold = 0;
  _property smoothExponent;
  bool catchUpWhenIdle = false;
  bool boostAfterSecond = false;
  _property releaseDelay;
  bool releasePending = false;
  float releaseElapsed = 0;
  bool pressDuringRelease = false;
  bool stabFlagA = false;
  bool stabFlagB = false;
  bool zoomCompensated = false;
  bool stabFlagC = false;
  _property pressureSmoothing;
  bool scalePressureStep = false;
  _property pressureExponent;
  bool pressureAttack = false;
  bool stabFlagD = false;
  bool pressureRateFromTiming = false;
  _property pressureHold;

  _stabilizer() { init(); }
  void init();
};

// Per-dab shift and flips of an image tip.
struct _formsdvig {
  float shift = 0;
  float shiftAngle = 0;
  float unused[2] = {100, 100};
  float shiftRandom = 0;
  bool flipX = false;
  bool flipY = false;
  bool reversed = false;
  bool affectGrads = false;
  bool randomFlipX = false;
  bool randomFlipY = false;

  // Moves a dab centre by the shift of the brush being computed; `mirrored` is the view's mirror.
  void calculate(float* x, float* y, bool mirrored = false) const;
  void calcRandReverse();
};

// The brush's own texture list.
struct _texselfpack {
  std::vector<std::wstring> names;
  bool perStroke = false;
  int32_t cycle = 1;  // non-zero: in order; 0: at random
  int32_t slot = 0;

  int getTexId(int slot);
  // Steps to the next texture of the list; an empty list keeps the current texture.
  void stepToNext();
  void doOK(bool single);
};

// The brush's own form list (pack).
struct _brformsselfpack {
  bool cycle = false;
  int32_t slot = 0;
  std::vector<std::wstring> names;

  int getId(int slot);
};

class _brushsettings {
 public:
  std::wstring name = L"Preset";
  _property brformColor;
  int32_t brformColorBlendMode = 0;
  int32_t brformColorMode = 0;
  _texselfpack ownTextures;
  _brformsselfpack ownForms;
  _property texBrightness{100, 100, 0, 200};
  _property paperBrightness{100, 100, 0, 200};
  bool texMirror = false;
  bool texAffectOpacity = true;
  bool texAffectTransparency = false;
  bool texAffectColor = false;
  bool paperOn = false;
  bool hardnessCurveOn = false;
  bool dither = false;
  _property hardness;
  _property vorsSize{1, 1, 0, 10};
  bool useGlobalStabilizer = true;
  bool gpuOn = true;
  bool cloneOn = false;
  int32_t vorsSeed = 0;
  _property blur;
  _formsdvig formShift;
  bool syncFollowStroke = false;
  bool syncSpare = false;
  bool syncOffset = false;
  bool syncAngle = false;
  bool syncSqueeze = false;
  bool syncPack = false;
  bool syncOpacity = false;
  bool syncTransparency = false;
  bool syncSize = false;
  bool partnerPaintsColor = false;
  float ropeLength = 100;
  float ropeHalf = 50;
  bool ropeOn = false;
  bool ropeSpring = true;
  double ropeEndX = 0;
  double ropeEndY = 0;
  bool partnerSizeLink = true;
  _property texContrast{100, 100, 0, 200};
  _property paperContrast{100, 100, 0, 200};
  int32_t textureMode = 3;
  int32_t paperTextureMode = 3;
  _property spacing{1, 1, 0, 5000};
  bool spacingAbsolute = false;
  _property size{25, 25, 0, 1000};
  float scaledFormSize = -1;
  _property jitter{0.1f, 0, 0, 1000};
  bool jitterRandomDirection = true;
  bool jitterScalesWithSize = true;
  float dabOffsetX = 0;
  float dabOffsetY = 0;
  _property dabCount{0.01f, 0, 0, 50};
  _property angleB{360, 0, 0, 360};
  _property feature;
  bool dirty = false;
  float dirtyColor[4] = {0, 0, 0, 0};
  int32_t formIndex = 0;
  _property angle{360, 0, 0, 360};
  float prevDabAngle = -1;
  float baseColor[4] = {255, 90, 5, 1};
  float curColor[4] = {255, 90, 5, 1};
  _control controls[brushControlCount];
  bool doubleBrushOn = false;
  bool pickUnder = true;
  _graphminibase hardnessCurve;
  _property opacity;
  _property colorAmount;
  int32_t brMode = 1;
  int32_t blendMode = 0;
  _stabilizer stabilizer;
  _property transparency;
  bool vorsOn = false;
  bool eraser = false;
  _property hale;
  float pickedColor[4] = {1, 1, 1, 1};
  bool pickedColorValid = false;
  int32_t packMode = -1;
  _property pack;
  _property grad;
  int32_t gradientIndex = 0;
  int32_t gradMode = -1;
  bool gradColorOn = false;
  _gradientmini gradient;
  _property hue;
  _property sat;
  _property bri;
  _property texScale{100, 100, 0, 4096};
  int32_t textureIndex = 0;
  bool textureOn = false;
  _property texEffect;
  _property paperEffect;
  _property squeezeX;
  _property squeezeY;
  int32_t partnerIndex = 0;
  bool invertMask = false;
  _rgbaf tagColor{180 / 255.f, 180 / 255.f, 180 / 255.f, 1};
  int32_t groupIconIndex = 0;
  bool wet = false;
  _property bristB;
  _property dblEffect;
  _property dirtyStrength;
  bool preserveDirty = true;
  bool texScaleRandom = false;
  uint8_t texOffsetMode = 0;
  bool texInvert = false;
  bool paperInvert = false;
  int32_t texOffsetX = 0;
  int32_t texOffsetY = 0;
  bool angleFollowsStartA = false;
  bool angleFollowsStartB = false;
  // Resource ids as the brush file gave them, written back while no scanned resource resolves
  // them, so a brush never loses its tip, texture or icon to a missing scan.
  int32_t keptFormId = 0;
  int32_t keptTextureId = 0;
  std::wstring keptTextureName;
  int32_t keptIconId = 0;

  // A bare record, as presets are made: the values above; the size limit follows the options.
  _brushsettings();
};

// One bristle, in a 1024 x 1024 frame whose centre is the dab centre.
struct _vors {
  float bx = 0, by = 0;
  float prevX = -333, prevY = -333;
  float baseRgba[4] = {123, 23, 223, 1};
  float paintRgba[4] = {255, 255, 255, 1};
  float carriedRgba[4] = {223, 23, 123, 1};
  float coverage = 0;
  uint8_t flag = 0;
  int32_t level = 0;
};

// A brush of the list: its settings, then what is derived from them at run time. Copies own
// their buffers (fall-off tables, bristles), so a copy can be changed or dropped on its own.
class _brush : public _brushsettings {
 public:
  std::vector<_brushsettings> presets;
  std::vector<_brushsettings> partnerPresets;
  int32_t currentPreset = -1;
  bool isSeparator = false;
  bool isFolder = false;
  int32_t folderIndex = -1;
  bool folderOpen = true;
  int32_t folderLinkId = -1;
  int32_t folderLinkPos = -1;
  std::wstring folderLinkName = L" ";
  int32_t wri = 0;
  int32_t mainIndex = -1;
  int32_t partnerOf = -1;
  std::vector<int32_t> vorsGroups;
  std::vector<uint8_t> previewPixels;
  std::vector<uint8_t> fadePreviewPixels;
  int32_t previewsLoaded = 0;
  std::wstring fullPath;
  float fadeNorm = 1;
  std::vector<uint16_t> shaderFade;  // 256 x 256, empty until made
  int32_t fileVersion = brushFileVersion;
  int32_t fileIconId = 0;
  bool tipAsIcon = false;
  std::wstring relativePath;
  std::wstring displayName = L"Brush";
  std::vector<float> fadeTable;      // brushFadeTableSize entries, empty until made
  uint32_t fadeTexture = 0;
  std::vector<_vors> vors;
  std::vector<int32_t> vorsOrder;
  int32_t vorsCount = -1;
  uint32_t previewTexture = 0;
  bool changed = false;
  int32_t category = -1;
  int32_t shortcut[4] = {200, 200, 200, 200};
  int32_t arrangeIndex = 0;
  int32_t ownIndex = 0;

  _brush();

  void init();
  void initTextures();
  void destructor();

  void makeCircleFade();
  // The 64 x 64 RGBA image of the fall-off that makeCircleFade puts on fadeTexture.
  std::vector<uint8_t> makeCircleFadeImage() const;
  float circHard(float d, float r) const;
  void makeCircleBufForShaders();

  void genVors();
  void genVorsShad();
  bool dirtyForBristle();
  void changeBrmode();

  void sizeChange(float factor, bool regenerate);
  void opacityChange(float factor);
  void setColor(_rgbaf colour);
  void nanFix();
  bool isColorBrform();
  int numOfEnabledCtrl(int ch) const;
  void calculateAftcor();
  void spacingFix() {}
  static void copyBrush(_brush* from, _brush* to);

  // Draws each control's strokeRandom for a new stroke. Returns the seed used, which the stroke
  // keeps for the action recorder; a replayed stroke passes its stored seed.
  uint32_t calculateRandStrokeValue(const uint32_t* replaySeed = nullptr);
  void calculateRandTextureValue();

  void calcReleaseDelay();
  // Draws the rope stabiliser and its spring over the canvas while a stroke is painted.
  void drawSpring();
  void makeBrushPreviewBlack(bool force);

  // Brush files. Readers parse the whole file into a copy and change this brush only when the
  // part they own was read whole; writers go through a temporary file and report failures.
  bool saveBrush(const std::wstring& path, std::string* error = nullptr);
  bool loadBrush(const std::wstring& path);
  bool saveBrushCtrl(const std::wstring& path, std::string* error = nullptr);
  bool loadBrushCtrl(const std::wstring& path);
  // The same readers over bytes in memory (imports, scripts, tests).
  bool loadBrushData(const void* data, size_t bytes);
  bool loadBrushCtrlData(const void* data, size_t bytes);
  bool SaveDefaultBrush();
  void loadDefaultBrush();
  void changePreset(int n);
  void deleteBrushFiles();
  void getWri();
  // Profile path of one of this brush's files ("Brush/Settings/" + relativePath + ext, or the
  // factory copy in the category's "Default" folder); empty when relativePath would leave the
  // brush folders.
  std::wstring brushFilePath(const std::wstring& ext, bool factoryCopy = false) const;
  // Moves the brush's files (and its factory copy) to newRelativePath: every file is copied and
  // checked first, and the old files are deleted only once all copies succeeded. False, with
  // nothing deleted, when a path leaves the brush folders or a copy fails.
  bool moveBrushFiles(const std::wstring& newRelativePath);

 private:
  void numberControls();
  void addDefaultBristle();
};

// The brush list. Entries live on the heap, so a `_brush*` or reference taken from the list stays
// valid while the list grows or other entries are inserted or removed.
class _brushlist {
 public:
  _brush& operator[](size_t i) { return *items_[i]; }
  const _brush& operator[](size_t i) const { return *items_[i]; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  _brush& back() { return *items_.back(); }
  void push_back(const _brush& b) { items_.push_back(std::make_unique<_brush>(b)); }
  _brush& emplace_back() { return *items_.emplace_back(std::make_unique<_brush>()); }
  void insert(size_t at, const _brush& b) { items_.insert(items_.begin() + at, std::make_unique<_brush>(b)); }
  void erase(size_t at) { items_.erase(items_.begin() + at); }
  void clear() { items_.clear(); }
  void resize(size_t n) {
    while (items_.size() > n) items_.pop_back();
    while (items_.size() < n) items_.push_back(std::make_unique<_brush>());
  }
  bool validIndex(long i) const { return i >= 0 && (size_t)i < items_.size(); }

 private:
  std::vector<std::unique_ptr<_brush>> items_;
};

// The brush-library tool: the state of the library's commands (remembered folder and separator,
// drag, multi-selection, search, batch reset, undo and clipboard copies of brush settings), the
// loading and saving of library entries and the lookups of its arrangement.
//
// Defined in:
//   _brush.cpp                         copies of settings, the batch reset
//   library/_brushlibrary.cpp          loading and saving entries, folder links
//   library/_brushtool-select.cpp      arrangement lookups and the multi-selection
class _brushtool {
 public:
  bool softSave = false;          // while set, saveSingleBrush writes only the entry's ".dat"
  int32_t selFolder = -1;         // the remembered folder entry of the brush list, -1 none
  int32_t selSeparator = -1;      // the remembered separator entry, -1 none
  int32_t dragBrush = -1;         // entry being dragged in the brush list, -1 none
  bool randomFolderColor = true;  // new folders get a random colour
  int32_t resetPos = -1;          // step of the running batch reset, -1 idle
  int32_t resetScope = 0;
  bool searchOn = false;
  int32_t searchMode = 0;
  bool loadingDefault = false;    // set while a factory copy is read: the entry sections are skipped
  std::vector<int32_t> brbundle;  // the multi-selection, in arrange order
  std::vector<int32_t> searchResults;
  _brushsettings undoSettings;         // the current brush before a reset
  _brushsettings undoPartnerSettings;  // and its partner
  _brushsettings clipSettings;         // the brush clipboard
  _brushsettings clipPartnerSettings;
  bool clipFilled = false;
  int32_t clipPartner = -1;
  int32_t undoBrush = -1;  // entry whose reset can be undone, -1 none
  // While a library-wide save runs, brush writers leave the report of a failure to it, so that
  // one unwritable folder gives one message.
  bool quietWrites = false;

  // Copies every stored setting; the target keeps its name, and its texture offset x becomes 0.
  static void copyBrush(const _brushsettings* from, _brushsettings* to);
  void calcResetAllBrushes();
  // Keeps a copy of the current brush and its partner for undo before a factory reset.
  void onLoadDefaultBrush_forUndo();
  // ---- Loading and saving entries (library/_brushlibrary.cpp) ----
  // Fills slot `slot` from the files of relPath ("category folder/stem" below "Brush/Settings/");
  // a file that cannot be read leaves the factory values. The entry takes `category` whatever
  // its file says.
  void initAndLoadBrush(int category, int slot, const std::wstring& relPath);
  // Writes only entry n's ".dat", whatever its changed flag, which it leaves as it was.
  bool saveSingleBrushSoft(int n);
  // Drops folder links that break the folder rules: a member follows its folder without a gap.
  void checkWrongFolders();
  // Entries of n's category whose folder is n.
  int howMuchBrushesInFolder(int n) const;
  // ---- Lookups of the library's arrangement (_brushtool-select.cpp) ----
  // The entry at place `arrange` of category c; 0 when none holds it (callers test the entry).
  static int findBrushByArrange(int arrange, int c);
  // The same, -1 when none holds it.
  static int findEntryByArrange(int arrange, int c);
  static int howMuchBrushesInGroup(int c);
  // n itself when it is an open folder, else n's folder (-1 none or a closed folder).
  static int getFoldIdByBrushId(int n);
  static bool isBrushInClosedFolder(int n);
  // The entry the context menu acts on: the remembered folder, separator, else the current brush.
  int getCbfs() const;
  // ---- The multi-selection ----
  bool brbundle_isBrushInBundle(int n) const;
  void brbundle_reset() { brbundle.clear(); }
  // A folder is selected with all its members; the first pick also takes the current brush.
  void brbundle_add(int n);
  void brbundle_remove(int n);
  // Grows the selection to the whole run between it and n.
  void brbundle_shift(int n);
};

// The rope stabiliser's picture in document coordinates: the rope from the pointer P towards the
// drawing position E (at most L long, sagging below the straight line), and the spring from the
// rope end R to the rope's far end; z is the view zoom.
struct _springshape {
  std::vector<_vec2d> rope;    // points joined by straight pieces
  std::vector<_vec2d> spring;  // likewise; empty without the spring
  _vec2d far, middle;          // the rope's far end and its middle point
};
_springshape springShape(_vec2d P, _vec2d E, double L, double z, bool withSpring, _vec2d R, double half);

extern _brushlist brushf;
extern _brush* brush;     // the brush being computed
extern int currentBrush;  // index of the chosen brush in brushf
extern int numberOfBrushes;
extern int cm;            // the stroke object being computed: 0 main, 1 partner
extern _brushtool brtool;
extern int aftcor;         // two-pass mode of strokes with a stroke-length control: 0, 1 preview, 2 redraw
