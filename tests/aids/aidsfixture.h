// A w x h document shown at zoom 1 without offset (a window point is the same document point),
// with the interface, the keyboard and the tablet record, for the drawing-aid tests.
#pragma once

#include "../document/docfixture.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"

class AidsTest : public DocTest {
 protected:
  void makeAidsDoc(int w, int h) {
    makeDoc(w, h, 1);
    irf = new _INTERFACE();
    keyb = new _keyboard[1];
    wacom = new _wacom();
    view(1);
    tool = maintool = TOOL_BRUSH;
  }
  void TearDown() override {
    delete irf;
    irf = nullptr;
    delete[] keyb;
    keyb = nullptr;
    delete wacom;
    wacom = nullptr;
    tool = TOOL_BRUSH;
    DocTest::TearDown();
  }
  void view(float zoom) {
    D().canvas.zoom = zoom;
    D().canvas.offsetX = D().canvas.offsetY = 0;
    D().canvas.rotation = 0;
  }
  // Moves the pointer onto document point (x, y).
  void pointer(double x, double y) {
    const float z = D().canvas.zoom;
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = float(x * z), mousey = float(y * z);
  }
};
