// The guard that lends a panel the current document, its views and the GL viewport for one pass.
#include "render/_viewguard.h"

#include "render/_shaders.h"  // GL with the 2.x entry points

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "render/_drawtrace.h"
#include "render/_glwindow.h"
#include "render/_render.h"

extern int cd;

namespace {
// Under the drawing listener nothing is drawn and no GL context need exist.
bool touchesGl() { return !drawCallTrace && haveCurrentGLContext(); }
}  // namespace

// Takes `cd` and the grey-canvas switch at once; the interface shader matrices are copied even
// with no GL context, so the destructor can always put them back.
_viewguard::_viewguard() : cd_(cd), grey_(blackwhiteFl) {
  shaderMatrices_[0] = shirf.projection, shaderMatrices_[1] = shirf.view, shaderMatrices_[2] = shirf.model;
  // Under the drawing listener, or with no current context, no GL state is read and the destructor
  // makes no GL calls either.
  if (!touchesGl()) return;
  glGetIntegerv(GL_VIEWPORT, viewport_);
  glGetIntegerv(GL_SCISSOR_BOX, scissor_);
  scissorOn_ = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  glGetFloatv(GL_PROJECTION_MATRIX, glProjection_);
}

_viewguard::~_viewguard() {
  // Views still kept and `cd` come back first, before the viewport and projection.
  restoreViews();
  blackwhiteFl = grey_;
  shirf.projection = shaderMatrices_[0], shirf.view = shaderMatrices_[1], shirf.model = shaderMatrices_[2];
  // Under the listener only the panel viewport is handed back.
  if (drawCallTrace) {
    setPanelViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    return;
  }
  if (!touchesGl()) return;
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
  if (scissorOn_)
    glEnable(GL_SCISSOR_TEST);
  else
    glDisable(GL_SCISSOR_TEST);
  // The matrix mode is read and restored so loading the kept projection leaves the caller's mode
  // as it was.
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(glProjection_);
  glMatrixMode(GLenum(mode));
}

void _viewguard::keepView(int d) {
  if (!doc || d < 0 || d >= DOC_SLOTS) return;
  const _DOCUMENT& D = doc[d];
  views_.push_back({d, D.canvas.offsetX, D.canvas.offsetY, D.canvas.zoom, D.canvas.rotation, D.viewMirrored});
}

void _viewguard::restoreViews() {
  // Latest first: a document kept twice ends with its earliest kept view.
  for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
    _DOCUMENT& D = doc[it->document];
    D.canvas.offsetX = it->offsetX, D.canvas.offsetY = it->offsetY;
    D.canvas.zoom = it->zoom, D.canvas.rotation = it->rotation;
    D.viewMirrored = it->mirrored;
  }
  // Emptied so the destructor's own call changes nothing twice.
  views_.clear();
  cd = cd_;
}

void targetPanelPicture(float x, float y, float w, float h) {
  // GL changes need a live context outside the listener; the panel viewport is set either way.
  if (touchesGl()) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top edge at 0 and bottom at h, so y grows downward.
    gluOrtho2Dmy(0, w, h, 0);
    glMatrixMode(GL_MODELVIEW);
    shirf.prepareOrtho(0, 0, int(w), int(h));
    glEnable(GL_SCISSOR_TEST);
    glScissor(int(x), int(y), int(w), int(h));
  }
  setPanelViewport(int(x), int(y), int(w), int(h));
}
