// A 512 x 512 document with one brush and both stroke objects, for the dab and merge tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../document/docfixture.h"
#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "platform/maincode.h"

class DabTest : public DocTest {
 protected:
  void SetUp() override {
    makeDoc(512, 512, 1);
    D().clearLdataf();
    brushf.clear();
    brushf.emplace_back().init();
    currentBrush = 0;
    brush = &brushf[0];
    cm = 0;
    aftcor = 0;
    dilurfl = false;
    mazok = new _mazok[2];
    for (int k = 0; k < 2; k++) mazok[k].objectIndex = k, mazok[k].refreshEnv();
    _mazok::antialiasing = 1;
    _mazok::exactPosition = 0;
    setColour(20, 60, 200);
    // the values the per-dab dynamics would give: each parameter at its set value
    B().size = {30, 30, 0, 1000};
    B().opacity = {1, 255, 0, 1};
    B().transparency = {1, 1, 0, 1};
    B().colorAmount = {1, 1, 0, 1};
    B().blur = {1, 1, 0, 1};
    B().hardness = {1, 1, 0, 1};
    B().hardnessCurveOn = false;
    B().textureOn = false;
    B().dirty = false;
    B().wet = false;
    B().eraser = false;
    B().brMode = 1;
    B().vorsOn = false;
    B().doubleBrushOn = false;
  }
  void TearDown() override {
    delete[] mazok;
    mazok = nullptr;
    brushf.clear();
    brush = nullptr;
    DocTest::TearDown();
  }
  _brush& B() { return brushf[0]; }
  _mazok& M() { return mazok[0]; }
  void setColour(float r, float g, float b) {
    maincolor = {r, g, b, 255};
    brushf[0].curColor[0] = r, brushf[0].curColor[1] = g, brushf[0].curColor[2] = b, brushf[0].curColor[3] = 1;
  }
  const uint16_t* S(int x, int y) { return D().ldataf + 4 * (size_t(y) * 512 + x); }
  void dab(double x, double y) {
    M().drawTo(x, y, &L());
    M().calculatePuts(float(x), float(y));
  }
  // A scripted stroke: dabs every `spacing` pixels along the polyline, then the merge.
  void stroke(const std::vector<std::pair<double, double>>& pts, double spacing) {
    double carry = 0;
    dab(pts[0].first, pts[0].second);
    for (size_t i = 1; i < pts.size(); i++) {
      const double dx = pts[i].first - pts[i - 1].first, dy = pts[i].second - pts[i - 1].second;
      const double len = std::hypot(dx, dy);
      double t = spacing - carry;
      for (; t <= len; t += spacing) dab(pts[i - 1].first + dx * t / len, pts[i - 1].second + dy * t / len);
      carry = len - (t - spacing);
    }
    M().mlayerToClayer();
  }
  // The layer as a 512 x 512 RGBA picture.
  std::vector<uint8_t> picture() {
    std::vector<uint8_t> out(512 * 512 * 4, 0);
    for (int y = 0; y < 512; y++)
      for (int x = 0; x < 512; x++)
        if (const uint8_t* p = L().pixelAt(x, y)) std::copy(p, p + 4, out.begin() + (size_t(y) * 512 + x) * 4);
    return out;
  }
};
