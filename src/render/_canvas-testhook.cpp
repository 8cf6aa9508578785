// Start-up hook for the whole-application tests of the canvas. With
//   TESSARO_TEST_CANVAS="<width>x<height>,<zoom>,<rotation>,<dump file>"
// the first frame replaces document 1 with a painted two-layer document of that size, shows it
// centred at that zoom and rotation without brush outline or cursor, and writes the view and the render data to the dump file.
// With TESSARO_TEST_CANVAS_HIDDEN=1 the current layer is hidden first (the dump shows it so).
// Without the variable it costs one untaken branch per frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "platform/_mac.h"
#include "render/_canvas.h"
#include "render/_shaders.h"

// Layer 0 is a smooth colour field whose blue ramp wraps from 255 to 0 where x + 2y reaches 1024,
// a diagonal edge in the lower right of the larger test documents; layer 1 holds translucent
// yellow squares.
void paintCanvasTestLayers(_DOCUMENT& d) {
  const int W = d.canvas.width, H = d.canvas.height;
  if (!d.layers || d.numOflayers < 2) return;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      uint8_t* p = d.layers[0].pixelForWrite(x, y);
      if (!p) continue;
      p[0] = uint8_t(128 + 100 * std::sin(x / 37.0));
      p[1] = uint8_t(128 + 100 * std::cos(y / 29.0));
      p[2] = uint8_t((x + 2 * y) / 4);
      p[3] = 255;
      if ((x / 40 + y / 30) % 3 == 0) {
        uint8_t* q = d.layers[1].pixelForWrite(x, y);
        if (q) q[0] = 250, q[1] = 240, q[2] = 20, q[3] = uint8_t(60 + (x % 100));
      }
    }
  d.remakeUnderlayerInstant();
  d.refresh();
}

static bool writeDump(const std::string& file, const _DOCUMENT& d) {
  const std::string tmp = file + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const _canvas& c = d.canvas;
  const int32_t ints[4] = {c.width, c.height, WindowWidth, WindowHeight};
  const float floats[4] = {std::trunc(c.offsetX), std::trunc(c.offsetY), c.zoom, c.rotation};
  bool ok = std::fwrite(ints, sizeof ints, 1, f) == 1 && std::fwrite(floats, sizeof floats, 1, f) == 1 &&
            std::fwrite(d.renderData, size_t(d.canvasBytes(4)), 1, f) == 1;
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, file, ec);
  if (!ok || ec) std::filesystem::remove(tmp, ec);
  return ok && !ec;
}

void runCanvasTestHook() {
  static bool done = false;
  static int framesToReady = -1;  // frames still to be presented before the document is reported
  if (framesToReady > 0 && --framesToReady == 0)
    std::fprintf(stderr, "Tessaro Studio: canvas test document ready\n");
  if (done) return;
  done = true;
  const char* spec = std::getenv("TESSARO_TEST_CANVAS");
  if (!spec || !doc) return;
  int w = 0, h = 0;
  float zoom = 1, rotation = 0;
  char file[4096] = {};
  if (std::sscanf(spec, "%dx%d,%f,%f,%4095[^\n]", &w, &h, &zoom, &rotation, file) != 5 || w <= 0 || h <= 0 ||
      w > 20000 || h > 20000 || !std::isfinite(zoom) || !(zoom >= _canvas::kMinZoom && zoom <= _canvas::kMaxZoom) ||
      !std::isfinite(rotation)) {
    std::fprintf(stderr, "Tessaro Studio: TESSARO_TEST_CANVAS not understood\n");
    return;
  }
  // The canvas alone shows: no brush outline or precise cursor over it.
  opt.brushOutlineMouse = opt.brushOutlinePen = false;
  opt.pointCursorMouse = opt.pointCursorPen = false;
  _DOCUMENT& d = doc[1];
  if (!d.init(w, h, 2)) return;
  shad.docInit();
  paintCanvasTestLayers(d);
  if (const char* hide = std::getenv("TESSARO_TEST_CANVAS_HIDDEN"); hide && std::string(hide) == "1") {
    d.layers[d.CL].visible = 0;
    d.remakeUnderlayerInstant();
  }
  _canvas& c = d.canvas;
  c.centerCanvas100();
  // Keep the document's centre where centring put it.
  const _vec2d centre{c.offsetX + w / 2.0, c.offsetY + h / 2.0};
  c.zoom = zoom;
  c.rotation = rotation;
  _view v = c.view(false);
  v.offsetX = v.offsetY = 0;
  const _vec2d m = viewDocToWindow(v, {w / 2.0, h / 2.0});
  c.offsetX = float(centre.x - m.x);
  c.offsetY = float(centre.y - m.y);
  c.drawSubImage();
  if (writeDump(file, d))
    framesToReady = 3;  // reported when two frames showing it have been presented
  else
    std::fprintf(stderr, "Tessaro Studio: canvas test dump failed\n");
}
