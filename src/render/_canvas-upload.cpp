// Upload of the dirty rectangle: composite into the render data, copy into the view tiles, and the
// throttle that spaces uploads out while a long stroke backlog is drawn.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/_clone.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_seamless.h"
#include "files/_options.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_canvas.h"
#include "render/_glwindow.h"
#include "render/_shaders.h"
#include "filters/_fraw.h"

// ---- Throttle ----

int32_t _strokeoptimize::intervalFor(double L) {
  if (!(L > 100)) return 0;  // NaN counts as no backlog
  const double t = std::min(L, 1000.0) / 1000.0;
  return int32_t(20 + 480 * t * t * t);
}

bool _strokeoptimize::needToDrawSubImageFor(double L) {
  const int32_t N = intervalFor(L);
  const bool pass = count >= N;
  count = count < N ? count + 1 : 0;
  return pass;
}

bool _strokeoptimize::needToDrawSubImage() {
  if (!doc || !mazok) return true;
  if (!doc[cd].canvas.strokeActive.load()) return true;
  const _mazok& m = mazok[0];
  // Samples cursor .. publishedTop are still to be drawn.
  const int64_t top = std::min<int64_t>(m.publishedTop.load(), int64_t(m.points.size()) - 1);
  const int64_t from = std::max<int64_t>(m.cursor, 0);
  if (top - from + 1 < 3) return true;
  double L = 0;
  for (int64_t i = from + 1; i <= top; i++)
    L += std::hypot(m.points[size_t(i)].posX - m.points[size_t(i - 1)].posX,
                    m.points[size_t(i)].posY - m.points[size_t(i - 1)].posY);
  return needToDrawSubImageFor(L);
}

// ---- Upload ----

void _canvas::drawSubImage() {
  _DOCUMENT* owner = docOf(this);
  // pending: with seamless painting on during a stroke the rectangle is wrapped round the canvas edges
  // pending: with symmetry on during a stroke the mirrored copies of the rectangle are marked dirty
  layerToData();
  if (owner) owner->needRedraw.exchange(0);
}

int _canvas::uploadRect(const uint8_t* image, int x1, int y1, int x2, int y2) {
  x1 = std::clamp(x1, 0, width), x2 = std::clamp(x2, 0, width);
  y1 = std::clamp(y1, 0, height), y2 = std::clamp(y2, 0, height);
  if (!image || !tiles || !staging || x1 >= x2 || y1 >= y2 || !haveCurrentGLContext()) return 0;
  const bool mip = !opt.canvasNoMipmaps;
  int uploaded = 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const int colFirst = std::max(0, (x1 - 1) / tileStep), colLast = std::min(tilesAcross - 1, (x2 - 1) / tileStep);
  const int rowFirst = std::max(0, (y1 - 1) / tileStep), rowLast = std::min(tilesDown - 1, (y2 - 1) / tileStep);
  for (int i = rowFirst; i <= rowLast; i++) {
    for (int j = colFirst; j <= colLast; j++) {
      const int ox = tileStep * j, oy = tileStep * i;
      const int ix1 = std::max(x1, ox), ix2 = std::min(x2, ox + tileSize);
      const int iy1 = std::max(y1, oy), iy2 = std::min(y2, oy + tileSize);
      if (ix1 >= ix2 || iy1 >= iy2) continue;
      const uint32_t tex = tiles[size_t(j) + size_t(i) * size_t(tilesAcross)];
      if (!tex) continue;
      const size_t rowBytes = size_t(ix2 - ix1) * 4;
      for (int y = iy1; y < iy2; y++)
        std::memcpy(staging + size_t(y - iy1) * rowBytes, image + (size_t(y) * size_t(width) + size_t(ix1)) * 4,
                    rowBytes);
      glBindTexture(GL_TEXTURE_2D, tex);
      glTexSubImage2D(GL_TEXTURE_2D, 0, ix1 - ox, iy1 - oy, ix2 - ix1, iy2 - iy1, GL_RGBA, GL_UNSIGNED_BYTE,
                      staging);
      if (mip) glGenerateMipmap(GL_TEXTURE_2D);
      uploaded++;
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return uploaded;
}

void _canvas::layerToData() {
  if (cm == 1) return;  // the partner of a double brush is being computed
  _DOCUMENT* owner = docOf(this);
  try {
    normalizePutxPuty();
    if (dirtyEmpty()) {
      emptyDirty();
      return;
    }
    const int x1 = docPutx1, y1 = docPuty1, x2 = docPutx2, y2 = docPuty2;
    // The clone-stamp and colour-correction previews fill the render data themselves.
    const bool previewFills = myclone.uploading || (fraw && fraw->active);
    if (owner && !previewFills) {
      mthr.savepsd.waitForRenderdataRelease();
      owner->makeRenderData();
    }
    if (owner) uploadRect(owner->renderData, x1, y1, x2, y2);
    // the next frame change repaints what this composite showed of the transform
    if (owner && owner->cut.active) std::copy(owner->cut.frameBox, owner->cut.frameBox + 4, owner->cut.lastBox);
    emptyDirty();
  } catch (...) {
    mtry.myCatch("layerToData");
  }
}
