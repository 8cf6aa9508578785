// End of a stroke: the merge of the stroke buffer into the current layer, with one undo step.
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "brush/_strokewide.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "document/_seamless.h"
#include "files/_options.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_shaders.h"
#include "filters/_liquify.h"
#include "windows/_collib.h"

namespace {

// Tile range (inclusive) of the grid that covers canvas rectangle [x1, x2) x [y1, y2).
struct TileRange {
  int tx1, ty1, tx2, ty2;
};
TileRange tilesOf(const _layer& l, int x1, int y1, int x2, int y2) {
  auto clampT = [](int64_t v) { return int(std::clamp<int64_t>(v, 0, TILES_PER_SIDE - 1)); };
  return {clampT((x1 + l.xoffset) >> TILE_SHIFT), clampT((y1 + l.yoffset) >> TILE_SHIFT),
          clampT((x2 - 1 + l.xoffset) >> TILE_SHIFT), clampT((y2 - 1 + l.yoffset) >> TILE_SHIFT)};
}

// The layer tiles a merge of canvas rectangle [x1, x2) x [y1, y2) visits, in row order: with
// `cells`, those under the cells that meet the rectangle; without, every tile of it.
std::vector<int32_t> tilesToMerge(const _layer& L, int x1, int y1, int x2, int y2, const _strokecells* cells) {
  std::vector<int32_t> out;
  auto addRange = [&](const TileRange& r) {
    for (int ty = r.ty1; ty <= r.ty2; ty++)
      for (int tx = r.tx1; tx <= r.tx2; tx++) out.push_back(ty * TILES_PER_SIDE + tx);
  };
  if (!cells) {
    addRange(tilesOf(L, x1, y1, x2, y2));
    return out;
  }
  for (const int32_t c : cells->list()) {
    const int cx = (c % _strokecells::kSide) << _strokecells::kShift, cy = (c / _strokecells::kSide) << _strokecells::kShift;
    const int ax = std::max(x1, cx), ay = std::max(y1, cy);
    const int bx = std::min(x2, cx + TILE_SIZE), by = std::min(y2, cy + TILE_SIZE);
    // on a layer whose tiles are not aligned with the canvas a cell meets up to four tiles
    if (ax < bx && ay < by) addRange(tilesOf(L, ax, ay, bx, by));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The pixels of a canvas rectangle inside one layer tile: the canvas span [x1, x2) x [y1, y2)
// (empty when the rectangle misses the tile) and where each of its pixels sits in the tile.
struct TileSpan {
  int t = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int64_t dx = 0, dy = 0;  // canvas (x, y) is tile pixel (x + dx, y + dy)
  int64_t offset(int x, int y) const { return ((int64_t(y) + dy) * TILE_SIZE + (int64_t(x) + dx)) * 4; }
};
TileSpan spanInTile(const _layer& L, int x1, int y1, int x2, int y2, int tx, int ty) {
  const int64_t gx0 = int64_t(tx) << TILE_SHIFT, gy0 = int64_t(ty) << TILE_SHIFT;
  TileSpan s;
  s.t = ty * TILES_PER_SIDE + tx;
  s.x1 = int(std::max<int64_t>(x1, gx0 - L.xoffset));
  s.x2 = int(std::min<int64_t>(x2, gx0 + TILE_SIZE - L.xoffset));
  s.y1 = int(std::max<int64_t>(y1, gy0 - L.yoffset));
  s.y2 = int(std::min<int64_t>(y2, gy0 + TILE_SIZE - L.yoffset));
  s.dx = L.xoffset - gx0, s.dy = L.yoffset - gy0;
  return s;
}

// The layer tile a merge writes into, made on the first pixel that needs it; an alpha-locked
// layer gets no new tile.
struct TileTarget {
  _layer& L;
  int t;
  bool locked;
  uint8_t* data;
  TileTarget(_layer& l, int tile, bool lock) : L(l), t(tile), locked(lock), data(l.tiles ? l.tiles.dataAt(tile) : nullptr) {}
  uint8_t* need() {
    if (!data && !locked) data = L.makeTile(t);
    return data;
  }
};

// A whole run of n stroke pixels from s merged at once, without a selection, into the layer
// pixels from sp's offset of its first pixel on, with the same bytes as the rule pixel by pixel;
// it empties the run too.
using MergeRun = void (*)(uint16_t* s, int n, TileTarget& tile, int64_t offset, bool locked);

// Every pixel of the span whose stroke alpha g, under the selection, is not 0 goes through
// rule(stroke pixel, g, layer pixel); every visited stroke pixel is emptied. An untouched pixel
// has g = 0 and is empty already, so runs of them, and with `cells` the blocks no dab reached,
// are stepped over. The stroke's dry merge and the fill merge walk their tiles with it; where
// there is no selection and `run` is given, it takes each touched run instead of the rule.
constexpr int kMergeAhead = 4;

template <class Rule>
void mergeAlphaSpan(_DOCUMENT& D, TileTarget& tile, const TileSpan& sp, bool selOn, const _strokecells* cells, Rule rule,
                    MergeRun run = nullptr) {
  const int64_t W = D.canvas.docWidth;
  for (int y = sp.y1; y < sp.y2; y++) {
    uint16_t* row = D.ldataf + 4 * (y * W);
    const uint8_t* sel = selOn ? D.mdat + y * W : nullptr;
    for (int x = sp.x1; x < sp.x2;) {
      int end = sp.x2;
      if (cells) {
        end = std::min(sp.x2, (x | (_strokecells::kBlock - 1)) + 1);
        if (!cells->blockTouched(x, y)) {
          x = end;
          continue;
        }
        // the stroke buffer's rows are a canvas width apart, too far for the processor to see
        // the walk: fetch this block's row a few rows ahead while this one merges
        if (y + kMergeAhead < sp.y2) {
          const auto* ahead = reinterpret_cast<const char*>(D.ldataf + 4 * ((y + kMergeAhead) * W + x));
          for (int b = 0; b < (end - x) * 8; b += 64) __builtin_prefetch(ahead + b, 1);
        }
      }
      if (run && !sel) {
        x += untouchedRun(row + 4 * x, end - x);
        if (x < end) run(row + 4 * x, end - x, tile, sp.offset(x, y), tile.locked);
        x = end;
        continue;
      }
      for (; x < end; x++) {
        x += untouchedRun(row + 4 * x, end - x);
        if (x == end) break;
        uint16_t* s = row + 4 * x;
        float g = s[3] / 65535.0f;
        if (sel) {
          const uint8_t sv = sel[x];
          if (sv == 0) {
            emptyStrokePixel(s);
            continue;
          }
          g = g * sv / 255.0f;
        }
        if (g != 0)
          if (uint8_t* data = tile.need()) rule(s, g, data + sp.offset(x, y));
        emptyStrokePixel(s);
      }
    }
  }
}

// What the stroke's merge rules read that stays the same for the whole stroke.
struct StrokeRule {
  int mode = 0, colorMode = 0;
  bool eraser = false, locked = false, qmask = false, maskLayer = false;
};

// Dry paint: the stroke pixel s with alpha g laid over the layer pixel p in the brush's blend
// mode; the eraser lowers alpha instead (on a mask layer or the quick mask it paints the colour
// towards black or white).
inline void mergeDry(const StrokeRule& m, const uint16_t* s, float g, uint8_t* p) {
  float a = p[3] / 255.0f;
  if (a > 0.999f) a = 1;
  const float r = g + a - g * a;
  if (r < 0.0001f) return;
  if (m.eraser) {
    if (m.qmask) {
      for (int c = 0; c < 3; c++) p[c] = uint8_t(std::lround(p[c] * (1 - g) + 255 * g));
    } else if (m.maskLayer) {
      for (int c = 0; c < 3; c++) p[c] = uint8_t(std::lround(p[c] * (1 - g)));
    } else {
      p[3] = uint8_t(std::lround((1 - g) * p[3]));
    }
  } else {
    blendf(s, p, g / r, a * (1 - g) / r, a, m.mode, m.colorMode);
    p[3] = uint8_t(std::lround((m.locked ? std::min(a, r) : r) * 255));
  }
}

#if defined(TS_PLANAR)
// The kernels below pass vectors only between functions that are forced inline; the warning
// about such calls comes where the templates are made, at the end of this file.
#pragma GCC diagnostic ignored "-Wpsabi"

// mergeDry in the normal mode (not the eraser) for a run of stroke pixels, V::N at a time, lane
// by lane with its float operations in its order. Its two roundings through double, of a
// non-negative float v, are floor(v + 0.5): the whole part of v plus one where what is left of v
// is at least a half, both exact in float.
template <class V>
TS_INLINE typename V::F roundHalfUp(typename V::F v) {
  const typename V::F whole = V::whole(v);
  return V::pick(V::ge(V::sub(v, whole), V::set(0.5f)), whole, V::add(whole, V::set(1.0f)));
}
// One colour channel of the normal blend of a stroke word sc over a layer byte dc, weights wa, wb.
template <class V>
TS_INLINE typename V::F normalChannel(typename V::F sc, typename V::F dc, typename V::F wa, typename V::F wb) {
  return roundHalfUp<V>(V::add(V::mul(V::mul(sc, V::set(0.00389105f)), wa), V::mul(dc, wb)));
}
template <class V>
TS_INLINE void mergeNormalRun(uint16_t* s, int n, TileTarget& tile, int64_t offset, bool locked) {
  using F = typename V::F;
  using K = typename V::K;
  const F zero = V::set(0.0f), one = V::set(1.0f);
  const uint16_t empty[4] = {0, 1, 0, 0};
  for (int t = 0; t < n; t += V::N, s += 4 * V::N) {
    const int m = std::min(V::N, n - t);
    F sr, sg, sb, sa;
    V::load(s, m, sr, sg, sb, sa);
    const K has = V::ne(sa, zero);  // lanes past m load as 0
    uint8_t* p = V::any(has) ? tile.need() : nullptr;
    if (p) {
      p += offset + 4 * t;
      F dr, dg, db, da;
      V::loadBytes(p, m, dr, dg, db, da);
      const F g = V::quotient(sa, 65535.0f);
      F a = V::quotient(da, 255.0f);
      a = V::pick(V::gt(a, V::set(0.999f)), a, one);
      const F r = V::sub(V::add(g, a), V::mul(g, a));
      const K go = V::both(has, V::no(V::gt(V::set(0.0001f), r)));
      const F wa = V::div(g, r), wb = V::div(V::mul(a, V::sub(one, g)), r);
      dr = V::pick(go, dr, normalChannel<V>(sr, dr, wa, wb));
      dg = V::pick(go, dg, normalChannel<V>(sg, dg, wa, wb));
      db = V::pick(go, db, normalChannel<V>(sb, db, wa, wb));
      da = V::pick(go, da, roundHalfUp<V>(V::mul(locked ? V::min(r, a) : r, V::set(255.0f))));
      V::storeBytes(p, m, dr, dg, db, da);
    }
    V::fill(s, m, empty);
  }
}
TS_AVX2 void mergeNormalRunAvx2(uint16_t* s, int n, TileTarget& tile, int64_t offset, bool locked) {
  mergeNormalRun<wide::Avx2>(s, n, tile, offset, locked);
}
TS_AVX512 void mergeNormalRunAvx512(uint16_t* s, int n, TileTarget& tile, int64_t offset, bool locked) {
  mergeNormalRun<wide::Avx512>(s, n, tile, offset, locked);
}
#endif

// The run merge for the stroke's rule at this processor's vector level, or none.
MergeRun mergeRunFor(const StrokeRule& m) {
#if defined(TS_PLANAR)
  if (m.mode != 0 || m.eraser) return nullptr;
  if (planar::useAvx512()) return &mergeNormalRunAvx512;
  if (planar::useAvx2()) return &mergeNormalRunAvx2;
#endif
  return nullptr;
}

// Wet paint: the stroke pixel replaces the layer pixel p (an untouched one stands for p itself);
// under a partial selection sv the colours mix by it and transparent sides take the other's
// colour first. An alpha-locked layer keeps its alpha.
inline void mergeWet(bool locked, const uint16_t* s, const uint8_t* sv, uint8_t* p) {
  uint8_t d[4];
  if (strokePixelUntouched(s)) {
    d[0] = p[0], d[1] = p[1], d[2] = p[2], d[3] = p[3];
  } else {
    for (int c = 0; c < 4; c++) d[c] = uint8_t(int(s[c] * 0.00389105f + 0.5f));
  }
  if (sv) {
    const float sf = *sv / 255.0f;
    if (d[3] == 0) d[0] = p[0], d[1] = p[1], d[2] = p[2];
    if (p[3] == 0) p[0] = d[0], p[1] = d[1], p[2] = d[2];
    for (int c = 0; c < 3; c++) p[c] = uint8_t(int(d[c] * sf + p[c] * (1 - sf)));
  } else {
    p[0] = d[0], p[1] = d[1], p[2] = d[2];
  }
  if (!locked) p[3] = d[3];
}

// The wet merge of one span. Unlike the dry walk it visits pixels the stroke left untouched too
// (they keep the layer pixel), and makes a tile only for a touched one.
void mergeWetSpan(_DOCUMENT& D, TileTarget& tile, const TileSpan& sp, bool selOn) {
  const int64_t W = D.canvas.docWidth;
  for (int y = sp.y1; y < sp.y2; y++) {
    uint16_t* s = D.ldataf + 4 * (y * W + sp.x1);
    const uint8_t* sel = selOn ? D.mdat + y * W + sp.x1 : nullptr;
    for (int x = sp.x1; x < sp.x2; x++, s += 4) {
      if (!sel) {
        // without a selection an untouched pixel keeps the layer pixel and is already empty
        const int skip = untouchedRun(s, sp.x2 - x);
        x += skip, s += 4 * skip;
        if (x == sp.x2) break;
      }
      const uint8_t* sv = sel ? sel + (x - sp.x1) : nullptr;
      if (sv && *sv == 0) {
        emptyStrokePixel(s);
        continue;
      }
      if (!tile.data && strokePixelUntouched(s)) {
        emptyStrokePixel(s);
        continue;
      }
      if (uint8_t* data = tile.need()) mergeWet(tile.locked, s, sv, data + sp.offset(x, y));
      emptyStrokePixel(s);
    }
  }
}

// The first pass of the two-pass modes only empties the stroke pixels.
void emptySpan(_DOCUMENT& D, const TileSpan& sp) {
  const int64_t W = D.canvas.docWidth;
  for (int y = sp.y1; y < sp.y2; y++) {
    uint16_t* s = D.ldataf + 4 * (y * W + sp.x1);
    for (int x = sp.x1; x < sp.x2; x++, s += 4) emptyStrokePixel(s);
  }
}

// The fill rule. It differs from the stroke's dry rule on purpose, and the two must not be
// folded into one: a fill takes layer alpha above 0.99 as opaque (a stroke: above 0.999),
// blends wherever the result is not 0 (a stroke: from 0.0001) and truncates the new alpha, 255
// from 0.99 up (a stroke rounds), so a fill over nearly opaque paint closes it completely.
// Documents filled before keep their bytes.
inline void mergeFill(int mode, int colorMode, bool locked, const uint16_t* s, float g, uint8_t* p) {
  float a = p[3] / 255.0f;
  if (a > 0.99f) a = 1;
  float r = g + a - g * a;
  if (r == 0) return;
  blendf(s, p, g / r, (1 - g) * a / r, a, mode, colorMode);
  if (locked) r = std::min(a, r);
  p[3] = r > 0.99f ? 255 : uint8_t(int(r * 255));
}

}  // namespace

void _mazok::mlayerToClayer() {
  if (cm == 1 || !doc || !brush) return;
  _DOCUMENT& D = doc[cd];
  if (liq.active) {
    // pending: liquify records its own undo step over the stroke rectangle
    return;
  }
  Crumb crumb("mlayerToClayer");
  _brush& B = *brush;
  const int W = D.canvas.docWidth, H = D.canvas.docHeight;
  _mazok& partner = mazok[1];
  if (D.mirrors[0].on) D.mirrors[0].putmlayer(strokeRect);
  int x1 = strokeRect[0], y1 = strokeRect[1], x2 = strokeRect[2], y2 = strokeRect[3];
  if (aftcor == 1 || aftcor == 2) {
    const int grow = int(B.size.max / 2);
    x1 -= grow, y1 -= grow, x2 += grow, y2 += grow;
    D.canvas.docPutx1 = x1, D.canvas.docPuty1 = y1, D.canvas.docPutx2 = x2, D.canvas.docPuty2 = y2;
  }
  auto clearRects = [&]() {
    for (int k = 0; k < 2; k++) {
      emptyRect(mazok[k].strokeRect);
      emptyRect(mazok[k].dabRect);
      emptyRect(mazok[k].prevDabRect);
      mazok[k].touched.clear();
    }
  };
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, W), y2 = std::min(y2, H);
  _layer* L = (D.layers && D.CL >= 0 && D.CL < LAYER_SLOTS) ? &D.layers[D.CL] : nullptr;
  // An empty or off-canvas rectangle merges nothing and opens no undo record.
  if (x1 >= x2 || y1 >= y2 || !L || !D.ldataf) {
    clearRects();
    return;
  }

  _savepsdthread::LayerEdit hold(mthr.savepsd, cd, D.CL);

  const _brush* mainB = brushf.validIndex(currentBrush) ? &brushf[size_t(currentBrush)] : &B;
  if (mainB->doubleBrushOn) {
    if (D.mirrors[0].on) D.mirrors[0].putmlayer(partner.strokeRect);
    clearMask();
  }
  StrokeRule rule;
  rule.maskLayer = L->mask != 0;
  rule.mode = rule.maskLayer ? 0 : B.blendMode;
  blendmode.exchange(rule.mode);
  rule.colorMode = D.colorMode;
  rule.eraser = B.eraser;
  rule.locked = L->preserveOpacity != 0;
  rule.qmask = D.quickMaskOn();
  const bool preview = aftcor == 1;
  _ctrlz& undo = D.undoHistory;
  if (!preview) undo.makeBuf(x1, y1, x2, y2, CTRLZ_PIXELS);

  const bool selOn = D.selectEnable && D.mdat;
  const bool wet = dilurfl;
  // Only the tiles under the cells the dabs reached are merged, copied for undo and freed: the
  // rest of the rectangle holds no stroke pixel. Symmetry and seamless wrapping paint beyond the
  // dabs' own cells, the two-pass modes grow the rectangle, and a writer that marks no cells
  // stands for the whole of it: those take all its tiles.
  const bool wholeRect = aftcor == 1 || aftcor == 2 || D.mirrors[0].on || seaml.on || touched.empty();
  const MergeRun run = mergeRunFor(rule);
  const std::vector<int32_t> tiles = tilesToMerge(*L, x1, y1, x2, y2, wholeRect ? nullptr : &touched);
  const bool large = int64_t(x2 - x1) * (y2 - y1) > 1000000 || x2 - x1 > 2000 || y2 - y1 > 2000;
  for (size_t k = 0; k < tiles.size(); k++) {
    const int t = tiles[k], tx = t % TILES_PER_SIDE, ty = t / TILES_PER_SIDE;
    const TileSpan sp = spanInTile(*L, x1, y1, x2, y2, tx, ty);
    if (!preview) undo.addBuf(t, true);
    TileTarget tile(*L, t, rule.locked);
    if (preview) emptySpan(D, sp);
    else if (wet) mergeWetSpan(D, tile, sp, selOn);
    else mergeAlphaSpan(D, tile, sp, selOn, wholeRect ? nullptr : &touched, [&rule](const uint16_t* s, float g, uint8_t* p) { mergeDry(rule, s, g, p); }, run);
    if (rule.eraser) L->deleteTileIfEmpty(t);
    if (L->tiles.dataAt(t)) L->calculateMinmaxtile(tx, ty);
    L->optSetFull(t);
    if (!preview) undo.addBuf(t, false);
    const bool rowEnds = k + 1 == tiles.size() || tiles[k + 1] / TILES_PER_SIDE != ty;
    if (large && rowEnds) {
      // pending: redraws and presents the frame after each tile row of a large merge
    }
  }
  if (rule.eraser) L->calculateMinmaxtileAll();
  L->calculateOpt();
  if (!preview) {
    if (shad.unsupported) shad.copyLayerToTextures(L, x1, y1, x2, y2);
    // pending: merges the GPU stroke textures into the layer textures and clears them
  }
  B.ownForms.slot = 0;
  if (B.doubleBrushOn && brushf.validIndex(B.partnerIndex)) brushf[size_t(B.partnerIndex)].ownForms.slot = 0;
  if (!splitActive.load()) clearRects();
  D.modifiedState = 2;
  if (cd != 0) L->makePreviewTexture();
  D.needRedraw.exchange(1);
  if (aftcor == 2) D.needRedraw.exchange(1);
  if (!preview) {
    B.calculateRandTextureValue();
    B.dirtyStrength.cur = std::max(0.0f, B.dirtyStrength.cur - B.dirtyStrength.max);
    recbru.addBrush();
  }
}

void _mazok::clearMask() {
  if (!doc) return;
  _DOCUMENT& D = doc[cd];
  const int64_t W = D.canvas.docWidth, H = D.canvas.docHeight;
  const int32_t* r = mazok[1].strokeRect;
  if (!D.dabBuffer16 || W <= 0 || H <= 0) return;
  const int64_t x1 = std::max<int64_t>(r[0], 0), y1 = std::max<int64_t>(r[1], 0);
  const int64_t x2 = std::min<int64_t>(r[2], W), y2 = std::min<int64_t>(r[3], H);
  for (int64_t y = y1; y < y2; y++)
    if (x1 < x2) std::fill(D.dabBuffer16 + y * W + x1, D.dabBuffer16 + y * W + x2, uint16_t(0));
}

// The merge after a fill or gradient: the stroke buffer over a rectangle, on the worker pool
// when it is large.
void _mazok::mlayerToClayerForFill(int x1, int y1, int x2, int y2) {
  Crumb crumb("mlayerToClayerForFill");
  if (!doc || x1 >= x2 || y1 >= y2) return;
  _DOCUMENT& D = doc[cd];
  D.canvas.docPutx1 = x1, D.canvas.docPuty1 = y1, D.canvas.docPutx2 = x2, D.canvas.docPuty2 = y2;
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, D.canvas.docWidth), y2 = std::min(y2, D.canvas.docHeight);
  _layer* L = (D.layers && D.CL >= 0 && D.CL < LAYER_SLOTS) ? &D.layers[D.CL] : nullptr;
  if (x1 >= x2 || y1 >= y2 || !L || !D.ldataf) return;
  _savepsdthread::LayerEdit hold(mthr.savepsd, cd, D.CL);
  D.undoHistory.makeBuf(x1, y1, x2, y2, CTRLZ_PIXELS);
  fillTiles = tilesToMerge(*L, x1, y1, x2, y2, touched.empty() ? nullptr : &touched);
  touched.clear();
  for (const int32_t t : fillTiles) D.undoHistory.addBuf(t, true);
  const int n = int(fillTiles.size());
  fillRect[0] = x1, fillRect[1] = y1, fillRect[2] = x2, fillRect[3] = y2, fillRect[4] = n;
  // Workers take disjoint tiles; the tile table makes its rows safely from several threads.
  if (opt.multiThreading && n >= 200) mthr.make(JOB_FILLMERGE);
  else mlayerToClayerForFill_coreTHREAD(-1);
  for (const int32_t t : fillTiles) D.undoHistory.addBuf(t, false);
  L->calculateMinmaxtileAll();
  L->calculateOpt();
  shad.copyLayerToTextures(L, x1, y1, x2, y2);
  if (cd != 0) L->makePreviewTexture();
  D.modifiedState = 2;
  D.needRedraw.exchange(1);
}

