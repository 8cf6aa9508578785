// Lightness to alpha (declared in _colortoalpha.h).
#include "filters/_colortoalpha.h"

#include <algorithm>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "document/_layer.h"
#include "history/_ctrlz.h"
#include "platform/_thread.h"
#include "recording/_script.h"
#include "render/_shaders.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

// Makes the current layer transparent by the lightness of its pixels. makeTable turns the user's
// curve into a 256-entry factor table, and make scales each pixel's alpha by the factor for its
// lightness; inside a selection the result is blended by the mask. make limits the work to the
// layer's tile bounds, the canvas and the selection. It stores each touched tile's before-copy in
// one pixel undo record, then refreshes textures, thumbnails and the view.
void _colortoalpha::makeTable(uint8_t table[256]) const {
  for (int i = 0; i < 256; i++) {
    // Lightness i samples the curve at x = (255 - i) / 255: for i = 200, x = 55/255, and a curve
    // value of 0.8 gives a factor of round(51) = 51.
    const double y = curve.returnXY((255 - i) / 255.0).y;
    table[i] = uint8_t(std::clamp(std::lround(255 * (1 - y)), 0L, 255L));
  }
}

void _colortoalpha::make() {
  if (script && script->deny()) return;
  if (!doc || !doc[cd].layers || !validSlot(doc[cd], doc[cd].CL)) return;
  _DOCUMENT& d = doc[cd];
  _layer& l = d.layers[d.CL];
  if (l.folder || l.boundsEmpty() || !l.tiles) return;

  const int w = d.canvas.width, h = d.canvas.height;
  // The tile bounds are worked out in 64 bits and then moved into canvas coordinates by the layer
  // offset.
  int x1 = int(l.minTileX * int64_t(TILE_SIZE) - l.xoffset);
  int y1 = int(l.minTileY * int64_t(TILE_SIZE) - l.yoffset);
  int x2 = int((l.maxTileX + 1) * int64_t(TILE_SIZE) - l.xoffset);
  int y2 = int((l.maxTileY + 1) * int64_t(TILE_SIZE) - l.yoffset);
  x1 = std::max(x1, 0), y1 = std::max(y1, 0), x2 = std::min(x2, w), y2 = std::min(y2, h);
  const bool selection = d.selectEnable && d.mdat;
  if (selection) {
    int sx1, sy1, sx2, sy2, sw, sh;
    d.getSelectedRect(sx1, sy1, sx2, sy2, sw, sh);
    x1 = std::max(x1, sx1), y1 = std::max(y1, sy1), x2 = std::min(x2, sx2), y2 = std::min(y2, sy2);
  }
  if (selection && (x1 >= x2 || y1 >= y2)) return;  // the selection holds none of the layer

  uint8_t T[256];
  makeTable(T);
  const bool lab = d.isColorModeLAB();
  _ctrlz& undo = d.undoHistory;
  // std::max keeps the undo rectangle from being inverted when the layer lies wholly off the
  // canvas.
  undo.makeBuf(x1, y1, std::max(x1, x2), std::max(y1, y2), CTRLZ_PIXELS);
  {
    _savepsdthread::LayerEdit hold(mthr.savepsd, d.docIndex, d.CL);
    // Tiles of the layer that may hold pixels, with the selection only those over the rectangle.
    int tx1 = l.minTileX, ty1 = l.minTileY, tx2 = l.maxTileX, ty2 = l.maxTileY;
    if (selection) {
      // x2 and y2 are exclusive, hence the - 1 before turning back into tile indices.
      tx1 = std::max<int>(tx1, int((x1 + l.xoffset) >> TILE_SHIFT));
      ty1 = std::max<int>(ty1, int((y1 + l.yoffset) >> TILE_SHIFT));
      tx2 = std::min<int>(tx2, int((x2 - 1 + l.xoffset) >> TILE_SHIFT));
      ty2 = std::min<int>(ty2, int((y2 - 1 + l.yoffset) >> TILE_SHIFT));
    }
    for (int ty = std::max(ty1, 0); ty <= std::min(ty2, TILES_PER_SIDE - 1); ty++) {
      if (!l.tiles.rowExists(ty)) continue;
      for (int tx = std::max(tx1, 0); tx <= std::min(tx2, TILES_PER_SIDE - 1); tx++) {
        const int t = ty * TILES_PER_SIDE + tx;
        uint8_t* data = l.tiles.dataAt(t);
        if (!data) continue;
        undo.addBuf(t, true);
        const int64_t ox = int64_t(tx) * TILE_SIZE - l.xoffset, oy = int64_t(ty) * TILE_SIZE - l.yoffset;
        for (int py = 0; py < TILE_SIZE; py++)
          for (int px = 0; px < TILE_SIZE; px++) {
            uint8_t* p = data + (py * TILE_SIZE + px) * 4;
            const int f = T[pixelLightness(p, lab)];
            if (!selection) {
              // Alpha 200 with factor 55 becomes 200 * 55 / 255 = 43.
              p[3] = uint8_t(p[3] * f / 255);
              continue;
            }
            const int64_t x = ox + px, y = oy + py;
            // The mask covers only the canvas, so pixels outside it stay as they are under a
            // selection.
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            const int s = d.mdat[y * w + x];
            if (!s) continue;
            const double P = s / 255.0;
            // Mask 128, alpha 200, factor 55: 0.498 * 200 + 0.502 * 43.1 gives 121.
            p[3] = uint8_t((1 - P) * p[3] + P * (double(f) * p[3] / 255));
          }
        l.tiles.peekMutable(t)->full = 0;
        // Nothing is copied here; the after-state is the layer's own tile.
        undo.addBuf(t, false);
      }
    }
    l.calculateOpt();
  }
  shad.copyLayerToTextures(&l, x1, y1, x2, y2);
  // pending: clear the engine's stroke textures (_mshaders::clearShaderTexture)
  if (wnd) wnd[WND_NAVIGATOR].redraw = wnd[WND_REF].redraw = wnd[WND_LAYERS].redraw = 1;
  l.makePreviewTexture();
  d.refreshRect(x1, y1, x2, y2);
  d.markModified();
}
