// End of a stroke: the merge of the stroke buffer into the current layer, with one undo step.
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "document/_seamless.h"
#include "files/_options.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_shaders.h"
#include "tools/_liquify.h"

namespace {

inline void emptyStrokePixel(uint16_t* s) { s[0] = 0, s[1] = 1, s[2] = 0, s[3] = 0; }
inline bool untouched(const uint16_t* s) { return s[0] == 0 && s[1] == 1 && s[2] == 0 && s[3] == 0; }

// Tile range (inclusive) of the grid that covers canvas rectangle [x1, x2) x [y1, y2).
struct TileRange {
  int tx1, ty1, tx2, ty2;
};
TileRange tilesOf(const _layer& l, int x1, int y1, int x2, int y2) {
  auto clampT = [](int64_t v) { return int(std::clamp<int64_t>(v, 0, TILES_PER_SIDE - 1)); };
  return {clampT((x1 + l.xoffset) >> TILE_SHIFT), clampT((y1 + l.yoffset) >> TILE_SHIFT),
          clampT((x2 - 1 + l.xoffset) >> TILE_SHIFT), clampT((y2 - 1 + l.yoffset) >> TILE_SHIFT)};
}

inline void resetRect(int32_t* r) { r[0] = 20000, r[1] = 20000, r[2] = -20000, r[3] = -20000; }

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
      resetRect(mazok[k].strokeRect);
      resetRect(mazok[k].dabRect);
      resetRect(mazok[k].prevDabRect);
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

  mthr.savepsd.waitForDclRelease();
  mthr.savepsd.layerBusy.exchange(1);

  const _brush* mainB = brushf.validIndex(currentBrush) ? &brushf[size_t(currentBrush)] : &B;
  if (mainB->doubleBrushOn) {
    if (D.mirrors[0].on) D.mirrors[0].putmlayer(partner.strokeRect);
    clearMask();
  }
  const bool maskLayer = L->mask != 0;
  const int mode = maskLayer ? 0 : B.blendMode;
  blendmode.exchange(mode);
  const int colorMode = D.colorMode;
  const bool preview = aftcor == 1;
  _ctrlz& undo = D.undoHistory;
  if (!preview) undo.makeBuf(x1, y1, x2, y2, CTRLZ_PIXELS);

