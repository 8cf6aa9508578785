// A document with an identity view, an interface, a keyboard and a tablet state, for lifting
// pixels into a free transform and driving its frame the way the pointer does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../selection/shapefixture.h"
#include "platform/_messages.h"
#include "support/testsupport.h"
#include "transform/_cut.h"

class CutTest : public ShapeTestOn<DocTest> {
 protected:
  void SetUp() override {
    ShapeTestOn<DocTest>::SetUp();
    maintool = tool = TOOL_BRUSH;
    makeCanvas(canvasW, canvasH);
  }
  int canvasW = 512, canvasH = 512;
  void TearDown() override {
    cutMemoryLimit = 0;
    ShapeTestOn<DocTest>::TearDown();
  }
  _cut& K() { return D().cut; }
  // A selection made of the given (x, y, value) bytes.
  void select(const std::vector<std::array<int, 3>>& bytes) {
    uint8_t* old = D().mdat;
    D().mdat = new uint8_t[size_t(wh())]();
    for (auto [x, y, v] : bytes) D().mdat[x + int64_t(y) * D().canvas.width] = uint8_t(v);
    if (!D().ctrlzSelectionStandart(old)) D().commitSelection(old);
  }
  // Fills a rectangle of a layer with one colour.
  void paint(int slot, int x1, int y1, int x2, int y2, uint8_t a = 255) {
    for (int y = y1; y < y2; y++)
      for (int x = x1; x < x2; x++) put(L(slot), x, y, uint8_t(x), uint8_t(y), 77, a);
  }
  // Every pixel of a layer over the canvas, 0 where it has no tile.
  std::vector<uint8_t> bytes(int slot = 0) {
    std::vector<uint8_t> out(size_t(wh()) * 4, 0);
    for (int y = 0; y < D().canvas.height; y++)
      for (int x = 0; x < D().canvas.width; x++)
        if (const uint8_t* p = L(slot).pixelAt(x, y)) std::memcpy(&out[(size_t(y) * D().canvas.width + x) * 4], p, 4);
    return out;
  }
  const uint8_t* lifted(int slot, int x, int y) { return L(slot).cutd + (size_t(y) * K().bufWidth + x) * 4; }
  // A press, moves and a release of the left button at window points, as the pointer handlers
  // deliver them; hold is all but the release, letGo the release.
  void drag(std::vector<std::pair<float, float>> path) {
    hold(path);
    letGo();
  }
  void hold(std::vector<std::pair<float, float>> path) {
    pointAt(path[0].first, path[0].second);
    K().selectTool();
    mousestartx = mousex, mousestarty = mousey;
    button(true);
    K().getMessage(MSG_LBUTTON_DOWN);
    K().cutundo.getMessage(MSG_LBUTTON_DOWN);
    for (size_t k = 1; k < path.size(); k++) {
      pointAt(path[k].first, path[k].second);
      K().getMessage(MSG_MOUSE_MOVE);
    }
  }
  void letGo() {
    button(false);
    K().cutundo.getMessage(MSG_LBUTTON_UP);
  }
  void setFrame(std::array<_vec2d, 4> q) {
    for (int k = 0; k < 4; k++) K().corners[k] = K().refCorners[k] = K().rotCorners[k] = K().pressCorners[k] = q[k];
    K().calculateCenter();
    K().pivot = K().center;
    K().calculateMinMax();
  }
};
