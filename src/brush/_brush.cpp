// The brush object and its settings: controls, fall-off, bristles and run-time state (files in
// _brush-files.cpp, the rope in _brush-spring.cpp).
#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "files/_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "files/_options.h"
#include "library/_brform.h"
#include "library/_texture.h"
#include "platform/maincode.h"
#include "windows/_commands.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gives the upper bound that the settings constructor copies into size.limit, so a new settings
// object caps its size at the option's maximum.
float optionsMaxBrushSize() { return opt.maxBrushSize.max; }

// A finished stroke being repainted reuses its bristle seed.
// pending: also true while action playback replays a recorded stroke.
bool replayingStroke() { return aftcor == 2; }

// pending: true when the GPU engine generates bristles (_mshaders::Enable(2)).
bool gpuBristlesEnabled() { return false; }

// pending: true while the brush previews are rendered, when bristles are not regenerated.
bool renderingPreviews() { return false; }

// A form outside the collection counts as grey, the kind every brush can draw.
bool brformIsGrey(int index) {
  // An index outside brformf, including a negative one, counts as grey; otherwise a form is grey
  // when it has one channel.
  return index < 0 || size_t(index) >= brformf.size() || brformf[size_t(index)].channels == 1;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// ---- controls, stabiliser, form shift, own lists ----

int _control::enabledSources() const {
  // A switched-off control reports no sources; otherwise each enabled input adds one, so pressure
  // plus speed gives 2. numOfEnabledCtrl returns this count.
  if (off) return 0;
  return usePressure + useTiltDirection + useTilt + useRotation + useSpeed + useRandom + useFade + useStrokeLength +
         useDirection;
}

// Rejection sampling from strokeRand, which calculateRandStrokeValue seeds, so a replayed stroke
// draws the same values. A candidate lies in [min, max) of randomBounds scaled by 1/100; for
// bounds 20..80 it runs from 0.2 to 0.794. The candidate is kept with chance 1 - curve(R).y, so x
// values where the curve is near 1 are rarely drawn.
float _control::drawRandom() const {
  const float lo = randomBounds.min;
  // The span is at least 1, so bounds that are equal or reversed still give a spread.
  const float span = std::max(1.0f, randomBounds.max - lo);
  float R = 0;
  for (int i = 0; i < 200; i++) {
    R = ((float)(strokeRand() % 100) * span / 100 + lo) / 100;
    const float threshold = (float)(strokeRand() % 100) / 100;
    if (1 - randomCurve.returnXY(R).y > threshold) return R;
  }
  // After 200 rejections, the x of the first curve point below 0.99 is used; if there is none, the
  // last candidate is returned.
  const int n = std::min<long>(randomCurve.count, (long)randomCurve.points.size());
  for (int i = 0; i < n; i++)
    if (1 - randomCurve.points[i].y > 0.01) return (float)randomCurve.points[i].x;
  return R;
}

void _stabilizer::init() {
  // weight (0.1) stays below weightThreshold (0.98), and drawSpring shows the rope only while
  // weight is below the threshold.
  strength = {0.31f, 0, 0, 1};
  weight = 0.1f;
  weightThreshold = 0.98f;
  smoothExponent = {2.0f, 1, 0, 3};
  catchUpWhenIdle = true;
  boostAfterSecond = false;
  releaseDelay = {0, 1, 0, 1};
  releasePending = false;
  releaseElapsed = 0;
  pressDuringRelease = false;
  stabFlagA = true;
  stabFlagB = false;
  zoomCompensated = true;
  stabFlagC = false;
  pressureSmoothing = {0.5f, 1, 0, 1};
  scalePressureStep = true;
  pressureExponent = {0.3f, 1, 0, 1};
  pressureAttack = false;
  stabFlagD = false;
  pressureRateFromTiming = true;
  pressureHold = {0.3f, 1, 0, 1.1f};
}

// Moves a dab point along the shift direction, scaled by brush size. For size 80, shift 10 and
// both angles 0: s = 0.707, so dx = 7.07 and dy = 0. A mirrored dab reflects the angle to pi minus
// the angle. The brush rotation, in degrees, is turned into radians and subtracted.
void _formsdvig::calculate(float* x, float* y, bool mirrored) const {
  // Brushes in brMode 1 and the null brush pointer are left unshifted.
  if (!brush || brush->brMode == 1) return;
  if (shift == 0 && !flipX && !flipY && shiftRandom == 0) return;
  const double s = brush->size.cur * 0.707 / 80;
  const double theta = (mirrored ? kPi - shiftAngle : shiftAngle) - brush->angle.cur * kPi / 180;
  const double dx = std::cos(theta) * shift * s, dy = std::sin(theta) * shift * s;
  // reversed moves the point the opposite way by the same amount.
  if (reversed) {
    *x -= (float)dx;
    *y -= (float)dy;
  } else {
    *x += (float)dx;
    *y += (float)dy;
  }
}

// Each random flag gives a 50% chance per axis from the stroke generator; axes without the flag
// keep their setting.
void _formsdvig::calcRandReverse() {
  if (randomFlipX) flipX = strokeRand() % 100 < 50;
  if (randomFlipY) flipY = strokeRand() % 100 < 50;
}

// Maps a slot to a texture index by matching the slot's name. An unknown slot or name falls back
// to texture 0, which is also how an empty name resolves. The search covers only the first
// min(numberOfTextures, texturef.size()) textures.
int _texselfpack::getTexId(int s) {
  if (s < 0 || s >= (int)names.size()) return 0;
  const int n = std::min(numberOfTextures, int(texturef.size()));
  for (int i = 0; i < n; i++)
    if (texturef[size_t(i)].name == names[size_t(s)]) return i;
  return 0;
}

void _texselfpack::stepToNext() {
  const int n = (int)names.size();
  if (n == 0) return;
  if (cycle) {
    // Cycling wraps to 0 past the last slot and also from a negative slot.
    slot = (slot + 1 >= n || slot < 0) ? 0 : slot + 1;
  } else {
    // In non-cycling mode the next slot is random and may repeat the current one.
    slot = std::rand() % n;
  }
  // Only the pack that is the brush's own texture list drives textureIndex. The texture is
  // rescaled only while texturing is on.
  if (brush && &brush->ownTextures == this) {
    brush->textureIndex = getTexId(slot);
    if (brush->textureOn) scaleTexture(int(brush->texScale.max), brush->textureIndex);
  }
}

void _texselfpack::doOK(bool single) {
  if (single) {
    perStroke = false;
    // pending: takes the texture chosen in the picker, rescales it and redraws the brush preview.
  } else {
    perStroke = true;
    // The slot is set to the last name so that stepToNext wraps to 0 in cycle mode. With three
    // names, slot 2 becomes 0.
    slot = (int)names.size() - 1;
    stepToNext();
  }
}

// Same lookup as getTexId, over the brush forms; failure returns form 0.
int _brformsselfpack::getId(int s) {
  if (s < 0 || s >= (int)names.size()) return 0;
  const int n = std::min(numberOfBrforms, int(brformf.size()));
  for (int i = 0; i < n; i++)
    if (brformf[size_t(i)].name == names[size_t(s)]) return i;
  return 0;
}

// ---- settings ----

_brushsettings::_brushsettings() { size.limit = optionsMaxBrushSize(); }

// Copies every setting, then restores the target's name, seeds, rope end, run-time dab values,
// vertical texture offset, flip state and control slot numbers. texOffsetX is zeroed even when
// source and target are the same object.
void _brushtool::copyBrush(const _brushsettings* from, _brushsettings* to) {
  if (!from || !to) return;
  if (from != to) {
    // What is not copied: the target's name, its run-time values and its vertical texture offset.
    const std::wstring name = to->name;
    const int32_t vorsSeed = to->vorsSeed;
    const double ropeEndX = to->ropeEndX, ropeEndY = to->ropeEndY;
    const float scaledFormSize = to->scaledFormSize, dabOffsetX = to->dabOffsetX, dabOffsetY = to->dabOffsetY,
                prevDabAngle = to->prevDabAngle;
    const int32_t texOffsetY = to->texOffsetY;
    // Only flipX, flipY and reversed of the saved shift are put back; the rest of formShift comes
    // from the source.
    const _formsdvig shiftState = to->formShift;
    int32_t slots[brushControlCount];
    for (int i = 0; i < brushControlCount; i++) slots[i] = to->controls[i].slotNumber;

    *to = *from;

    to->name = name;
    to->vorsSeed = vorsSeed;
    to->ropeEndX = ropeEndX;
    to->ropeEndY = ropeEndY;
    to->scaledFormSize = scaledFormSize;
    to->dabOffsetX = dabOffsetX;
    to->dabOffsetY = dabOffsetY;
    to->prevDabAngle = prevDabAngle;
    to->texOffsetY = texOffsetY;
    to->formShift.flipX = shiftState.flipX;
    to->formShift.flipY = shiftState.flipY;
    to->formShift.reversed = shiftState.reversed;
    for (int i = 0; i < brushControlCount; i++) to->controls[i].slotNumber = slots[i];
  }
  to->texOffsetX = 0;
}

void _brushtool::calcResetAllBrushes() {
  // pending: resets every brush of the library to its factory copy.
}

// ---- brush object ----

_brush::_brush() { numberControls(); }

void _brush::numberControls() {
  // Gives control i slot number i. The constructor and init both call this, and copyBrush
  // preserves the numbering.
  for (int i = 0; i < brushControlCount; i++) controls[i].slotNumber = i;
}

void _brush::init() {
  // Assigning a fresh settings object resets everything, including size.limit from the options,
  // before the defaults below.
  static_cast<_brushsettings&>(*this) = _brushsettings();
  feature = {0.5f, 0, 0, 1};
  opacity = {0.5f, 255, 0, 1};
  colorAmount = {1, 0.98f, 0, 1};
  transparency = {1, 0.5f, 0, 1};
  hale = {200 / 255.f, 10 / 255.f, 0, 1};
  grad = {1, 0, 0, 1};
  hue = {0.5f, 0, 0, 1};
  sat = {0.5f, 0, 0, 1};
  bri = {0.5f, 0, 0, 1};
  texEffect = {1, 0, 0, 1};
  paperEffect = {1, 0, 0, 1};
  squeezeX = {1, 0, 0, 1};
  squeezeY = {1, 0, 0, 1};
  bristB = {0.00001f, 0, 0, 1};
  // An empty name resolves to the first texture or form of the collection when first looked up.
  ownTextures.names.assign(1, L"");
  ownTextures.cycle = 1;
  ownTextures.perStroke = false;
  ownTextures.slot = 0;
  // Three empty names give three form slots that all resolve to form 0 through getId.
  ownForms.names.assign(3, L"");
  ownForms.cycle = false;
  ownForms.slot = 0;
  stabilizer.init();
  useGlobalStabilizer = true;
  numberControls();

  displayName = L"Brush";
  fileVersion = brushFileVersion;
  isSeparator = isFolder = false;
  folderIndex = -1;
  folderOpen = true;
  folderLinkId = folderLinkPos = -1;
  mainIndex = partnerOf = -1;
  category = 0;
  std::fill(std::begin(shortcut), std::end(shortcut), 200);
  fadeTable.clear();
  shaderFade.clear();
  vors.clear();
  vorsOrder.clear();
  vorsGroups.clear();
  // A count of -1 makes dirtyForBristle report no colour, and setColor treats it as zero bristles.
  vorsCount = -1;
}

void _brush::initTextures() {
  // pending: creates fadeTexture and previewTexture (linear, mipmapped, repeat, setBias).
}

void _brush::destructor() {
  // pending: deletes fadeTexture and previewTexture through the render subsystem.
  fadeTexture = 0;
  previewTexture = 0;
}

void _brush::makeBrushPreviewBlack(bool force) {
  // pending: paints the brush's stroke preview.
}

void _brush::makeCircleFade() {
  // The table is indexed by squared radius: entry i holds 1 - curve(sqrt(i)/200), so i = 10000
  // samples x = 0.5. Indices run to 40000, so the table must hold at least 40001 entries.
  if (fadeTable.size() != (size_t)brushFadeTableSize) fadeTable.assign(brushFadeTableSize, 0.0f);
  for (int i = 0; i <= 40000; i++)
    fadeTable[i] = clamp01((float)(1 - hardnessCurve.returnXY(std::sqrt((double)i) / 200).y));
  // pending: uploads makeCircleFadeImage() to fadeTexture with mipmaps, then makeCircleBufForShaders()
  // when GPU work is enabled and the GPU fall-off texture of the main brush.
}

// Builds a 64×64 white RGBA image whose alpha is the round fall-off around the centre (32, 32).
std::vector<uint8_t> _brush::makeCircleFadeImage() const {
  std::vector<uint8_t> img(64 * 64 * 4, 255);
  const float h = std::min(hardness.max, 0.90236485f);
  for (int y = 0; y < 64; y++) {
    for (int x = 0; x < 64; x++) {
      const int dx = x - 32, dy = y - 32;
      uint8_t a;
      if (hardnessCurveOn) {
        // Squared pixel distance is rescaled onto the fadeTable index. At r = 5: 25 × 1.2 = 30,
        // and 30 × 39.0625 gives index 1171. Indices past 40000, from about r = 29.2 outward, get
        // alpha 0.
        const int k = (int)((int)((dx * dx + dy * dy) * 1.2) * 39.0625);
        a = (k < 40001 && k < (int)fadeTable.size()) ? (uint8_t)(int)(255 * fadeTable[k]) : 0;
      } else {
        // Without the curve, alpha is full out to radius h on a 29.6-pixel scale. It then falls as
        // exp(-e²/0.181202), which is about 0.004 (alpha 1) when e = 1.
        const float f = std::sqrt((float)(dx * dx + dy * dy)) / 29.6f;
        if (f < h) {
          a = 255;
        } else {
          const float e = (f - h) / (1 - h);
          a = (uint8_t)(int)(255 * std::exp(-(e * e) / 0.181202f));
        }
      }
      img[(y * 64 + x) * 4 + 3] = a;
    }
  }
  return img;
}

// Fills a 256×256 16-bit fall-off whose radius 1 is 128 pixels; texels outside the disc are 0.
void _brush::makeCircleBufForShaders() {
  shaderFade.assign(256 * 256, 0);
  double sum = 0;
  for (int i = 0; i < 256; i++) {
    for (int j = 0; j < 256; j++) {
      const double d = std::sqrt((double)(128 - i) * (128 - i) + (double)(128 - j) * (128 - j)) / 128;
      const double v = d <= 1 ? std::clamp(1 - hardnessCurve.returnXY(d).y, 0.0, 1.0) : 0.0;
      shaderFade[i * 256 + j] = (uint16_t)(v * 65535);
      sum += v;
    }
  }
  // An empty fall-off (a curve at zero everywhere) keeps a neutral factor instead of dividing by 0.
  fadeNorm = sum > 0 ? (float)(1.1 / (sum / 65536)) : 1.1f;
}

// Coverage at distance d for radius r. h is capped at (rr - 2.89)/rr, so small tips get a softer
// core. For r = 10, rr = 10.6 and the cap is about 0.727.
float _brush::circHard(float d, float r) const {
  const float rr = r + 0.6f;
  const float x = d / rr;
  const float h = std::min(hardness.max, (rr - 2.89f) / rr);
  if (x < h) return 1;
  const float q = (x - h) / (1 - h);
  float e = std::exp(-(q * q) / 0.181202f);
  // Tips below 2.89 are brightened by (2.89/rr)², capped at 1. Near the centre, before that boost,
  // coverage is scaled by 0.5 at x = 0, rising to 0.875 just below x = 0.3.
  if (rr < 2.89f) {
    if (x < 0.3f) e *= 1 - 0.5f * (0.4f - x) / 0.4f;
    e = std::min(1.0f, e * (2.89f / rr) * (2.89f / rr));
  }
  return e;
}

bool _brush::dirtyForBristle() {
  if (!vorsOn || !dirty || vorsCount <= 0 || vors.empty()) return false;
  // Above 300 bristles only the first tenth is averaged, so 1200 bristles sample 120.
  int n = vorsCount > 300 ? vorsCount / 10 : vorsCount;
  n = std::min<int>(n, (int)vors.size());
  double r = 0, g = 0, b = 0;
  for (int i = 0; i < n; i++) r += vors[i].baseRgba[0], g += vors[i].baseRgba[1], b += vors[i].baseRgba[2];
  // Each averaged channel is rounded to a whole number, and alpha is set to 1.
  dirtyColor[0] = (float)std::round(r / n);
  dirtyColor[1] = (float)std::round(g / n);
  dirtyColor[2] = (float)std::round(b / n);
  dirtyColor[3] = 1;
  return true;
}

// Keeps at least one bristle: the shuffle in genVors takes random numbers modulo vorsCount, which
// must not be 0.
void _brush::addDefaultBristle() {
  _vors v;
  v.bx = v.by = 0;
  v.coverage = 1;
  if (vors.empty()) vors.resize(1);
  vors[0] = v;
  vorsCount = 1;
}

void _brush::genVors() {
  if (!vorsOn) return;
  // Size and its limit are brought under the bristle limit before sampling. sizeChange scales by
  // limit/max so that max lands on the limit.
  if (size.limit > brushBristleSizeLimit) size.limit = brushBristleSizeLimit;
  if (size.max > brushBristleSizeLimit) sizeChange(brushBristleSizeLimit / size.max, false);
  if (gpuBristlesEnabled()) {
    genVorsShad();
    return;
  }
  uint32_t s;
  // A replayed stroke reuses the stored seed; otherwise a new seed is drawn and stored for later
  // replays.
  if (replayingStroke()) {
    s = (uint32_t)vorsSeed;
  } else {
    const long t = (long)std::time(nullptr);
    // The time check keeps the modulo from dividing by zero.
    s = (uint32_t)(t > 0 ? std::rand() % t : std::rand());
    vorsSeed = (int32_t)s;
  }
  std::srand(s);
  // pending: clears the interface's pick-area flag.
  if (brMode != 2 && fadeTable.empty()) makeCircleFade();

  // Bristle count from the settings; values a damaged file or preset may hold stay in range.
  const float sz = std::isfinite(size.max) ? std::clamp(size.max, 0.0f, brushBristleSizeLimit) : 0.0f;
  const float ft = std::isfinite(feature.max) ? std::clamp(feature.max, 0.0f, 1.0f) : 0.0f;
  // Rounds to try equal size × 30 × feature, so size 20 and feature 0.5 give 300.
  const double N = (double)sz * 30 * ft;
  // Must run before vors is replaced, because it averages the current bristles' colours.
  const bool d = dirtyForBristle();
  angle.cur = 0;
  // pending: image tips (brMode 2) sample their form scaled to 256 pixels (scalebrForm); until
  // forms load they sample the round fall-off.

  vors.assign((size_t)(10 + N), _vors());
  vorsCount = 0;
  const float h = std::min(hardness.max, 0.9855932f);
  const int rounds = (int)N;
  for (int round = 0; round < rounds; round++) {
    bool accepted = false;
    int x = 0, y = 0;
    double q = 0, c = 0;
    for (int tries = 0; tries < 100 && !accepted; tries++) {
      x = std::rand() % 1024;
      y = std::rand() % 1024;
      // Squared offset from the grid centre is scaled so that radius 512 maps to 40000 (262144 ×
      // 0.152587890625), the same scale as the fadeTable index.
      q = ((x - 512.0) * (x - 512.0) + (y - 512.0) * (y - 512.0)) * 0.152587890625;
      // Points outside radius 512 get no coverage.
      if (q >= 40000) {
        c = 0;
      } else if (hardnessCurveOn && (size_t)q < fadeTable.size()) {
        c = fadeTable[(size_t)q];
      } else {
        const double rho = std::sqrt(q) / 200.6;
        if (rho < h) {
          c = 1;
        } else {
          const double e = (rho - h) / (1 - h);
          c = std::exp(-(e * e) / 0.181202);
        }
      }
      // Up to 100 candidates per round; a point is kept once its coverage exceeds 0.01. A round
      // with no success adds no bristle.
      accepted = c > 0.01;
    }
    if (!accepted) continue;
    _rgbaf col{1, 1, 1, 1};
    // gradMode 0 colours by squared-radius fraction, 1 by horizontal position; other modes stay
    // white.
    if (gradMode == 0) col = gradient.getRgbaf((float)(q / 40000));
    else if (gradMode == 1) col = gradient.getRgbaf(x / 1024.0f);
    _vors& v = vors[vorsCount++];
    // Jitters each bristle by -0.5 to +0.4 in steps of 0.1 per axis.
    const int jx = std::rand() % 10, jy = std::rand() % 10;
    v.bx = x + (jx - 5) / 10.0f;
    v.by = y + (jy - 5) / 10.0f;
    v.paintRgba[0] = col.r * 255;
    v.paintRgba[1] = col.g * 255;
    v.paintRgba[2] = col.b * 255;
    v.paintRgba[3] = 1;
    v.coverage = (float)(col.a * c);
  }
  if (vorsCount == 0) addDefaultBristle();

  vorsOrder.resize(vorsCount);
  for (int i = 0; i < vorsCount; i++) vorsOrder[i] = i;
  // Three passes of vorsCount + 1 random swaps give a random drawing order.
  for (int pass = 0; pass < 3; pass++) {
    for (int k = 0; k <= vorsCount; k++) {
      const int a = std::rand() % vorsCount;
      const int b = std::rand() % vorsCount;
      std::swap(vorsOrder[a], vorsOrder[b]);
    }
  }
  // A dirty brush takes the average of its previous bristles; otherwise the base colour is
  // reapplied.
  if (dirty && d) {
    setColor({dirtyColor[0], dirtyColor[1], dirtyColor[2], dirtyColor[3]});
  } else {
    setColor({baseColor[0], baseColor[1], baseColor[2], baseColor[3]});
    // The brush in use takes the main colour, its bristles and linked gradient stops with it.
    if (brushf.validIndex(currentBrush) && this == &brushf[size_t(currentBrush)])
      setBrushColor(int(maincolor.r) & 255, int(maincolor.g) & 255, int(maincolor.b) & 255);
  }
}

void _brush::genVorsShad() {
  // pending: GPU bristle generation in five groups of distance-limited levels.
}

void _brush::changeBrmode() {
  // Only the first switch into bristle mode generates bristles.
  if (vorsOn) return;
  vorsOn = true;
  genVors();
}

void _brush::sizeChange(float factor, bool regenerate) {
  // Limits come from the active brush b (the global brush, or this one when that is null), and the
  // same factor scales this brush.
  _brush* b = brush ? brush : this;
  if (!std::isfinite(factor) || factor <= 0) factor = 1;
  auto sane = [](_brush* x) {
    if (!std::isfinite(x->size.max) || x->size.max <= 0) x->size.max = 1;
  };
  sane(b);
  sane(this);
  // Land exactly on an end: size.max * (1 / size.max) need not be 1 in floats.
  int end = 0;  // -1 low end, 1 high end
  // The factor is cut so that b lands on 1 or its limit. With max 50 and factor 0.01, the factor
  // becomes 0.02 and max becomes exactly 1. With limit 1000, max 800 and factor 2, the factor
  // becomes 1.25.
  if (b->size.max * factor <= 1) {
    factor = 1 / b->size.max;
    end = -1;
  } else if (b->size.max * factor > b->size.limit) {
    factor = b->size.limit / b->size.max;
    end = 1;
  }
  auto scale = [&](_brush* x) {
    x->size.max *= factor;
    x->size.min *= factor;
    if (x == b && end == -1) x->size.max = 1;
    if (x == b && end == 1) x->size.max = x->size.limit;
    x->size.max = std::clamp(x->size.max, 1.0f, std::max(1.0f, x->size.limit));
  };
  scale(this);
  if (b->doubleBrushOn && (b->partnerSizeLink || b->syncSize) && !brushf.empty()) {
    // The partner index is clamped into brushf before use.
    b->partnerIndex = std::clamp<int32_t>(b->partnerIndex, 0, (int32_t)brushf.size() - 1);
    _brush* p = &brushf[b->partnerIndex];
    if (p != this && p != b) {
      sane(p);
      p->size.max *= factor;
      p->size.min *= factor;
      p->size.max = std::clamp(p->size.max, 1.0f, std::max(1.0f, p->size.limit));
      p->size.cur = p->size.max;
      // The global brush and cm point at the partner while its bristles regenerate, then are
      // restored, so calls inside genVors act on the partner.
      _brush* keepBrush = brush;
      const int keepCm = cm;
      brush = p;
      cm = 1;
      if (p->vorsOn) p->genVors();
      brush = keepBrush;
      cm = keepCm;
    }
  }
  size.cur = size.max;
  if (regenerate) {
    if (vorsOn && !renderingPreviews()) genVors();
    // pending: marks the brush window (0) for redraw.
  }
}

void _brush::opacityChange(float factor) {
  // Negative or non-finite factors leave opacity unchanged.
  if (!std::isfinite(factor) || factor < 0) return;
  bool atLimit = false;
  // Above the limit, max is set to the limit and min is scaled by the reduced factor. With max
  // 0.5, limit 1 and factor 4, the factor becomes 2.
  if (opacity.max * factor > opacity.limit) {
    factor = opacity.limit / opacity.max;
    atLimit = true;
  }
  opacity.max = atLimit ? opacity.limit : opacity.max * factor;
  opacity.min *= factor;
  opacity.cur = opacity.max;
  // pending: marks the brush window (0) for redraw.
}

void _brush::setColor(_rgbaf colour) {
  // Alpha keeps curColor[3]; only RGB is replaced.
  curColor[0] = colour.r;
  curColor[1] = colour.g;
  curColor[2] = colour.b;
  std::copy(std::begin(curColor), std::end(curColor), baseColor);
  pickedColor[0] = colour.r;
  pickedColor[1] = colour.g;
  pickedColor[2] = colour.b;
  pickedColor[3] = curColor[3];
  const int n = std::min<int>(std::max(vorsCount, 0), (int)vors.size());
  for (int i = 0; i < n; i++) {
    std::copy(std::begin(pickedColor), std::end(pickedColor), vors[i].baseRgba);
    // Paint colours are overwritten too, unless gradMode is -1.
    if (gradMode != -1) std::copy(std::begin(pickedColor), std::end(pickedColor), vors[i].paintRgba);
  }
}

void _brush::nanFix() {
  nanFixParam(colorAmount);
  nanFixParam(hale);
  nanFixParam(size);
  nanFixParam(opacity);
  nanFixParam(transparency);
}

bool _brush::isColorBrform() {
  // Bristle brushes never count as colour forms.
  if (vorsOn) return false;
  // packMode -1 uses the single formIndex; otherwise any own form in colour makes the brush a
  // colour brush.
  if (packMode == -1) return !brformIsGrey(formIndex);
  for (int i = 0; i < (int)ownForms.names.size(); i++)
    if (!brformIsGrey(ownForms.getId(i))) return true;
  return false;
}

int _brush::numOfEnabledCtrl(int ch) const {
  // A channel out of range counts no sources.
  if (ch < 0 || ch >= brushControlCount) return 0;
  return controls[ch].enabledSources();
}

// aftcor becomes 1 when any enabled control of this brush, or of a colour-painting partner, uses
// stroke length; otherwise 0.
void _brush::calculateAftcor() {
  auto usesLength = [](const _brushsettings& s) {
    for (const _control& c : s.controls)
      if (!c.off && c.useStrokeLength) return true;
    return false;
  };
  bool on = usesLength(*this);
  if (!on && doubleBrushOn && partnerPaintsColor && brushf.validIndex(partnerIndex) &&
      &brushf[partnerIndex] != this)
    on = usesLength(brushf[partnerIndex]);
  aftcor = on ? 1 : 0;
}

void _brush::copyBrush(_brush* from, _brush* to) { _brushtool::copyBrush(from, to); }

uint32_t _brush::calculateRandStrokeValue(const uint32_t* replaySeed) {
  // The stroke generator, so that a replayed stroke draws the same values on every machine.
  const uint32_t s = replaySeed ? *replaySeed : (uint32_t)strokeRand();
  strokeSrand(s);
  for (_control& c : controls) c.strokeRandom = c.drawRandom();
  return s;
}

void _brush::calculateRandTextureValue() {
  if (!textureOn) return;
  const int oldIndex = textureIndex;
  const float oldScale = texScale.cur;
  if (ownTextures.perStroke) {
    const int n = (int)ownTextures.names.size();
    if (n > 0) {
      // Same stepping rule as stepToNext, but the rescale waits for the change check at the end.
      ownTextures.slot = ownTextures.cycle ? ((ownTextures.slot + 1 >= n || ownTextures.slot < 0) ? 0 : ownTextures.slot + 1)
                                           : std::rand() % n;
      textureIndex = ownTextures.getTexId(ownTextures.slot);
    }
  }
  if (texScaleRandom) {
    // A range below one value leaves nothing to draw from: the lower end is taken.
    const float span = texScale.max - texScale.min;
    // Spans that are NaN, infinite or huge give range 0. For min 50 and max 120, scale is drawn
    // from 50 to 119.
    const int range = std::isfinite(span) && span < 1e9f ? (int)span : 0;
    texScale.cur = range >= 1 ? (float)(std::rand() % range) + texScale.min : texScale.min;
    // A non-positive scale becomes 1.
    if (!(texScale.cur > 0)) texScale.cur = 1;
  }
  if (texOffsetMode == 1) {
    // Offsets fall in [0, texScale.max) on each axis.
    const int range = std::isfinite(texScale.max) && texScale.max < 1e9f ? (int)texScale.max : 0;
    texOffsetX = range >= 1 ? std::rand() % range : 0;
    texOffsetY = range >= 1 ? std::rand() % range : 0;
  }
  // Rescales only when the texture or its scale changed.
  if (textureIndex != oldIndex || texScale.cur != oldScale) scaleTexture(int(texScale.cur), textureIndex);
}
