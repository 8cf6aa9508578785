/*
 * Tests how brush settings are saved to and loaded from the .dat body file and the .cdat control
 * file. They cover byte-exact round trips, conversion of older bodies built by an independent
 * writer, damaged sections, bad counts and truncation, clamping of read values, wri ids,
 * confinement of file paths, factory copies, presets, failed writes and moves. The tests share
 * global state: Library fills the form, texture, icon and brush lists that files refer to, and
 * empties them afterwards. Dialogs swaps the global dialog provider so message boxes are recorded
 * instead of shown. Each fixture test gets a temporary profile with Brush/Settings/Inks already
 * created.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "brush/_brush.h"
#include "files/_options.h"
#include "library/_brform.h"
#include "library/_brprev.h"
#include "library/_texture.h"
#include "windows/_wnd.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// Goes through the narrow string form of the path, because the brush API takes wide file names.
std::wstring W(const fs::path& p) { return stringToWstring(p.string()); }

// Answers every message box with OK and keeps what was asked.
struct Dialogs {
  // Every request in the order it came, so a test can check both how many messages appeared and
  // what they said.
  std::vector<DialogRequest> asked;
  // The provider that was active before construction; the destructor puts it back so later tests
  // do not write into this object.
  DialogProvider old;
  Dialogs() {
    // The lambda captures this, so the provider must be removed before the object dies; tying
    // install and removal to constructor and destructor gives that.
    old = setDialogProvider([this](const DialogRequest& r) {
      asked.push_back(r);
      return DialogAnswer{1, {}};
    });
  }
  ~Dialogs() { setDialogProvider(old); }
  // Joins text and caption with "|" so one comparison checks both, e.g. "Error read Main
  // Section|error".
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (auto& r : asked) t.push_back(r.text + "|" + r.caption);
    return t;
  }
};

// The resource lists and the brush list a brush file refers to, restored after the test.
struct Library {
  // The ids here are the ones the files point at: forms 1100..1102, textures 2200..2202, a folder
  // entry with wri 777777, arrangeIndex 4 and name Inks, and a partner with wri 424243. OldBody
  // writes form ids 1101 and 1102 and texture id 2201, and the round trip expects folderLinkId
  // 777777, folderLinkPos 4 and folderLinkName Inks from this folder.
  Library() {
    brformf.assign(3, _brform());
    const wchar_t* forms[] = {L"round.png", L"chalk.png", L"leaf.png"};
    // The comma operator sets both the wri and the name in the single loop statement.
    for (int i = 0; i < 3; i++) brformf[i].wri = 1100 + i, brformf[i].name = forms[i];
    numberOfBrforms = 3;
    texturef.assign(3, _texture());
    const wchar_t* tex[] = {L"paper.png", L"canvas.png", L"linen.png"};
    for (int i = 0; i < 3; i++) texturef[i].wri = 2200 + i, texturef[i].name = tex[i];
    numberOfTextures = 3;
    brprev.count = 8;  // icons Set/0.png .. Set/7.png
    brprev.icons.assign(8, _brprevbuf());
    for (int i = 0; i < 8; i++) {
      brprev.icons[size_t(i)].path = L"Set/" + std::to_wstring(i) + L".png";
      // Each icon's wri is derived from its path, so the icon entries carry the same kind of id a
      // brush file would name.
      brprev.icons[size_t(i)].wri = imageWriFromPath(brprev.icons[size_t(i)].path);
    }
    // Cleared first so the folder is entry 0 and the partner entry 1, matching partnerOf = 1 in
    // makeRichBrush and the check on brushf[1] after a preset change.
    brushf.clear();
    _brush& folder = brushf.emplace_back();
    folder.init();
    folder.isFolder = true;
    folder.wri = 777777;
    folder.arrangeIndex = 4;
    folder.displayName = L"Inks";
    _brush& partner = brushf.emplace_back();
    partner.init();
    partner.wri = 424243;
    numberOfBrushes = 2;
  }
  // Empties every list and nulls the current brush pointer, so no later test sees these entries or
  // a pointer into the freed list.
  ~Library() {
    brformf.clear();
    texturef.clear();
    numberOfBrforms = numberOfTextures = 0;
    brprev.count = 0;
    brprev.icons.clear();
    brushf.clear();
    numberOfBrushes = 0;
    brush = nullptr;
  }
};

// Turns on one of 14 source flags per control, chosen by (i + salt) % 14, and varies the other
// fields by index. With salt 0, control 5 gets useRandom; with salt 1 it gets useFade instead.
// Presets use other salts, so mixing up the controls of the brush and a preset makes
// expectControlsEq fail.
void setControls(_brushsettings& s, int salt) {
  for (int i = 0; i < brushControlCount; i++) {
    _control& c = s.controls[i];
    const int k = (i + salt) % 14;
    bool* flags[] = {&c.usePressure, &c.useTiltDirection, &c.useTilt,    &c.useRotation,       &c.useSpeed,
                     &c.useRandom,   &c.useFade,          &c.useStrokeLength, &c.useDirection, &c.useDistance,
                     &c.fadeRepeat,  &c.fadeByStrokeRandom, &c.fadeByPressure, &c.fadeBySpeed};
    *flags[k] = true;
    if (i % 3 == 0) c.usePressure = true;  // two sources on some controls
    c.useRandomRange = i % 2;
    c.useStrokeRandom = i % 5 == 0;
    c.lengthByPeakPressure = i % 4 != 0;
    c.off = i % 7 == 0;
    c.fadeMax = i % 2 == 1;
    c.fadeBySize = i % 3 != 1;
    // Bounds and fade length differ per control index, so controls that are read back into the
    // wrong slot show up in expectPropEq.
    c.randomBounds = {90.0f - i, 0, (float)i, 100};
    c.fadeLength = {300.0f + i, 0, 10.0f + i, 5000};
    _graphminibase* curves[] = {&c.pressureCurve, &c.randomCurve, &c.tiltCurve,    &c.speedCurve,
                                &c.fadeCurve,     &c.lengthCurve, &c.distanceCurve};
    // Each control edits one of its seven curves, chosen by i % 7, so over all controls every
    // curve kind is written at least once.
    _graphminibase* g = curves[i % 7];
    // Resetting before changing point 1 gives a known point count; expectControlsEq compares the
    // count and points[1].y only for curves marked edited.
    g->reset(0);
    g->points[1].y = 0.25 + 0.01 * i;
    g->edited = 1;
  }
}

// A brush with every setting away from its default.
void makeRichBrush(_brush& b) {
  // Starts from init so fields not set here keep their defaults, then moves nearly every field
  // away from its default; a field the writer or reader drops or reorders then changes the bytes
  // compared in the round trip.
  b.init();
  b.category = 3;
  // A six-or-more-character numeric stem, so getWri takes the number 123456789 itself (see
  // FromTheStemOrTheWeightedPathSum).
  b.relativePath = L"Inks/123456789";
  // A character outside the basic plane checks that names pass through the string writer and
  // reader unchanged.
  b.displayName = L"Wet ink \U0001F58C";
  b.spacing = {2.5f, 1, 0.5f, 5000};
  // Keeps the default limit, so only max, cur and min differ from init.
  b.size = {120, 1, 4, b.size.limit};
  b.jitter = {3, 0, 1, 1000};
  b.jitterRandomDirection = false;
  b.dabCount = {4, 0, 2, 50};
  b.angleB = {200, 0, 10, 360};
  b.feature = {0.75f, 0, 0.25f, 1};
  b.dirty = true;
  b.dirtyColor[0] = 10, b.dirtyColor[1] = 20, b.dirtyColor[2] = 30, b.dirtyColor[3] = 0.5f;
  b.angle = {270, 0, 45, 360};
  b.doubleBrushOn = true;
  b.pickUnder = false;
  b.hardnessCurve.reset(0);
  b.hardnessCurve.points[0].y = 0.9;
  b.opacity = {0.8f, 0, 0.1f, 1};
  b.colorAmount = {0.7f, 0, 0.2f, 1};
  b.brMode = 2;
  b.blendMode = 5;
  b.stabilizer.strength = {0.6f, 0, 0.1f, 1};
  b.transparency = {0.9f, 0, 0.3f, 1};
  b.vorsOn = true;
  b.eraser = true;
  b.hale = {0.4f, 0, 0.1f, 1};
  b.pack = {0.3f, 0, 0.05f, 1};
  b.grad = {0.6f, 0, 0.2f, 1};
  b.gradColorOn = true;
  b.gradMode = 2;
  b.hue = {0.7f, 0, 0.3f, 1};
  b.sat = {0.65f, 0, 0.35f, 1};
  b.bri = {0.55f, 0, 0.45f, 1};
  b.texScale = {300, 100, 20, 4096};
  b.textureOn = true;
  b.texEffect = {0.5f, 0, 0.25f, 1};
  b.formIndex = 2;
  b.spacingAbsolute = true;
  b.invertMask = true;
  b.tagColor = {0.1f, 0.2f, 0.3f, 0.4f};
  b.shortcut[0] = 12, b.shortcut[1] = 55, b.shortcut[2] = 200, b.shortcut[3] = 7;
  b.wet = true;
  b.squeezeX = {0.5f, 0, 0.2f, 1};
  b.squeezeY = {0.75f, 0, 0.3f, 1};
  b.arrangeIndex = 17;
  b.bristB = {0.3f, 0, 0.1f, 1};
  b.jitterScalesWithSize = false;
  b.texInvert = true;
  b.preserveDirty = false;
  b.texScaleRandom = true;
  b.texOffsetMode = 2;
  b.dirtyStrength.max = 0.35f;
  b.texContrast = {150, 100, 10, 200};
  b.textureMode = 21;
  b.partnerSizeLink = false;
  b.ropeOn = true;
  b.ropeSpring = false;
  // Three stops: stop 1 is copied into stop 2 and then changed, so the two differ and a reader
  // that repeats a stop is caught.
  b.gradient.count = 3;
  b.gradient.stops[2] = b.gradient.stops[1];
  b.gradient.stops[1].position = 0.4f;
  b.gradient.stops[1].r = 0.25f;
  b.gradient.stops[1].link = 2;
  b.gradientIndex = 6;
  // Names in an order different from the library's, to check the list order is kept rather than
  // rebuilt from the library.
  b.ownForms.names = {L"leaf.png", L"round.png"};
  b.packMode = 1;
  b.groupIconIndex = 5;
  b.textureIndex = 1;
  b.tipAsIcon = true;
  b.syncAngle = b.syncOffset = b.syncSize = b.syncSqueeze = b.syncTransparency = true;
  b.syncOpacity = b.syncPack = b.syncFollowStroke = b.syncSpare = b.partnerPaintsColor = true;
  b.formShift.shiftAngle = 1.5f;
  b.formShift.shiftRandom = 0.25f;
  b.formShift.shift = 12;
  b.formShift.flipX = b.formShift.affectGrads = true;
  b.blur = {0.4f, 0, 0.1f, 1};
  b.cloneOn = true;
  b.gpuOn = false;
  b.ownForms.cycle = true;
  _stabilizer& st = b.stabilizer;
  st.boostAfterSecond = st.stabFlagB = st.stabFlagC = st.pressureAttack = st.stabFlagD = true;
  st.zoomCompensated = st.scalePressureStep = st.pressureRateFromTiming = st.catchUpWhenIdle = st.stabFlagA = false;
  st.pressureExponent.max = 0.7f;
  st.releaseDelay.max = 0.4f;
  st.smoothExponent.max = 2.5f;
  st.pressureSmoothing.max = 0.8f;
  st.pressureHold.max = 0.9f;
  b.useGlobalStabilizer = false;
  b.hardnessCurveOn = true;
  b.hardness.max = 0.6f;
  b.texBrightness.max = 130;
  b.texMirror = b.texAffectTransparency = b.texAffectColor = b.paperOn = true;
  b.texAffectOpacity = false;
  b.paperEffect = {0.8f, 0, 0.2f, 1};
  b.paperInvert = true;
  b.paperTextureMode = 50;
  b.paperBrightness.max = 70;
  b.paperContrast.max = 160;
  b.ownTextures.perStroke = false;
  b.ownTextures.cycle = 0;
  b.ownTextures.names = {L"linen.png", L"canvas.png", L"paper.png"};
  b.dither = true;
  b.vorsSize = {3, 1, 0.5f, 10};
  b.angleFollowsStartA = true;
  b.angleFollowsStartB = true;
  b.brformColor = {0.9f, 0, 0.1f, 1};
  b.brformColorBlendMode = 3;
  b.brformColorMode = 2;
  b.dblEffect = {0.7f, 0, 0.2f, 1};
  b.formShift.randomFlipX = b.formShift.randomFlipY = true;
  // Salt 0 for the brush itself; the presets below use salts 1 and 2.
  setControls(b, 0);
  b.isFolder = false;
  b.folderOpen = false;
  b.folderIndex = 0;
  b.isSeparator = false;
  // Points at the partner entry at index 1 of brushf; changePreset applies partner presets to that
  // entry.
  b.partnerOf = 1;
  b.partnerIndex = 1;
  b.currentPreset = 1;
  // Each preset starts as a copy of the whole brush, then gets its own name, size.max 40 + i and
  // salted controls. Its partner preset copies it with opacity.max 0.25 + 0.1 i. The round trip
  // checks preset 1 for size 41 and partner opacity 0.35.
  for (int i = 0; i < 2; i++) {
    _brushsettings p;
    _brushtool::copyBrush(&b, &p);
    p.name = i ? L"Dry" : L"Soft";
    p.size.max = 40.0f + i;
    setControls(p, i + 1);
    b.presets.push_back(p);
    _brushsettings q = p;
    q.name = L"partner";
    q.opacity.max = 0.25f + 0.1f * i;
    b.partnerPresets.push_back(q);
  }
}

// Compares only max and min; cur is left out because loading keeps the in-memory cur (see the
// size.cur check in the round trip).
void expectPropEq(const _property& a, const _property& b, const std::string& what) {
  EXPECT_FLOAT_EQ(a.max, b.max) << what;
  EXPECT_FLOAT_EQ(a.min, b.min) << what;
}

// Checks a subset of the flags plus all seven curves of every control, with the same indices as
// setControls.
void expectControlsEq(const _brushsettings& a, const _brushsettings& b) {
  for (int i = 0; i < brushControlCount; i++) {
    const _control &x = a.controls[i], &y = b.controls[i];
    const std::string w = "control " + std::to_string(i);
    EXPECT_EQ(x.usePressure, y.usePressure) << w;
    EXPECT_EQ(x.useDistance, y.useDistance) << w;
    EXPECT_EQ(x.useDirection, y.useDirection) << w;
    EXPECT_EQ(x.fadeBySpeed, y.fadeBySpeed) << w;
    EXPECT_EQ(x.lengthByPeakPressure, y.lengthByPeakPressure) << w;
    EXPECT_EQ(x.off, y.off) << w;
    EXPECT_EQ(x.fadeMax, y.fadeMax) << w;
    EXPECT_EQ(x.fadeBySize, y.fadeBySize) << w;
    expectPropEq(x.randomBounds, y.randomBounds, w);
    expectPropEq(x.fadeLength, y.fadeLength, w);
    const _graphminibase* cx[] = {&x.pressureCurve, &x.randomCurve, &x.tiltCurve, &x.speedCurve,
                                  &x.fadeCurve,     &x.lengthCurve, &x.distanceCurve};
    const _graphminibase* cy[] = {&y.pressureCurve, &y.randomCurve, &y.tiltCurve, &y.speedCurve,
                                  &y.fadeCurve,     &y.lengthCurve, &y.distanceCurve};
    for (int k = 0; k < 7; k++) {
      EXPECT_EQ(cx[k]->edited, cy[k]->edited) << w;
      if (cx[k]->edited) {
        // ASSERT returns from this helper when the counts differ, so points[1] is not compared on
        // a curve with a different shape.
        ASSERT_EQ(cx[k]->count, cy[k]->count) << w;
        EXPECT_DOUBLE_EQ(cx[k]->points[1].y, cy[k]->points[1].y) << w;
      }
    }
  }
}

// Tries every byte offset, not just multiples of four, and memcpy avoids a misaligned read;
// returns the first offset at or after from holding v in native byte order, or -1.
int32_t find32(const Bytes& b, int32_t v, size_t from = 0) {
  for (size_t i = from; i + 4 <= b.size(); i++) {
    int32_t x;
    std::memcpy(&x, &b[i], 4);
    if (x == v) return (int32_t)i;
  }
  return -1;
}

// Overwrites four bytes in place; the caller must keep at + 4 within the buffer.
void put32(Bytes& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// prof is constructed before lib and destroyed after it. SetUp makes the Inks folder because
// saving into a missing folder fails (see FailedWriteIsReportedAndKeepsTheOldFile).
class BrushFiles : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(prof.profile() / "Brush/Settings/Inks"); }
  std::wstring file(const char* name) { return W(prof.profile() / "Brush/Settings/Inks" / name); }
  tstest::TempProfile prof;
  Library lib;
};

}  // namespace

TEST_F(BrushFiles, RoundTripKeepsEverySettingControlPresetAndLibraryEntry) {
  // Placed in brushf so the save can look up the library entries the brush refers to.
  _brush& src = brushf.emplace_back();
  makeRichBrush(src);
  src.ownIndex = 2;
  ASSERT_TRUE(src.saveBrush(file("a.dat")));
  ASSERT_TRUE(src.saveBrushCtrl(file("a.cdat")));

  _brush back;
  back.init();
  // Given the same partner link as src before loading, so the re-saved bytes can equal those of
  // src.
  back.partnerOf = 1;
  // A cur value that the file does not hold; it must still be 33 after loading.
  back.size.cur = 33;
  // Installed before loading so any message box is recorded; the empty check then proves the load
  // raised none.
  Dialogs dialogs;
  ASSERT_TRUE(back.loadBrush(file("a.dat")));
  ASSERT_TRUE(back.loadBrushCtrl(file("a.cdat")));
  EXPECT_TRUE(dialogs.asked.empty());

  // Writing what was read gives the same bytes: nothing was lost or reinterpreted.
  back.folderIndex = 0;  // the library re-links folders from the link read
  // Saving the loaded brush to new files and comparing bytes catches any field that was read into
  // the wrong member or converted on the way.
  ASSERT_TRUE(back.saveBrush(file("b.dat")));
  ASSERT_TRUE(back.saveBrushCtrl(file("b.cdat")));
  EXPECT_EQ(tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/a.dat"),
            tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/b.dat"));
  EXPECT_EQ(tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/a.cdat"),
            tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/b.cdat"));

  // 250 is the version the current writer records; bodies below 250 carry no sections (see
  // OldVersionsAreConverted).
  EXPECT_EQ(back.fileVersion, 250);
  EXPECT_EQ(back.category, 3);
  EXPECT_EQ(back.displayName, src.displayName);
  expectPropEq(back.size, src.size, "size");
  EXPECT_FLOAT_EQ(back.size.cur, 33) << "cur is never read from a file";
  EXPECT_FLOAT_EQ(back.spacing.cur, 1.0f);
  expectPropEq(back.paperEffect, src.paperEffect, "paperEffect");
  expectPropEq(back.brformColor, src.brformColor, "brformColor");
  expectPropEq(back.dblEffect, src.dblEffect, "dblEffect");
  EXPECT_FLOAT_EQ(back.texContrast.max, 150);
  EXPECT_FLOAT_EQ(back.texBrightness.max, 130);
  EXPECT_FLOAT_EQ(back.paperBrightness.max, 70);
  EXPECT_FLOAT_EQ(back.paperContrast.max, 160);
  EXPECT_EQ(back.formIndex, 2);
  EXPECT_EQ(back.textureIndex, 1);
  EXPECT_EQ(back.groupIconIndex, 5);
  EXPECT_EQ(back.ownForms.names, src.ownForms.names);
  EXPECT_EQ(back.ownTextures.names, src.ownTextures.names);
  EXPECT_EQ(back.gradient.count, 3);
  EXPECT_FLOAT_EQ(back.gradient.stops[1].position, 0.4f);
  EXPECT_EQ(back.gradient.stops[1].link, 2);
  EXPECT_EQ(back.shortcut[1], 55);
  EXPECT_EQ(back.arrangeIndex, 17);
  EXPECT_TRUE(back.tipAsIcon);
  EXPECT_FALSE(back.gpuOn);
  EXPECT_FLOAT_EQ(back.stabilizer.smoothExponent.max, 2.5f);
  EXPECT_TRUE(back.stabilizer.stabFlagD);
  EXPECT_FALSE(back.stabilizer.stabFlagA);
  EXPECT_EQ(back.partnerIndex, 1);
  EXPECT_FALSE(back.folderOpen);
  // The folder link is filled from the library folder at brushf[0]: its wri, arrangeIndex and
  // displayName.
  EXPECT_EQ(back.folderLinkId, 777777);
  EXPECT_EQ(back.folderLinkPos, 4);
  EXPECT_EQ(back.folderLinkName, L"Inks");
  // A current-version load leaves changed false; older versions are marked changed when converted.
  EXPECT_FALSE(back.changed);
  expectControlsEq(back, src);

  ASSERT_EQ(back.presets.size(), 2u);
  ASSERT_EQ(back.partnerPresets.size(), 2u);
  EXPECT_EQ(back.currentPreset, 1);
  EXPECT_EQ(back.presets[1].name, L"Dry");
  EXPECT_FLOAT_EQ(back.presets[1].size.max, 41);
  EXPECT_FLOAT_EQ(back.partnerPresets[1].opacity.max, 0.35f);
  expectControlsEq(back.presets[0], src.presets[0]);
  expectControlsEq(back.partnerPresets[1], src.partnerPresets[1]);
}

// Checks the distribution each control has after a save and load, given which sources are on. A
// control with no source reads 1; two sources, or one source plus the start direction on control
// 9, read 27; a single source reads controllerSourceValue of that source's number.
TEST_F(BrushFiles, ControlDistributionFollowsItsSources) {
  _brush b;
  b.init();
  b.angleFollowsStartA = true;
  b.ownForms.cycle = true;
  // All controls go back to defaults so only the sources set below are on.
  for (auto& c : b.controls) c = _control();
  b.controls[0].useSpeed = true;                                  // one source: its button's value
  b.controls[1].usePressure = b.controls[1].useTilt = true;       // two sources
  b.controls[9].useRandom = true;                                 // plus the start direction
  b.controls[12].useDistance = false;                             // only the form cycle
  ASSERT_TRUE(b.saveBrushCtrl(file("d.cdat")));
  // Loads into the same object, so the distributions checked below are the ones the load leaves
  // behind.
  ASSERT_TRUE(b.loadBrushCtrl(file("d.cdat")));
  EXPECT_EQ(b.controls[0].distribution, controllerSourceValue(4));
  EXPECT_EQ(b.controls[1].distribution, 27);
  EXPECT_EQ(b.controls[2].distribution, 1);
  EXPECT_EQ(b.controls[9].distribution, 27);
  EXPECT_EQ(b.controls[12].distribution, controllerSourceValue(10));
}

// ---- older versions ----

namespace {

// An independent writer of the old main body, field by field, with what a test varies.
struct OldBody {
  // Version 199 by default, the oldest case below; tests copy and change it.
  int32_t version = 199;
  float hue = 0, sat = 0, bri = 0;
  float spacingMin = 1, spacingMax = 2, spacingLimit = 5000;
  bool spacingAbsolute = false;
  float jitterMax = 1, dabCountMax = 1;
  bool vorsOn = false;
  bool hardnessCurveOn = false;
  std::wstring textureName;  // field 84, from version 230
  // Equals the wri of canvas.png in Library.
  int oldTextureId = 2201;
  bool withTail = false;  // fields 85 on

  // Builds the body in native byte order. Strings are a character count followed by two bytes per
  // character, low byte first. Curves are a point count of 2, then six doubles and eight zero
  // bytes per point. The trailing numbers name the fields in file order.
  Bytes bytes() const {
    Bytes b;
    auto i32 = [&](int32_t v) { b.insert(b.end(), (unsigned char*)&v, (unsigned char*)&v + 4); };
    auto f32 = [&](float v) { b.insert(b.end(), (unsigned char*)&v, (unsigned char*)&v + 4); };
    auto u8 = [&](int v) { b.push_back((unsigned char)v); };
    auto prop = [&](float mn, float mx) { f32(mn), f32(mx); };
    auto str = [&](const std::wstring& s) {
      i32((int32_t)s.size());
      // Only the low 16 bits of each character are written, which is enough for the ASCII names
      // used here.
      for (wchar_t c : s) u8(c & 0xff), u8((c >> 8) & 0xff);
    };
    auto curve = [&] {  // two points, identity
      i32(2);
      for (int p = 0; p < 2; p++) {
        double d[6] = {double(p), double(1 - p), 0, 0, 0, 0};
        b.insert(b.end(), (unsigned char*)d, (unsigned char*)d + 48);
        for (int k = 0; k < 8; k++) u8(0);
      }
    };
    i32(version);
    i32(2);                            // 2 category
    prop(spacingMin, spacingMax);      // 3
    prop(1, 50);                       // 4 size
    prop(0, jitterMax);                // 5
    u8(1);                             // 6
    prop(0, dabCountMax);              // 7
    prop(0, 360);                      // 8
    prop(0, 0.5f);                     // 9
    u8(0);                             // 10
    f32(0), f32(0), f32(0), f32(0);    // 11
    str(L"Old");                       // 12
    prop(0, 360);                      // 13
    u8(0), u8(1);                      // 14, 15
    curve();                           // 16
    prop(0, 1), prop(0, 1);            // 17, 18
    i32(1), i32(0);                    // 19, 20
    prop(0, 0.3f), prop(0, 1);         // 21, 22
    u8(vorsOn), u8(0);                 // 23, 24
    prop(0, 0.5f), prop(0, 0.5f), prop(0, 0.5f);  // 25-27
    u8(0), i32(-1);                    // 28, 29
    prop(0, hue), prop(0, sat), prop(0, bri);     // 30-32
    f32(100), u8(0), prop(0, 1);       // 33-35
    // 1101 is the wri of chalk.png, entry 1 in Library, so the loaded formIndex is expected to be
    // 1.
    i32(1101), u8(spacingAbsolute), i32(0), u8(0);  // 36-39
    f32(1), f32(1), f32(1), f32(1);    // 40
    // The 151 here is above 150, so the reader is expected to turn it into 200.
    u8(200), u8(151), u8(3), u8(200);  // 41
    u8(0), prop(0, 1), prop(0, 1);     // 42-44
    i32(9), u8(0), prop(0, 0.5f), u8(1);  // 45-48
    // A limit of 5000 marks spacing already in current units; other limits trigger the conversions
    // in SpacingAndSmallValueConversions.
    f32(spacingLimit);                 // 49
    u8(0), u8(1), u8(0), u8(0);        // 50-53
    f32(0.5f), f32(100), f32(0);       // 54-56
    i32(3), u8(1), u8(0), u8(1);       // 57-60
    i32(0);                            // 61, 62 no stops
    i32(0);                            // 63
    // 1102 is the wri of leaf.png, which the loaded ownForms list is expected to name.
    i32(1), i32(1102);                 // 64, 65
    i32(-1), i32(0), i32(oldTextureId), u8(0);  // 66-69
    for (int k = 0; k < 10; k++) u8(0);          // 70
    f32(0), f32(0), f32(0), u8(0), u8(0), u8(0);  // 71-74
    prop(0, 0), u8(0), f32(100);       // 75-77
    if (version >= 200) u8(1);         // 78
    u8(0);                             // 79
    for (int k = 0; k < 8; k++) u8(0);
    f32(0.3f), u8(0), u8(1), f32(0), f32(2), f32(0.5f), f32(0.3f);  // 80
    u8(1), u8(hardnessCurveOn), f32(1);  // 81-83
    // From version 230 a texture is named; linen.png is entry 2 in Library, hence textureIndex 2
    // for that case.
    if (version >= 230) str(textureName);  // 84
    if (withTail) {
      f32(0.2f);                                   // 85 -> 120
      u8(0), u8(1), u8(0), u8(0), u8(0);           // 86
      f32(1), f32(0), u8(0), i32(3), f32(0), f32(0);  // 87-91
    }
    return b;
  }
};

}  // namespace

// Each case is an older body; from 210 on hue, sat and bri pass through unchanged, while 199
// values are converted to the numbers in the table. Below 230 hardnessCurveOn comes out true even
// though the body writes false, and changed is set on every version below 230.
TEST_F(BrushFiles, OldVersionsAreConverted) {
  struct Case {
    const char* what;
    OldBody body;
    float hueMax, satMax, briMax, hsbMin;
    bool hardnessCurveOn, changed;
  };
  OldBody v199;
  v199.hue = 180, v199.sat = 0.2f, v199.bri = 0.6f;
  v199.vorsOn = true;
  OldBody v210 = v199;
  v210.version = 210;
  v210.hue = 0.6f, v210.sat = 0.7f, v210.bri = 0.8f;
  OldBody v229 = v210;
  v229.version = 229;
  OldBody v230 = v229;
  v230.version = 230;
  v230.textureName = L"linen.png";
  const Case cases[] = {
      {"199", v199, 1.0f, 0.6f, 0.8f, 0.5f, true, true},
      {"210", v210, 0.6f, 0.7f, 0.8f, 0.0f, true, true},
      {"229", v229, 0.6f, 0.7f, 0.8f, 0.0f, false, true},
      {"230", v230, 0.6f, 0.7f, 0.8f, 0.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = c.body.bytes();
    _brush b;
    b.init();
    // Preset list, folder name and paperBrightness are set before loading so the checks can show
    // that fields absent from old bodies keep what the brush held.
    b.presets.resize(1);
    b.folderLinkName = L"kept";
    b.paperBrightness.max = 140;
    // Reads straight from memory, without a file.
    ASSERT_TRUE(b.loadBrushData(bytes.data(), bytes.size()));
    EXPECT_EQ(b.fileVersion, c.body.version);
    EXPECT_FLOAT_EQ(b.hue.max, c.hueMax);
    EXPECT_FLOAT_EQ(b.sat.max, c.satMax);
    EXPECT_FLOAT_EQ(b.bri.max, c.briMax);
    EXPECT_FLOAT_EQ(b.hue.min, c.hsbMin);
    EXPECT_FLOAT_EQ(b.bri.min, c.hsbMin);
    EXPECT_EQ(b.hardnessCurveOn, c.hardnessCurveOn);
    EXPECT_EQ(b.changed, c.changed);
    // no field 78 before version 200: bristle brushes run on the CPU
    EXPECT_EQ(b.gpuOn, c.body.version >= 200);
    // Below 230 the texture index is 0 even though the body carries oldTextureId.
    EXPECT_EQ(b.textureIndex, c.body.version >= 230 ? 2 : 0);
    EXPECT_EQ(b.formIndex, 1);
    EXPECT_EQ(b.ownForms.names, std::vector<std::wstring>{L"leaf.png"});
    EXPECT_EQ(b.shortcut[1], 200);  // key numbers 150 and above mean no key
    EXPECT_EQ(b.displayName, L"Old");
    // the body ends before field 85: no own textures, the list names texture 0
    EXPECT_FALSE(b.ownTextures.perStroke);
    EXPECT_EQ(b.ownTextures.names, std::vector<std::wstring>{L"paper.png"});
    EXPECT_FLOAT_EQ(b.paperBrightness.max, 140);
    // no sections before version 250
    EXPECT_EQ(b.presets.size(), 1u);
    EXPECT_EQ(b.folderLinkName, L"kept");
  }
}

// Version 240 with fields 85 to 91 present, checking they are read into texBrightness,
// paperBrightness and paperTextureMode.
TEST_F(BrushFiles, OlderTailFieldsAreReadWhenPresent) {
  OldBody v = OldBody();
  v.version = 240;
  v.withTail = true;
  const Bytes bytes = v.bytes();
  _brush b;
  b.init();
  // Set beforehand; the load replaces it with the library's texture 0 because the body ends before
  // field 92.
  b.ownTextures.names = {L"x"};
  ASSERT_TRUE(b.loadBrushData(bytes.data(), bytes.size()));
  EXPECT_FLOAT_EQ(b.texBrightness.max, 120);
  EXPECT_FLOAT_EQ(b.paperBrightness.max, 100);
  EXPECT_EQ(b.paperTextureMode, 3);
  // ends before field 92
  EXPECT_EQ(b.ownTextures.names, std::vector<std::wstring>{L"paper.png"});
}

// The relative cases scale the pair so max becomes 100: 3 goes to 100, so 1 goes to 100 / 3, about
// 33.33. Absolute spacing with limit 20 is multiplied by 10, so 1.5 and 4 become 15 and 40.
// Absolute above 20 passes through. The limit always ends at 5000.
TEST_F(BrushFiles, SpacingAndSmallValueConversions) {
  struct Case {
    const char* what;
    float limit, mn, mx;
    bool absolute;
    float wantMin, wantMax;
  };
  const Case cases[] = {
      {"current marker", 5000, 1, 2, false, 1, 2},
      {"relative above 20", 100, 10, 30, false, 100.0f / 3, 100},  // /10 -> 1, 3; t = 100; min = 100 / 3 x 1
      {"relative 20", 20, 1, 3, false, 100.0f / 3, 100},
      {"absolute 20", 20, 1.5f, 4, true, 15, 40},
      {"absolute above 20", 50, 1.5f, 4, true, 1.5f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OldBody v;
    v.version = 240;
    v.spacingLimit = c.limit, v.spacingMin = c.mn, v.spacingMax = c.mx, v.spacingAbsolute = c.absolute;
    const Bytes bytes = v.bytes();
    _brush b;
    b.init();
    ASSERT_TRUE(b.loadBrushData(bytes.data(), bytes.size()));
    EXPECT_FLOAT_EQ(b.spacing.max, c.wantMax);
    // NEAR rather than FLOAT_EQ because 100 / 3 has no exact float.
    EXPECT_NEAR(b.spacing.min, c.wantMin, 1e-4);
    EXPECT_FLOAT_EQ(b.spacing.limit, 5000);
  }
  OldBody small;
  small.version = 240;
  // Values this small are expected to come back as 0.001. jitter.cur follows the new max, while
  // dabCount.cur reads 1.
  small.jitterMax = 0.05f, small.dabCountMax = 0.01f;
  const Bytes bytes = small.bytes();
  _brush b;
  b.init();
  ASSERT_TRUE(b.loadBrushData(bytes.data(), bytes.size()));
  EXPECT_FLOAT_EQ(b.jitter.max, 0.001f);
  EXPECT_FLOAT_EQ(b.jitter.cur, 0.001f);
  EXPECT_FLOAT_EQ(b.dabCount.max, 0.001f);
  EXPECT_FLOAT_EQ(b.dabCount.cur, 1.0f);
}

// ---- damaged files ----

TEST_F(BrushFiles, DamagedSectionsShowTheirMessageAndKeepWhatTheyHeld) {
  // Saved with the current writer, so the body has the sections the damaged cases break.
  _brush& src = brushf.emplace_back();
  makeRichBrush(src);
  ASSERT_TRUE(src.saveBrush(file("s.dat")));
  const Bytes good = tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/s.dat");
  // Each search starts at the previous hit, so the presets and preset record values are taken from
  // after the main section and not from an earlier byte run that happens to match.
  const int32_t mainAt = find32(good, 10001);
  const int32_t presetsAt = find32(good, 10102, mainAt);
  const int32_t recordAt = find32(good, 4410102, presetsAt);
  ASSERT_GT(mainAt, 0);
  ASSERT_GT(presetsAt, mainAt);
  ASSERT_GT(recordAt, presetsAt);

  struct Case {
    const char* text;
    int32_t at;
    bool entryKept, presetsKept;
  };
  // For each case the loaded folderLinkName is expected to be either the brush's own value or
  // Inks, the name of the library folder.
  const Case cases[] = {
      {"Error read Main Section", mainAt, true, true},
      {"Error read Presets Section", presetsAt, false, true},
      {"Error read preset Section", recordAt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Bytes bad = good;
    // Overwriting a single section's marker damages only that section; the rest of the file is
    // intact.
    put32(bad, c.at, 12345);
    _brush b;
    b.init();
    b.folderLinkName = L"mine";
    b.presets.resize(4);
    b.presets[3].name = L"kept";
    Dialogs dialogs;
    // The load still succeeds: each damaged section reports its message in a box captioned
    // "error", and the main body fields are read.
    ASSERT_TRUE(b.loadBrushData(bad.data(), bad.size()));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{std::string(c.text) + "|error"});
    EXPECT_EQ(b.displayName, src.displayName);  // the main body was whole
    EXPECT_EQ(b.folderLinkName, c.entryKept ? L"mine" : L"Inks");
    // In every case the four presets set up beforehand remain, the last still named "kept", so a
    // damaged section does not replace the list.
    ASSERT_EQ(b.presets.size(), 4u);
    EXPECT_EQ(b.presets[3].name, L"kept");
  }
}

TEST_F(BrushFiles, BadCountsAndTruncationLeaveTheBrushAlone) {
  _brush& src = brushf.emplace_back();
  makeRichBrush(src);
  ASSERT_TRUE(src.saveBrush(file("c.dat")));
  ASSERT_TRUE(src.saveBrushCtrl(file("c.cdat")));
  const Bytes dat = tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/c.dat");
  const Bytes cdat = tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/c.cdat");

  // the stop count follows textureMode 21, partnerSizeLink 0, ropeOn 1, ropeSpring 0
  const unsigned char before[] = {21, 0, 0, 0, 0, 1, 0, 3, 0, 0, 0};
  const auto hit = std::search(dat.begin(), dat.end(), std::begin(before), std::end(before));
  ASSERT_NE(hit, dat.end());
  // textureMode takes four bytes and the three flags one byte each, so the stop count starts seven
  // bytes after the match.
  const int32_t stopsAt = int32_t(hit - dat.begin()) + 7;
  // Active for both loops, so any box these loads raise is recorded instead of shown.
  Dialogs dialogs;
  // Each count must make the load fail and leave displayName as it was, so nothing is written into
  // the brush before the bad count is found.
  for (int32_t count : {21, -1, 1 << 30}) {
    Bytes bad = dat;
    put32(bad, stopsAt, count);
    _brush b;
    b.init();
    b.displayName = L"untouched";
    EXPECT_FALSE(b.loadBrushData(bad.data(), bad.size())) << count;
    EXPECT_EQ(b.displayName, L"untouched");
  }
  for (int32_t count : {31, -5}) {
    Bytes bad = cdat;
    // The .cdat control count is taken to sit at byte offset 4; both values must fail without
    // changing control 3.
    put32(bad, 4, count);
    _brush b;
    b.init();
    b.controls[3].usePressure = true;
    EXPECT_FALSE(b.loadBrushCtrlData(bad.data(), bad.size())) << count;
    EXPECT_TRUE(b.controls[3].usePressure);
  }
  // a body cut short before the optional fields is damage, not an older file
  _brush b;
  b.init();
  b.displayName = L"untouched";
  // 200 bytes end the body before its optional fields; this must fail rather than be read as an
  // older version.
  EXPECT_FALSE(b.loadBrushData(dat.data(), 200));
  EXPECT_FALSE(b.loadBrushCtrlData(cdat.data(), cdat.size() - 1));
  EXPECT_EQ(b.displayName, L"untouched");
  // A file that does not exist makes loadBrush return false.
  EXPECT_FALSE(b.loadBrush(file("missing.dat")));
}

TEST_F(BrushFiles, ValuesFromFilesAreClampedToTheirRanges) {
  OldBody v;
  v.version = 240;
  Bytes bytes = v.bytes();
  // squeezeX (field 43) and squeezeY (44) follow field 42 (wet); find them by their defaults
  // in the hand-made body: both are (0, 1) right after the shortcut bytes 200,151,3,200 and wet.
  size_t at = 0;
  // Every match overwrites at, so the last match in the body wins; the +5 skips the four shortcut
  // bytes and the wet byte.
  for (size_t i = 0; i + 4 < bytes.size(); i++)
    if (bytes[i] == 200 && bytes[i + 1] == 151 && bytes[i + 2] == 3 && bytes[i + 3] == 200) at = i + 5;
  ASSERT_GT(at, 0u);
  const float values[4] = {0, 5, -3, 0};  // squeezeX min 0 max 5; squeezeY min -3 max 0
  // Sixteen bytes are two properties of two floats each, min then max as prop writes them.
  std::memcpy(&bytes[at], values, 16);
  _brush b;
  b.init();
  ASSERT_TRUE(b.loadBrushData(bytes.data(), bytes.size()));
  // The expectations show both ends clamped to 0.01..1: squeezeX max 5 becomes 1 and min 0 becomes
  // 0.01, while squeezeY -3 and 0 both become 0.01.
  EXPECT_FLOAT_EQ(b.squeezeX.max, 1);
  EXPECT_FLOAT_EQ(b.squeezeX.min, 0.01f);
  EXPECT_FLOAT_EQ(b.squeezeY.max, 0.01f);
  EXPECT_FLOAT_EQ(b.squeezeY.min, 0.01f);
}

// ---- ids, paths, factory copies ----

// Otherwise the sum of character k times (30 + 3k), worked out by hand.
TEST(BrushWri, FromTheStemOrTheWeightedPathSum) {
  // 2000 characters of 0x7fff make the weighted sum pass the 32-bit range.
  std::wstring longPath(2000, L'\x7fff');
  longPath = L"Inks/" + longPath;
  const struct {
    std::wstring rel;
    int32_t want;
  } cases[] = {
      {L"Inks/123456789", 123456789},
      {L"Inks/001234", 1234},
      {L"Inks/abc", 30249},
      {L"Inks/1000", 25680},
      {L"Inks/12345", 29166},  // a number, but shorter than six characters
      {longPath, 1884249515},               // wraps like a 32-bit sum
  };
  for (const auto& c : cases) {
    _brush b;
    b.relativePath = c.rel;
    // getWri writes its result into wri rather than returning it.
    b.getWri();
    EXPECT_EQ(b.wri, c.want);
  }
}

// Each listed path must make brushFilePath return an empty string. Valid paths map under
// Brush/Settings, and the second argument inserts Default after the first folder, e.g.
// Inks/Dbl/123456 becomes Inks/Default/Dbl/123456.dat.
TEST_F(BrushFiles, PathsFromFilesStayInsideTheBrushFolders) {
  _brush b;
  b.init();
  for (const wchar_t* rel : {L"../../etc/x", L"Inks/..", L"Inks", L"/abs/x", L"Inks/a/b/c", L"Inks\\..\\x",
                             L"Inks/\n", L"", L"Inks//x"}) {
    b.relativePath = rel;
    EXPECT_EQ(b.brushFilePath(L".dat"), L"") << wstringToString(rel);
  }
  b.relativePath = L"Inks/123456";
  EXPECT_EQ(b.brushFilePath(L".dat"), W(prof.profile() / "Brush/Settings/Inks/123456.dat"));
  EXPECT_EQ(b.brushFilePath(L".cdat", true), W(prof.profile() / "Brush/Settings/Inks/Default/123456.cdat"));
  b.relativePath = L"Inks/Dbl/123456";
  EXPECT_EQ(b.brushFilePath(L".dat", true), W(prof.profile() / "Brush/Settings/Inks/Default/Dbl/123456.dat"));

  // deleting a brush whose path leaves the folders deletes nothing
  const fs::path outside = prof.profile() / "Brush/victim.dat";
  tstest::writeFileBytes(outside, {1, 2, 3});
  b.relativePath = L"../victim";
  // Its path leaves the brush folders, so nothing is deleted and the file outside must remain.
  b.deleteBrushFiles();
  EXPECT_TRUE(fs::exists(outside));
}

// SaveDefaultBrush writes both files under Default. Loading preset -1 must bring back settings and
// controls, here size 120 and the toggled tilt, but keep arrangeIndex, category, shortcut, the
// preset list and the folder link.
TEST_F(BrushFiles, FactoryCopyRestoresSettingsButNotLibraryData) {
  _brush& b = brushf.emplace_back();
  makeRichBrush(b);
  b.ownIndex = 2;
  b.relativePath = L"Inks/555555";
  ASSERT_TRUE(b.SaveDefaultBrush());
  EXPECT_TRUE(fs::exists(prof.profile() / "Brush/Settings/Inks/Default/555555.dat"));
  EXPECT_TRUE(fs::exists(prof.profile() / "Brush/Settings/Inks/Default/555555.cdat"));

  b.size.max = 7;
  b.controls[4].useTilt = !b.controls[4].useTilt;
  b.arrangeIndex = 99;
  b.category = 5;
  b.shortcut[0] = 77;
  b.presets.resize(1);
  b.folderLinkName = L"elsewhere";
  // Read after the toggle, so !tilt is the value the default files hold.
  const bool tilt = b.controls[4].useTilt;
  b.changePreset(-1);
  EXPECT_EQ(b.currentPreset, -1);
  EXPECT_FLOAT_EQ(b.size.max, 120);
  EXPECT_EQ(b.controls[4].useTilt, !tilt);
  EXPECT_EQ(b.arrangeIndex, 99);
  EXPECT_EQ(b.category, 5);
  EXPECT_EQ(b.shortcut[0], 77);
  EXPECT_EQ(b.presets.size(), 1u);
  EXPECT_EQ(b.folderLinkName, L"elsewhere");

  // deleteBrushFiles is expected to remove the Default copies too.
  b.deleteBrushFiles();
  EXPECT_FALSE(fs::exists(prof.profile() / "Brush/Settings/Inks/Default/555555.dat"));
}

// Preset 0 sets the brush's size to 40, and its partner preset sets opacity 0.25 on brushf[1], the
// entry partnerOf names. An index past the list leaves currentPreset unchanged.
TEST_F(BrushFiles, ChangePresetAppliesPresetAndPartnerPreset) {
  _brush& b = brushf.emplace_back();
  makeRichBrush(b);
  b.changePreset(0);
  EXPECT_EQ(b.currentPreset, 0);
  EXPECT_FLOAT_EQ(b.size.max, 40);
  EXPECT_FLOAT_EQ(brushf[1].opacity.max, 0.25f);
  b.changePreset(9);  // no such preset
  EXPECT_EQ(b.currentPreset, 0);
}

TEST_F(BrushFiles, FailedWriteIsReportedAndKeepsTheOldFile) {
  _brush b;
  b.init();
  b.category = 0;
  ASSERT_TRUE(b.saveBrush(file("w.dat")));
  const Bytes before = tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/w.dat");
  Dialogs dialogs;
  std::string why;
  // The parent folder does not exist, so the write fails, fills why and shows exactly one box
  // captioned "error"; the existing w.dat must be unchanged.
  EXPECT_FALSE(b.saveBrush(W(prof.profile() / "Brush/Settings/NoSuchFolder/w.dat"), &why));
  EXPECT_FALSE(why.empty());
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].caption, "error");
  EXPECT_EQ(tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/w.dat"), before);
  b.category = -1;  // an entry that is never saved
  // With category -1 the save reports success but writes no file.
  EXPECT_TRUE(b.saveBrush(file("never.dat")));
  EXPECT_FALSE(fs::exists(prof.profile() / "Brush/Settings/Inks/never.dat"));
}

// A move copies the body, the control file and the Default copies before deleting anything. A
// failed copy keeps relativePath and every old file, and a target outside the brush folders is
// refused.
TEST_F(BrushFiles, MoveDeletesTheOldFilesOnlyAfterEveryCopySucceeded) {
  _brush& b = brushf.emplace_back();
  makeRichBrush(b);
  b.relativePath = L"Inks/246810";
  ASSERT_TRUE(b.saveBrush(b.brushFilePath(L".dat")));
  ASSERT_TRUE(b.saveBrushCtrl(b.brushFilePath(L".cdat")));
  ASSERT_TRUE(b.SaveDefaultBrush());
  const Bytes dat = tstest::readFileBytes(prof.profile() / "Brush/Settings/Inks/246810.dat");

  // the target folder cannot be made (a file stands in its place): nothing is deleted
  tstest::writeFileBytes(prof.profile() / "Brush/Settings/Blocked", {1});
  Dialogs dialogs;
  EXPECT_FALSE(b.moveBrushFiles(L"Blocked/246810"));
  EXPECT_EQ(b.relativePath, L"Inks/246810");
  EXPECT_TRUE(fs::exists(prof.profile() / "Brush/Settings/Inks/246810.dat"));
  EXPECT_EQ(dialogs.asked.size(), 1u);
  EXPECT_FALSE(b.moveBrushFiles(L"../246810"));

  fs::create_directories(prof.profile() / "Brush/Settings/Pencils");
  ASSERT_TRUE(b.moveBrushFiles(L"Pencils/246810"));
  EXPECT_EQ(b.relativePath, L"Pencils/246810");
  // The moved body is byte-identical to the old one, and the Default copies follow to
  // Pencils/Default.
  EXPECT_EQ(tstest::readFileBytes(prof.profile() / "Brush/Settings/Pencils/246810.dat"), dat);
  EXPECT_TRUE(fs::exists(prof.profile() / "Brush/Settings/Pencils/Default/246810.cdat"));
  EXPECT_FALSE(fs::exists(prof.profile() / "Brush/Settings/Inks/246810.dat"));
  EXPECT_FALSE(fs::exists(prof.profile() / "Brush/Settings/Inks/Default/246810.dat"));
}
