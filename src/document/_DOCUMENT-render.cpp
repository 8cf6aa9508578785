// Render data: what the view uploads for the dirty rectangle, made from the underlayer plus the
// live layers (the current one with its unmerged stroke and everything above it).
#include <algorithm>
#include <cstring>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "document/_composite.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_shaders.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"

namespace {

constexpr int T = TILE_SIZE;
constexpr double K = 0.0039215686;

// Below this many pixels times steps a pass stays on the calling thread: waking the workers would
// cost more than it saves.
constexpr int64_t POOL_WORK = 1 << 17;

// Entry point for the thread pool: ctx is the document, and the worker index is passed through so
// bands are claimed atomically.
void addLayerJob(void* ctx, int worker) { static_cast<_DOCUMENT*>(ctx)->addLayer_coreTHREAD(worker); }

// Division that rounds toward negative infinity for a positive b, so pixels left of or above a
// layer's grid origin fall in tile -1: floorDiv(-1, 64) is -1, where -1 / 64 is 0.
inline int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Rec. 601 luma scaled to 0..1; mask and quick-mask pixels are read as this grey value.
inline double lum8(const uint8_t* p) { return (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255; }
inline double lum16(const uint16_t* p) { return (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 65535; }

// The GPU hybrid composite is not wired yet; the CPU composites the current layer too.
bool hybridMode(const _DOCUMENT&) { return false; }

}  // namespace

// Rebuilds renderData inside the dirty rectangle: the underlayer (or the plain background colour)
// is copied first, then the layers are queued as composite steps and run in passes, with liquify
// and the floating selection drawn between passes.
void _DOCUMENT::makeRenderData() {
  if (!layers || !renderData || !underlayer) return;
  Crumb crumb("makeRenderData");
  _canvas& c = canvas;
  const int W = c.width, H = c.height;
  c.docPutx1 = std::clamp(c.docPutx1, 0, W), c.docPutx2 = std::clamp(c.docPutx2, 0, W);
  c.docPuty1 = std::clamp(c.docPuty1, 0, H), c.docPuty2 = std::clamp(c.docPuty2, 0, H);
  // After clamping, an inverted axis is collapsed to the one-pixel strip [0, 1) so the passes
  // below still have a valid range.
  if (c.docPutx2 < c.docPutx1) c.docPutx1 = 0, c.docPutx2 = 1;
  if (c.docPuty2 < c.docPuty1) c.docPuty1 = 0, c.docPuty2 = 1;
  c.docPutx2 = std::min(c.docPutx2, W), c.docPuty2 = std::min(c.docPuty2, H);

  // With the shader path on, the stroke is read back into ldataf before compositing, so the
  // painted-layer paths see the current stroke.
  if (shad.Enable(0)) shad.readDataFromShaderToLdataf(false);
  bool hybrid = hybridMode(*this);
  if (hybrid) {
    shad.readDataFromShaderToRenderdata(false);
  } else {
    try {
      // A full-canvas rectangle is copied with one memcpy; a partial one row by row at byte offset
      // (y * W + x1) * 4.
      bool whole = c.docPutx1 == 0 && c.docPuty1 == 0 && c.docPutx2 == W && c.docPuty2 == H;
      bool plainBg = liq.active && !liq.showBelow;
      if (whole) {
        if (plainBg)
          fillBufferByBgc(renderData);
        else
          std::memcpy(renderData, underlayer, canvasBytes(4));
      } else if (c.docPutx1 < c.docPutx2) {
        for (int y = c.docPuty1; y < c.docPuty2; y++) {
          size_t o = (size_t(y) * W + c.docPutx1) * 4;
          if (plainBg)
            fillBufferByBgc_putw(renderData + o, c.docPutx2 - c.docPutx1);
          else
            std::memcpy(renderData + o, underlayer + o, size_t(c.docPutx2 - c.docPutx1) * 4);
        }
      }
    } catch (...) {
      mtry.addToStrLabel("MEMCPY error at makeRenderData");
      mtry.myCatch("memcpy");
    }
  }
  mtry.addToStrLabel("1");
  disableOpt();
  calculateClips();
  // When the current layer is a folder, the layers from max(b, 0) up to just below it are queued
  // before the loop that starts at the current layer.
  int b = splitPosition();
  const _layer& cl = layers[CL];
  // The layers' steps are gathered and run in one pass; what draws over the render data otherwise
  // (liquify, the floating selection) waits for the steps before it.
  csteps.clear();
  ccovered.clear();
  // While cgathering is 1, addLayer and addLayerAfter only queue steps; runCompositeSteps carries
  // them out.
  cgathering = 1;
  if (cl.folder)
    for (int p = std::max(b, 0); p < cl.arrange; p++) addLayer(findId(p));
  mtry.addToStrLabel("2");
  int g = liq.getLiqId();
  // With a mask or the quick mask being edited and a floating cut over a single-layer bundle, the
  // cut is drawn before the layers from the current one upward; g is set to -1 so no slot in the
  // loop matches and it is not drawn again.
  if ((cl.mask || quickMaskOn()) && cut.active && lbundle.arr.size() == 1) {
    runCompositeSteps();
    cutAddcutdFast();
    g = -1;
  }
  // Layers from the current layer's position to the top; in hybrid mode the GPU supplies the
  // current layer and the CPU skips it.
  for (int p = cl.arrange; p < numOflayers; p++) {
    int s = findId(p);
    if (!(hybrid && s == CL)) addLayer(s);
    // Steps queued so far are run first so liquify draws over exactly the layers below and
    // including g; without showAbove the loop stops and the layers above are not composited.
    if (liq.active && s == g) {
      runCompositeSteps();
      liq.draw();
      if (!liq.showAbove) break;
    }
    // The floating selection is likewise drawn after flushing the layers up to the same slot g.
    if (cut.active && s == g) {
      runCompositeSteps();
      cutAddcutdFast();
    }
  }
  // Final flush of whatever remains before gathering is switched off.
  runCompositeSteps();
  cgathering = 0;
  clearNoCover();
}

void _DOCUMENT::addLayer(int slot) {
  if (slot < 0 || slot >= LAYER_SLOTS || !layers || !renderData) return;
  Crumb crumb("addLayer");
  addLayerSteps(slot);
  // Outside a gathered pass the layer is composited at once.
  if (!cgathering) runCompositeSteps();
}

void _DOCUMENT::addLayerSteps(int slot) {
  _layer& l = layers[slot];
  bool inCache = false;
  for (int i = 0; i < compositeCacheCount; i++)
    if (compositeCache[i].baseSlot == slot) inCache = true;
  bool hiddenFolder = insideHiddenFolder(slot);
  // Hidden layers, folders and layers inside a hidden folder are skipped unless they are the base
  // of a composite-cache entry, which still needs its backdrop captured.
  bool skip = (!l.visible && !inCache) || (l.folder && !inCache) || (hiddenFolder && !inCache);
  if (!skip && l.clipping) {
    int base = clipFind(slot);
    // A clipping layer is dropped when the base it clips to is hidden.
    skip = base >= 0 && !layers[base].visible;
  }
  if (!skip && l.mask) {
    int below = findId(l.arrange - 1);
    // A mask layer is dropped when the layer just below it is hidden or inside a hidden folder.
    skip = below >= 0 && (!layers[below].visible || insideHiddenFolder(below));
  }
  if (skip) {
    // Skipped layers still go through addLayerAfter so any group they close is closed.
    addLayerAfter(slot);
    return;
  }
  _compositejob& j = cjob;
  bool qm = quickMaskOn();
  // Only the normal blend mode (blendMode at or below 0) without the quick mask can use the simple
  // row kernel.
  j.simple = l.blendMode <= 0 && !qm;
  j.painted = slot == CL && (canvas.strokeActive.load() & 1);
  j.readback = 0;
  if (j.painted) {
    j.simple = 0;
    // Read-back is used when the GPU hybrid path is enabled but cannot be used here and a
    // read-back buffer exists.
    j.readback = shad.Enable(0) && shad.hybridEnable() && !shad.hybridCanbe() && shad.readbackBuf;
  }
  j.mode = l.mask ? 0 : l.blendMode;
  blendmode.exchange(j.mode);
  j.h = layerWeight(slot);
  // W = min(1, 255 * h): h = 0.002 gives W = 0.51, and any h of 1/255 or more gives 1.
  j.W = std::min(1.0f, 255 * j.h);
  if (j.W < 0.00001f) j.W = 0;
  // A layer with negligible weight draws nothing and only closes its groups.
  if (j.h == 0 || j.h < 0.00001f) {
    addLayerAfter(slot);
    return;
  }
  const int x1 = std::max(0, canvas.docPutx1), y1 = std::max(0, canvas.docPuty1);
  const int x2 = std::min(canvas.width, canvas.docPutx2), y2 = std::min(canvas.height, canvas.docPuty2);
  j.clipEntry = j.maskEntry = -1;
  // For every cache entry based at this slot, a backdrop step copies renderData as it stands into
  // the entry buffer before this layer draws. A non-mask entry makes this layer a clip base that
  // composites through clipEntry; maskEntry is the first mask group whose top is this slot.
  for (int i = 0; i < compositeCacheCount; i++) {
    _compositeentry& e = compositeCache[i];
    if (e.baseSlot == slot) {
      if (e.buffer && x1 < x2 && y1 < y2) {
        _compositestep& st = csteps.emplace_back();
        st.kind = STEP_BACKDROP, st.entry = i;
        st.job.x1 = x1, st.job.y1 = y1, st.job.x2 = x2, st.job.y2 = y2;
      }
      if (!e.isMaskGroup) {
        j.clipEntry = i;
        j.simple = 0;
      }
    }
    if (j.maskEntry < 0 && e.isMaskGroup && e.topSlot == slot) j.maskEntry = i;
  }
  // A hidden, folder or hidden-folder cache base gets its backdrop captured but draws no pixels.
  if (inCache && (!l.visible || l.folder || hiddenFolder)) {
    addLayerAfter(slot);
    return;
  }
  // A mask whose group did not fit the cache is not applied rather than drawn as a picture.
  if (l.mask && j.maskEntry < 0 && !qm) {
    addLayerAfter(slot);
    return;
  }
  j.slot = slot;
  // C and R are the whole-tile part of the offset and xrem and yrem the rest; integer division
  // truncates, so with T = 64 an xoffset of 100 gives C 1, xrem 36, and -100 gives C -1, xrem -36.
  j.C = int32_t(l.xoffset / T);
  j.R = int32_t(l.yoffset / T);
  // Two extra tiles per side cover partial tiles at both edges once the layer is shifted.
  j.rows = canvas.height / T + 2;
  j.cols = canvas.width / T + 2;
  j.xrem = int32_t(l.xoffset - int64_t(j.C) * T);
  j.yrem = int32_t(l.yoffset - int64_t(j.R) * T);
  j.x1 = x1, j.y1 = y1, j.x2 = x2, j.y2 = y2;
  // Every layer above this one may hide its tiles.
  j.coverTop = numOflayers;
  j.colorMode = colorMode;
  j.qmask = qm;
  j.selOn = selectEnable && mdat;
  j.preserve = l.preserveOpacity;
  j.dilution = dilurfl;
  j.eraser = brush ? brush->eraser : 0;
  j.brushMode = brush ? brush->blendMode : 0;
  if (irf) {
    std::memcpy(j.qcolor, irf->qmaskColor, 3);
    j.qopacity = irf->qmaskOpacity.max;
  }
  j.floatMask = cut.active && lbundle.arr.size() == 1 && slot == CL && cutMaskPreview;
  // No layer step is queued for an empty rectangle, or for the painted layer when there is neither
  // an ldataf stroke nor a read-back.
  if (x1 < x2 && y1 < y2 && !(j.painted && !ldataf && !j.readback)) {
    // The steps walk their tile ranges; the tile list belongs to the underlayer job and would only
    // be copied into every step.
    j.tiles.clear();
    _compositestep& st = csteps.emplace_back();
    st.kind = STEP_LAYER;
    st.job = j;
    // Tiles of the layer's grid that meet the rectangle (columns u, rows v of the job).
    st.u0 = std::max(0, floorDiv(x1 + j.xrem, T)), st.u1 = std::min(j.cols - 1, floorDiv(x2 - 1 + j.xrem, T));
    st.v0 = std::max(0, floorDiv(y1 + j.yrem, T)), st.v1 = std::min(j.rows - 1, floorDiv(y2 - 1 + j.yrem, T));
    st.covered = -1;
    // The painted layer is never culled; its step keeps covered at -1.
    if (!j.painted) markCoveredTiles(st);
  }
  addLayerAfter(slot);
}

// Tiles hidden under an opaque layer higher up, found once here rather than by every band.
void _DOCUMENT::markCoveredTiles(_compositestep& st) {
  const _compositejob& j = st.job;
  const _layer& L = layers[j.slot];
  // Nothing is marked in solo isolation, for an empty tile range or when no layer lies above.
  if (sololayer.isolate || st.u0 > st.u1 || st.v0 > st.v1 || j.coverTop - 1 <= L.arrange) return;
  int slotAt[LAYER_SLOTS];
  // -3 marks positions no slot holds; those are passed over below.
  std::fill(slotAt, slotAt + LAYER_SLOTS, -3);
  for (int s = LAYER_SLOTS - 1; s >= 0; s--) {  // the lowest slot holding a position, as findId
    int a = layers[s].arrange;
    if (a >= 0 && a < LAYER_SLOTS) slotAt[a] = s;
  }
  const _layer* over[LAYER_SLOTS];
  int n = 0;
  for (int p = std::min(j.coverTop - 1, LAYER_SLOTS - 1); p > L.arrange; p--) {
    int s = slotAt[p];
    if (s < 0) continue;
    const _layer& o = layers[s];
    if (!o.noCover && o.opaqueRects && o.numOpaqueRects > 0) over[n++] = &o;
  }
  if (n == 0) return;
  st.covered = int32_t(ccovered.size());
  // One flag byte per tile, row-major over the step's u and v range, starting at index covered;
  // compositeLayerRows reads them with the same layout. A tile counts when its top-left canvas
  // corner lies inside an opaque rectangle of a layer above.
  for (int v = st.v0; v <= st.v1; v++)
    for (int u = st.u0; u <= st.u1; u++) {
      int64_t x = int64_t(j.C + u) * T - L.xoffset, y = int64_t(j.R + v) * T - L.yoffset;
      uint8_t hit = 0;
      for (int k = 0; k < n && !hit; k++)
        for (int i = 0; i < over[k]->numOpaqueRects; i++) {
          const _rectd& q = over[k]->opaqueRects[i];
          if (x >= q.x1 && x < q.x2 && y >= q.y1 && y < q.y2) {
            hit = 1;
            break;
          }
        }
      ccovered.push_back(hit);
    }
}

void _DOCUMENT::runCompositeSteps() {
  if (csteps.empty()) return;
  // The pass spans the union of the steps' rows, and its work is the sum of the step rectangle
  // areas.
  int y1 = canvas.height, y2 = 0;
  int64_t work = 0;
  for (const _compositestep& st : csteps) {
    y1 = std::min(y1, st.job.y1), y2 = std::max(y2, st.job.y2);
    work += int64_t(st.job.x2 - st.job.x1) * (st.job.y2 - st.job.y1);
  }
  if (y1 < y2) {
    cpassY1 = y1, cpassY2 = y2;
    int workers = mthr.liveWorkers();
    // The pool is used only with multi-threading on, more than one live worker, at least POOL_WORK
    // of work and at least 8 rows.
    bool pool = opt.multiThreading && workers > 1 && work >= POOL_WORK && y2 - y1 >= 8;
    // Bands of a few rows keep each band's pixels in cache through all the steps; on the pool,
    // about four bands a worker, taken as workers come free.
    cbandRows = pool ? std::clamp((y2 - y1) / (workers * 4), 4, 16) : 16;
    cnextBand.store(0);
    if (!pool)
      addLayer_coreTHREAD(-1);
    else if (doc && this == &doc[cd])
      mthr.make(JOB_ADDLAYER);
    else
      mthr.makeFunc(addLayerJob, this);
  }
  csteps.clear();
  ccovered.clear();
}

void _DOCUMENT::addLayer_coreTHREAD(int worker) {
  if (!layers || !renderData || csteps.empty()) return;
  const int rows = std::max(1, cbandRows), bands = (cpassY2 - cpassY1 + rows - 1) / rows;
  for (int b = 0;; b++) {
    // The calling thread (worker -1) walks the bands in order; pool workers claim bands through
    // fetch_add, so each band is composited once.
    if (worker >= 0) b = cnextBand.fetch_add(1);
    if (b >= bands) break;
    const int ya = cpassY1 + b * rows, yb = std::min(ya + rows, cpassY2);
    // Steps run in queue order inside each band, so a backdrop copy, the layers drawn over it and
    // the close that follows happen in that order for those rows; every step touches only the
    // band's rows, so bands do not interfere.
    for (const _compositestep& st : csteps) {
      const _compositejob& j = st.job;
      const int ra = std::max(ya, j.y1), rb = std::min(yb, j.y2);
      if (ra >= rb) continue;
      if (st.kind == STEP_LAYER) {
        compositeLayerRows(st, ra, rb);
        continue;
      }
      // A step whose entry index is out of range or has no buffer is passed over.
      uint8_t* e = st.entry >= 0 && st.entry < compositeCacheCount ? compositeCache[st.entry].buffer : nullptr;
      if (!e) continue;
      if (st.kind == STEP_BACKDROP)
        for (int y = ra; y < rb; y++) {
          // Cache buffers are canvas-sized, so the backdrop is copied at the same byte offsets as
          // in renderData.
          size_t o = (size_t(y) * canvas.width + j.x1) * 4;
          std::memcpy(e + o, renderData + o, size_t(j.x2 - j.x1) * 4);
        }
      else
        compositeCloseRows(renderData, e, canvas.width, j.x1, j.x2, ra, rb);
    }
  }
}

void _DOCUMENT::compositeLayerRows(const _compositestep& st, int ya, int yb) {
  const _compositejob& j = st.job;
  const _layer& l = layers[j.slot];
  const int Wd = canvas.width;
  const _compositeentry* me = j.maskEntry >= 0 ? &compositeCache[j.maskEntry] : nullptr;
  uint8_t* clipBuf = j.clipEntry >= 0 ? compositeCache[j.clipEntry].buffer : nullptr;
  const float h = j.h, W = j.W;
  const double maskDef = l.maskDefault ? 0.0 : 1.0;
  const uint8_t* fm = j.floatMask ? cutMaskPreview : nullptr;
  const uint8_t* rb = j.readback ? shad.readbackBuf : nullptr;
  const int nu = st.u1 - st.u0 + 1;
  // Only the tile rows that meet this band are visited.
  const int va = std::max(st.v0, floorDiv(ya + j.yrem, T)), vb = std::min(st.v1, floorDiv(yb - 1 + j.yrem, T));
  // The common painted case (an ordinary brush on a pixel layer) goes through the row kernels.
  const bool fastPaint = j.painted && !rb && ldataf && !j.qmask && !me && !j.eraser && !j.dilution;
  alignas(32) uint8_t col[T * 4];
  alignas(32) float wt[T];
  for (int v = va; v <= vb; v++)
    for (int u = st.u0; u <= st.u1; u++) {
      int c = j.C + u, r = j.R + v;
      if (c < 0 || r < 0 || c >= TILES_PER_SIDE || r >= TILES_PER_SIDE) continue;
      const uint8_t* td = l.tiles.dataAt(r * TILES_PER_SIDE + c);
      // A missing tile draws nothing, except for the painted layer, a mask or the quick mask,
      // which use defaults for the empty area.
      if (!td && !j.painted && !me && !j.qmask) continue;
      if (st.covered >= 0 && ccovered[size_t(st.covered) + size_t(v - st.v0) * nu + (u - st.u0)]) continue;
      // tx0 and ty0 are the tile's top-left corner on the canvas; the drawn span is the tile cut
      // by the job rectangle and the band.
      int tx0 = u * T - j.xrem, ty0 = v * T - j.yrem;
      int xa = std::max(tx0, j.x1), xb = std::min(tx0 + T, j.x2);
      int y0 = std::max({ty0, j.y1, ya}), y1 = std::min({ty0 + T, j.y2, yb});
      if (xa >= xb || y0 >= y1) continue;
      const int n = xb - xa;
      for (int y = y0; y < y1; y++) {
        size_t pi = size_t(y) * Wd + xa;  // canvas pixel index of the row's first pixel
        uint8_t* d = renderData + pi * 4;
        const uint8_t* s = td ? td + (size_t(y - ty0) * T + (xa - tx0)) * 4 : nullptr;
        if (!j.painted) {
          if (j.qmask || me) {
            const uint8_t* e = me ? me->buffer + pi * 4 : nullptr;
            for (int i = 0; i < n; i++, d += 4) {
              // A missing mask pixel uses maskDefault: 0 when it is set, 1 otherwise. A floating
              // mask preview is laid over the value by its alpha.
              double m = s ? lum8(s + 4 * i) : maskDef;
              if (fm) {
                const uint8_t* f = fm + (pi + i) * 4;
                double fa = f[3] / 255.0;
                m = getBufGammacor(f) / 255.0 * fa + m * (1 - fa);
              }
              if (j.qmask) {  // A: quick-mask overlay
                // White (m = 1) adds no tint; with W 1, qopacity 0.5 and m 0 the pixel becomes
                // half qcolor.
                double a = W * (1 - m) * j.qopacity;
                for (int ch = 0; ch < 3; ch++) d[ch] = uint8_t(int(j.qcolor[ch] * a + d[ch] * (1 - a)));
              } else {  // B: mask application
                // e holds renderData as captured by the group's backdrop step, so m = 0 with W = 1
                // restores the pixels from before the group, and W = 0.5 restores half of them.
                double k = 1 - W + m * W;
                for (int ch = 0; ch < 3; ch++) d[ch] = uint8_t(int(e[4 * i + ch] * (1 - k) + d[ch] * k + 0.5));
              }
            }
          } else if (j.simple) {
            compositeSimpleRow(s, d, n, h);
          } else if (clipBuf) {
            // The pointer is at the alpha byte of the clip buffer's pixel.
            compositeClipBaseRow(s, d, clipBuf + pi * 4 + 3, n, h, j.mode, j.colorMode);
          } else {
            blendRow(s, d, n, h, j.mode, j.colorMode);
          }
          continue;
        }
        if (fastPaint) {
          // Missing layer pixels are zeroed so the stroke is laid over transparency.
          if (s)
            std::memcpy(col, s, size_t(n) * 4);
          else
            std::memset(col, 0, size_t(n) * 4);
          strokeOverRow(ldataf + pi * 4, j.selOn ? mdat + pi : nullptr, n, W, j.preserve, j.brushMode,
                        j.colorMode, col, wt);
          if (clipBuf)
            for (int i = 0; i < n; i++) {
              // A clip base stores its inverted weight in the clip buffer's alpha (wt 0.25 gives
              // 191), then draws at full weight.
              clipBuf[(pi + i) * 4 + 3] = uint8_t(int(255 - 255 * wt[i]));
              wt[i] = 1;
            }
          blendRowWeighted(col, d, n, wt, j.mode, j.colorMode);
          continue;
        }
        // Everything the row kernels cannot handle goes pixel by pixel.
        paintedRow(j, pi, s, d, n, me, clipBuf);
      }
    }
}

// The painted layer pixel by pixel: masks, the quick mask, the eraser, dilution and the GPU
// read-back. The stroke in ldataf (or the read-back) is shown over the layer pixel.
void _DOCUMENT::paintedRow(const _compositejob& j, size_t pi, const uint8_t* s, uint8_t* d, int n,
                           const _compositeentry* me, uint8_t* clipBuf) {
  const _layer& l = layers[j.slot];
  const float W = j.W;
  const double maskDef = l.maskDefault ? 0.0 : 1.0;
  const uint8_t* rb = j.readback ? shad.readbackBuf : nullptr;
  for (int i = 0; i < n; i++, d += 4) {
    const size_t p = pi + i;
    const uint8_t* sp = s ? s + 4 * i : nullptr;
    uint16_t* st = ldataf ? ldataf + p * 4 : nullptr;
    const uint8_t* q = rb ? rb + p * 4 : nullptr;
    // A pixel with neither stroke data nor read-back is left as it was.
    if (!st && !q) continue;
    // Stroke alpha comes from the 8-bit read-back or from the 16-bit ldataf.
    double sa = q ? q[3] / 255.0 : st[3] / 65535.0;
    double sel = j.selOn ? mdat[p] / 255.0 : 1.0;
    double strokeLum = q ? lum8(q) : lum16(st);
    if (j.qmask || me) {
      double tv = sp ? lum8(sp) : maskDef;
      // The selection scales the stroke opacity except under dilution.
      double o = sa * ((j.selOn && !j.dilution) ? sel : 1.0);
      // The eraser pushes the mask value toward 1 and painting toward the stroke's grey: tv 0.2, o
      // 0.5 and a white stroke give 0.6.
      tv = j.eraser ? tv * (1 - o) + o : tv * (1 - o) + o * strokeLum;
      if (j.qmask) {  // D1: painting the quick mask
        double a = (1 - tv) * W * j.qopacity;
        for (int ch = 0; ch < 3; ch++) d[ch] = uint8_t(int(j.qcolor[ch] * a + d[ch] * (1 - a)));
      } else {  // D2: painting a mask layer
        const uint8_t* e = me->buffer + p * 4;
        double a = (1 - tv) * W;
        for (int ch = 0; ch < 3; ch++) d[ch] = uint8_t(int(e[ch] * a + d[ch] * (1 - a)));
      }
      continue;
    }
    // D3: painting a plain layer
    if (!sp && j.eraser) continue;
    float alpha = sp ? sp[3] / 255.f : 0.f;
    uint8_t col[4] = {0, 0, 0, 0};
    if (sp) col[0] = sp[0], col[1] = sp[1], col[2] = sp[2], col[3] = sp[3];
    float g;
    int mode = j.mode;
    if (j.eraser) {
      float e = float(sa * sel);
      float x = (1 - e) * alpha;
      // Remnants below 0.001 are dropped to 0.
      if (x < 0.001f) x = 0;
      g = x * W;
    } else if (j.dilution && q) {
      // With preserve opacity the layer alpha is kept; otherwise the read-back alpha scaled by W.
      g = j.preserve ? alpha : q[3] / 255.f * W;
      for (int ch = 0; ch < 3; ch++) col[ch] = j.selOn ? uint8_t(int(q[ch] * sel + col[ch] * (1 - sel))) : q[ch];
    } else if (j.dilution) {
      if (!strokePixelUntouched(st)) {
        g = j.preserve ? alpha : st[3] / 65535.f * W;
        if (j.selOn) {
          if (sel != 0) {
            // A stroke pixel with zero alpha takes the layer colour; multiplying by 257 maps 255
            // to 65535. This writes into ldataf.
            if (st[3] == 0)
              for (int ch = 0; ch < 3; ch++) st[ch] = uint16_t(col[ch] * 257);
            uint8_t base[3];
            for (int ch = 0; ch < 3; ch++) base[ch] = alpha != 0 ? col[ch] : uint8_t(int(st[ch] / 257.0 + 0.5));
            for (int ch = 0; ch < 3; ch++)
              col[ch] = uint8_t(int(st[ch] * (1 / 257.0) * sel + base[ch] * (1 - sel)));
          }
        } else {
          for (int ch = 0; ch < 3; ch++) col[ch] = uint8_t(int(st[ch] / 257.0 + 0.5));
        }
      } else {
        g = alpha * W;
      }
    } else {
      float w = float(sa * sel);
      if (w != 0) {
        // uu is the union of the stroke and layer alphas: w 0.5 and alpha 0.5 give 0.75, so the
        // stroke weighs 0.5 / 0.75 and the layer 0.25 / 0.75.
        float uu = w + alpha - w * alpha;
        uint16_t sw[4];
        if (q)
          for (int ch = 0; ch < 4; ch++) sw[ch] = uint16_t(q[ch] * 257);
        else
          std::memcpy(sw, st, 8);
        blendf(sw, col, w / uu, (1 - w) * alpha / uu, alpha, j.brushMode, j.colorMode);
        // Preserve opacity keeps the result from exceeding the layer's own alpha.
        g = j.preserve ? std::min(alpha, uu) * W : uu * W;
      } else {
        g = alpha * W;
      }
    }
    if (clipBuf) {
      // Same inverted-weight store into the clip buffer as the fast path.
      clipBuf[p * 4 + 3] = uint8_t(int(255 - 255 * g));
      g = 1;
    }
    blend(col, d, g, 1 - g, mode, j.colorMode);
  }
}

void _DOCUMENT::addLayerAfter(int slot) {
  if (!renderData) return;
  int x1 = std::max(0, canvas.docPutx1), x2 = std::min(canvas.width, canvas.docPutx2);
  int y1 = std::max(0, canvas.docPuty1), y2 = std::min(canvas.height, canvas.docPuty2);
  if (x1 < x2 && y1 < y2)
    for (int i = 0; i < compositeCacheCount; i++) {
      const _compositeentry& e = compositeCache[i];
      // Only non-mask groups whose top is this slot are closed; mask groups are applied by their
      // mask layer.
      if (e.isMaskGroup || e.topSlot != slot || !e.buffer) continue;
      _compositestep& st = csteps.emplace_back();
      st.kind = STEP_CLOSE, st.entry = i;
      st.job.x1 = x1, st.job.y1 = y1, st.job.x2 = x2, st.job.y2 = y2;
    }
  if (!cgathering) runCompositeSteps();
}

void _DOCUMENT::addLayerAfter_coreTHREAD(int worker) {
  int i = cjob.entry;
  if (i < 0 || i >= compositeCacheCount || !renderData || !compositeCache[i].buffer) return;
  int x1 = std::max(0, canvas.docPutx1), x2 = std::min(canvas.width, canvas.docPutx2);
  int y1 = std::max(0, canvas.docPuty1), y2 = std::min(canvas.height, canvas.docPuty2);
  if (x1 >= x2 || y1 >= y2) return;
  int from, to;
  // Each worker closes its own slice of the clamped rectangle's rows, taken from cjob.entry's
  // buffer.
  mthr.getSlice(worker, y2 - y1, &from, &to);
  compositeCloseRows(renderData, compositeCache[i].buffer, canvas.width, x1, x2, y1 + from, y1 + to);
}