  const bool eraser = B.eraser;
  const bool locked = L->preserveOpacity != 0;
  const bool qmask = D.quickMaskOn();
  const bool selOn = D.selectOn && D.selectMask;
  const bool wet = dilurfl;
  const TileRange tr = tilesOf(*L, x1, y1, x2, y2);
  const int64_t large = int64_t(x2 - x1) * (y2 - y1);
  for (int ty = tr.ty1; ty <= tr.ty2; ty++) {
    for (int tx = tr.tx1; tx <= tr.tx2; tx++) {
      const int t = ty * TILES_PER_SIDE + tx;
      if (!preview) undo.addBuf(t, true);
      // the pixels of the merge rectangle inside this tile, in canvas coordinates
      const int64_t gx0 = int64_t(tx) << TILE_SHIFT, gy0 = int64_t(ty) << TILE_SHIFT;
      const int cx1 = int(std::max<int64_t>(x1, gx0 - L->xoffset));
      const int cx2 = int(std::min<int64_t>(x2, gx0 + TILE_SIZE - L->xoffset));
      const int cy1 = int(std::max<int64_t>(y1, gy0 - L->yoffset));
      const int cy2 = int(std::min<int64_t>(y2, gy0 + TILE_SIZE - L->yoffset));
      uint8_t* data = L->tiles ? L->tiles.dataAt(t) : nullptr;
      for (int y = cy1; y < cy2; y++) {
        uint16_t* s = D.ldataf + 4 * (int64_t(y) * W + cx1);
        const uint8_t* sel = selOn ? D.selectMask + int64_t(y) * W + cx1 : nullptr;
        for (int x = cx1; x < cx2; x++, s += 4) {
          const uint8_t sv = sel ? sel[x - cx1] : 255;
          if (preview) {
            emptyStrokePixel(s);
            continue;
          }
          if (sel && sv == 0) {
            emptyStrokePixel(s);
            continue;
          }
          const int64_t off = ((int64_t(y) + L->yoffset - gy0) * TILE_SIZE + (int64_t(x) + L->xoffset - gx0)) * 4;
          if (!wet) {
            float g = s[3] / 65535.0f;
            if (sel) g = g * sv / 255.0f;
            if (g != 0) {
              if (!data) {
                if (locked) {
                  emptyStrokePixel(s);
                  continue;
                }
                data = L->makeTile(t);
              }
              uint8_t* p = data + off;
              float a = p[3] / 255.0f;
              if (a > 0.999f) a = 1;
              const float r = g + a - g * a;
              if (r >= 0.0001f) {
                if (eraser) {
                  if (qmask) {
                    for (int c = 0; c < 3; c++) p[c] = uint8_t(std::lround(p[c] * (1 - g) + 255 * g));
                  } else if (maskLayer) {
                    for (int c = 0; c < 3; c++) p[c] = uint8_t(std::lround(p[c] * (1 - g)));
                  } else {
                    p[3] = uint8_t(std::lround((1 - g) * p[3]));
                  }
                } else {
                  blendf(s, p, g / r, a * (1 - g) / r, a, mode, colorMode);
                  p[3] = uint8_t(std::lround((locked ? std::min(a, r) : r) * 255));
                }
              }
            }
          } else {
            if (!data) {
              if (untouched(s) || locked) {
                emptyStrokePixel(s);
                continue;
              }
              data = L->makeTile(t);
            }
            uint8_t* p = data + off;
            uint8_t d[4];
            if (untouched(s)) {
              d[0] = p[0], d[1] = p[1], d[2] = p[2], d[3] = p[3];
            } else {
              for (int c = 0; c < 4; c++) d[c] = uint8_t(int(s[c] * 0.00389105f + 0.5f));
            }
            if (sel) {
              const float sf = sv / 255.0f;
              if (d[3] == 0) d[0] = p[0], d[1] = p[1], d[2] = p[2];
              if (p[3] == 0) p[0] = d[0], p[1] = d[1], p[2] = d[2];
              for (int c = 0; c < 3; c++) p[c] = uint8_t(int(d[c] * sf + p[c] * (1 - sf)));
              if (!locked) p[3] = d[3];
            } else {
              p[0] = d[0], p[1] = d[1], p[2] = d[2];
              if (!locked) p[3] = d[3];
            }
          }
          emptyStrokePixel(s);
        }
      }
      if (eraser) L->deleteTileIfEmpty(t);
      if (L->tiles.dataAt(t)) L->calculateMinmaxtile(tx, ty);
      L->optSetFull(t);
      if (!preview) undo.addBuf(t, false);
    }
    if (large > 1000000 || x2 - x1 > 2000 || y2 - y1 > 2000) {
      // pending: redraws and presents the frame after each tile row of a large merge
    }
  }
  if (eraser) L->calculateMinmaxtileAll();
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
  }
  mthr.savepsd.layerBusy.exchange(0);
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
  mthr.savepsd.waitForDclRelease();
  mthr.savepsd.layerBusy.exchange(1);
  D.undoHistory.makeBuf(x1, y1, x2, y2, CTRLZ_PIXELS);
  const TileRange tr = tilesOf(*L, x1, y1, x2, y2);
  int n = 0;
  for (int ty = tr.ty1; ty <= tr.ty2; ty++)
    for (int tx = tr.tx1; tx <= tr.tx2; tx++, n++) D.undoHistory.addBuf(ty * TILES_PER_SIDE + tx, true);
  fillRect[0] = x1, fillRect[1] = y1, fillRect[2] = x2, fillRect[3] = y2, fillRect[4] = n;
  // Workers take disjoint tiles; the tile table makes its rows safely from several threads.
  if (opt.multiThreading && n >= 200) mthr.make(JOB_FILLMERGE);
  else mlayerToClayerForFill_coreTHREAD(-1);
  for (int ty = tr.ty1; ty <= tr.ty2; ty++)
    for (int tx = tr.tx1; tx <= tr.tx2; tx++) D.undoHistory.addBuf(ty * TILES_PER_SIDE + tx, false);
  L->calculateMinmaxtileAll();
  L->calculateOpt();
  shad.copyLayerToTextures(L, x1, y1, x2, y2);
  if (cd != 0) L->makePreviewTexture();
  D.modifiedState = 2;
  D.needRedraw.exchange(1);
  mthr.savepsd.layerBusy.exchange(0);
}

