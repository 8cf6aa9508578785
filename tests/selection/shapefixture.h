// A document with an identity view (window pixels are canvas pixels), an interface object, a
// keyboard and a tablet state, for driving the rectangle and lasso tools the way the pointer does.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../brush/dabfixture.h"
#include "../document/docfixture.h"
#include "brush/_globtemp.h"
#include "history/_ctrlz.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"

template <class Base>
class ShapeTestOn : public Base {
 protected:
  using Base::D;
  void SetUp() override {
    Base::SetUp();
    irf = new _INTERFACE();
    keyb = new _keyboard[1];
    wacom = new _wacom();
    maintool = tool = TOOL_RECT_NEW;
    gtemp.lassoReplay = 0;
    gtemp.lassoRect[0] = -1;
  }
  void TearDown() override {
    delete irf;
    irf = nullptr;
    delete[] keyb;
    keyb = nullptr;
    delete wacom;
    wacom = nullptr;
    maintool = tool = TOOL_BRUSH;
    Base::TearDown();
  }
  void makeCanvas(int w, int h) {
    this->makeDoc(w, h);
    identityView();
  }
  // Window pixels become canvas pixels.
  void identityView() {
    _canvas& c = D().canvas;
    c.offsetX = c.offsetY = 0, c.zoom = 1, c.rotation = 0;
    pointAt(3.25f, 7.5f);
    const _point p = calPoint(mousex, mousey);
    ASSERT_DOUBLE_EQ(p.posX, 3.25);
    ASSERT_DOUBLE_EQ(p.posY, 7.5);
  }
  _ctrlz& H() { return D().undoHistory; }
  int64_t wh() { return int64_t(D().canvas.width) * D().canvas.height; }
  std::vector<uint8_t> mask() {
    return D().mdat ? std::vector<uint8_t>(D().mdat, D().mdat + wh()) : std::vector<uint8_t>();
  }
  uint8_t maskAt(int x, int y) { return D().mdat ? D().mdat[x + int64_t(y) * D().canvas.width] : 0; }
  void undo() { H().undo(H().num - 1, true); }
  void redo() { H().undo(H().num, false); }

  static void pointAt(float x, float y) {
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = x, mousey = y;
  }
  static void key(int k, bool down) { keyb->pressed[k] = down ? 1 : 0; }
  static void button(bool down) { wacom->buttonDown.store(down ? 1 : 0); }

  // A rectangle-tool drag from (x1, y1) to (x2, y2), one frame at the end, released there.
  void dragRect(float x1, float y1, float x2, float y2) {
    pointAt(x1, y1);
    button(true);
    D().cut.selectRectStart();
    pointAt(x2, y2);
    D().cut.selectRectStep();
    button(false);
    D().cut.selectRectStep();
    D().selectRect();
    D().cut.rectOn = 0;
  }
  // Installs a mask as the selection, recorded like any maker's.
  void setSelection(const std::vector<uint8_t>& m) {
    uint8_t* old = D().mdat;
    D().mdat = new uint8_t[m.size()];
    std::copy(m.begin(), m.end(), D().mdat);
    if (!D().ctrlzSelectionStandart(old)) D().commitSelection(old);
  }
};

using ShapeTest = ShapeTestOn<DocTest>;