void _mazok::mlayerToClayerForFill_coreTHREAD(int worker) {
  if (!doc || !brush) return;
  _DOCUMENT& D = doc[cd];
  _layer* L = (D.layers && D.CL >= 0 && D.CL < LAYER_SLOTS) ? &D.layers[D.CL] : nullptr;
  if (!L || !D.ldataf) return;
  const int x1 = fillRect[0], y1 = fillRect[1], x2 = fillRect[2], y2 = fillRect[3];
  const int n = std::min(fillRect[4], int(fillTiles.size()));
  int from = 0, to = n;
  if (worker >= 0) mthr.getSlice(worker, n, &from, &to);
  const bool locked = L->preserveOpacity != 0;
  const bool selOn = D.selectEnable && D.mdat;
  const int mode = L->mask ? 0 : blendmode.load();
  const int colorMode = D.colorMode;
  for (int o = from; o < to; o++) {
    const int t = fillTiles[size_t(o)];
    const TileSpan sp = spanInTile(*L, x1, y1, x2, y2, t % TILES_PER_SIDE, t / TILES_PER_SIDE);
    TileTarget tile(*L, sp.t, locked);
    mergeAlphaSpan(D, tile, sp, selOn, nullptr, [&](const uint16_t* s, float g, uint8_t* p) {
      mergeFill(mode, colorMode, locked, s, g, p);
    });
    L->optSetFull(sp.t);
  }
}
