// A panel that draws a document inside itself (the navigator, the reference panel, the mixing
// pad) borrows `cd`, document views and the GL viewport and projection for one pass. The guard
// keeps them all when the pass begins and puts them back when it goes out of scope, on every path,
// so a pass that fails halfway never leaves another document current or a borrowed view in place.
// `targetPanelPicture` points the GL drawing at the picture's rectangle for such a pass
// (_viewguard.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

class _viewguard {
 public:
  _viewguard();  // keeps `cd`, the grey-canvas switch, the viewport, the scissor box and the projections
  ~_viewguard();
  _viewguard(const _viewguard&) = delete;
  _viewguard& operator=(const _viewguard&) = delete;

  // Keeps document d's view (offsets, zoom, rotation, mirror flag) before the pass changes it;
  // nothing for a slot outside `doc`.
  void keepView(int d);
  // Puts the kept views back now (latest first) and `cd` too, before the pass goes on with the
  // real views; the end of scope then restores only what is left.
  void restoreViews();

 private:
  struct _keptview {
    int document;
    float offsetX, offsetY, zoom, rotation;
    uint8_t mirrored;
  };
  int cd_;
  uint8_t grey_;
  int viewport_[4] = {0, 0, 0, 0};
  int scissor_[4] = {0, 0, 0, 0};
  bool scissorOn_ = false;
  float glProjection_[16] = {};
  glm::mat4 shaderMatrices_[3];
  std::vector<_keptview> views_;
};

// Makes the rectangle of w x h texture pixels whose bottom-left corner is texture pixel (x, y),
// rows counted from the bottom, the target of a panel's picture: an orthographic projection of
// the picture's pixels with y down (GL and the interface shaders), the viewport, and the scissor
// box, since the canvas pass clears what it draws on. A `_viewguard` gives all three back.
void targetPanelPicture(float x, float y, float w, float h);