void _mazok::mlayerToClayerForFill_coreTHREAD(int worker) {
  if (!doc || !brush) return;
  _DOCUMENT& D = doc[cd];
  _layer* L = (D.layers && D.CL >= 0 && D.CL < LAYER_SLOTS) ? &D.layers[D.CL] : nullptr;
  if (!L || !D.ldataf) return;
  const int x1 = fillRect[0], y1 = fillRect[1], x2 = fillRect[2], y2 = fillRect[3], n = fillRect[4];
  int from = 0, to = n;
  if (worker >= 0) mthr.getSlice(worker, n, &from, &to);
  const int W = D.canvas.docWidth;
  const bool locked = L->preserveOpacity != 0;
  const bool selOn = D.selectOn && D.selectMask;
  const int mode = L->mask ? 0 : blendmode.load();
  const TileRange tr = tilesOf(*L, x1, y1, x2, y2);
  const int cols = tr.tx2 - tr.tx1 + 1;
  for (int o = from; o < to; o++) {
    const int tx = tr.tx1 + o % cols, ty = tr.ty1 + o / cols;
    const int t = ty * TILES_PER_SIDE + tx;
    const int64_t gx0 = int64_t(tx) << TILE_SHIFT, gy0 = int64_t(ty) << TILE_SHIFT;
    const int cx1 = int(std::max<int64_t>(x1, gx0 - L->xoffset)), cx2 = int(std::min<int64_t>(x2, gx0 + TILE_SIZE - L->xoffset));
    const int cy1 = int(std::max<int64_t>(y1, gy0 - L->yoffset)), cy2 = int(std::min<int64_t>(y2, gy0 + TILE_SIZE - L->yoffset));
    uint8_t* data = L->tiles ? L->tiles.dataAt(t) : nullptr;
    for (int y = cy1; y < cy2; y++) {
      for (int x = cx1; x < cx2; x++) {
        uint16_t* s = D.ldataf + 4 * (int64_t(y) * W + x);
        float g = s[3] / 65535.0f;
        if (selOn) {
          const uint8_t sv = D.selectMask[int64_t(y) * W + x];
          if (sv == 0) {
            emptyStrokePixel(s);
            continue;
          }
          g = g * sv / 255.0f;
        }
        if (g != 0) {
          if (!data) {
            if (locked) {
              emptyStrokePixel(s);
              continue;
            }
            data = L->makeTile(t);
          }
          uint8_t* p = data + ((int64_t(y) + L->yoffset - gy0) * TILE_SIZE + (int64_t(x) + L->xoffset - gx0)) * 4;
          float a = p[3] / 255.0f;
          if (a > 0.99f) a = 1;
          float r = g + a - g * a;
          if (r != 0) {
            blendf(s, p, g / r, (1 - g) * a / r, a, mode, D.colorMode);
            if (locked) r = std::min(a, r);
            p[3] = r > 0.99f ? 255 : uint8_t(int(r * 255));
          }
        }
        emptyStrokePixel(s);
      }
    }
    L->optSetFull(t);
  }
}
