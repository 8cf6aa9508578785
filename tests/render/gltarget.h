// An offscreen GL context with a framebuffer-object target drawn in window pixels (y down), and
// the interface globals the primitives read.
#pragma once

#include "render/_shaders.h"  // GL with the 2.x entry points

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/_draw.h"
#include "render/_shaders.h"
#include "support/testsupport.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

namespace tstest {

class GLTarget {
 public:
  GLTarget(int w, int h) : w_(w), h_(h) {
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
    bind();
    clear(0, 0, 0, 0);
  }
  ~GLTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &tex_);
  }
  void bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, w_, h_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w_, h_, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    shirf.prepareOrtho(0, 0, w_, h_);
  }
  void clear(float r, float g, float b, float a) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Pixels with row 0 at the top.
  void read() {
    glFinish();
    std::vector<uint8_t> raw(static_cast<size_t>(w_) * h_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    px_.assign(raw.size(), 0);
    for (int y = 0; y < h_; y++)
      std::copy(raw.begin() + static_cast<long>(y) * w_ * 4,
                raw.begin() + static_cast<long>(y + 1) * w_ * 4,
                px_.begin() + static_cast<long>(h_ - 1 - y) * w_ * 4);
  }
  const uint8_t* at(int x, int y) const { return &px_[(static_cast<size_t>(y) * w_ + x) * 4]; }
  bool lit(int x, int y) const { const uint8_t* p = at(x, y); return p[0] || p[1] || p[2]; }
  const std::vector<uint8_t>& pixels() const { return px_; }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  int w_, h_;
  GLuint fbo_ = 0, tex_ = 0;
  std::vector<uint8_t> px_;
};

// Installs a fresh interface object and 80 window records for one test, with every window using
// `font`; the previous globals come back at the end.
class InterfaceGlobals {
 public:
  explicit InterfaceGlobals(FTFont* font = nullptr)
      : oldIrf_(irf), oldWnd_(wnd), irf_(std::make_unique<_INTERFACE>()), wnd_(new _wnd[80]) {
    for (int i = 0; i < 80; i++) wnd_[i].font = font;
    irf = irf_.get();
    wnd = wnd_.get();
    oldTool_ = tool;
  }
  ~InterfaceGlobals() {
    irf = oldIrf_;
    wnd = oldWnd_;
    tool = oldTool_;
    notRealDrawFl = false;
  }

 private:
  _INTERFACE* oldIrf_;
  _wnd* oldWnd_;
  int oldTool_ = 0;
  std::unique_ptr<_INTERFACE> irf_;
  std::unique_ptr<_wnd[]> wnd_;
};

// One GL context for the whole test binary: the kit and the engine are set up once, as at start-up.
// It is closed at exit, before the leak checker runs, so the driver's threads have ended by then.
inline OffscreenGL& sharedGL() {
  static OffscreenGL* gl = nullptr;
  if (!gl) {
    gl = new OffscreenGL(256, 256);
    if (gl->ok()) {
      shad.preinit();
      shirf.init();
    }
    std::atexit([] {
      delete gl;
      gl = nullptr;
    });
  }
  return *gl;
}

}  // namespace tstest
