// A 512 x 512 document with one brush and both stroke objects, for the dab and merge tests.
#pragma once

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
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
  // The places every `spacing` pixels along a polyline, from its first point.
  static void walk(const std::vector<std::pair<double, double>>& pts, double spacing,
                   const std::function<void(double, double)>& at) {
    double carry = 0;
    at(pts[0].first, pts[0].second);
    for (size_t i = 1; i < pts.size(); i++) {
      const double dx = pts[i].first - pts[i - 1].first, dy = pts[i].second - pts[i - 1].second;
      const double len = std::hypot(dx, dy);
      double t = spacing - carry;
      for (; t <= len; t += spacing) at(pts[i - 1].first + dx * t / len, pts[i - 1].second + dy * t / len);
      carry = len - (t - spacing);
    }
  }
  // A scripted stroke: dabs every `spacing` pixels along the polyline, then the merge.
  void stroke(const std::vector<std::pair<double, double>>& pts, double spacing) {
    walk(pts, spacing, [this](double x, double y) { dab(x, y); });
    M().mlayerToClayer();
  }
  // Whether the reviewed pictures are being written again (TESSARO_UPDATE_GOLDENS=1).
  static bool updatingGoldens() {
    const char* update = std::getenv("TESSARO_UPDATE_GOLDENS");
    return update && std::string(update) == "1";
  }
  // A 512 x 512 picture against the reviewed tests/data/dabs/<name>.png, or written there while
  // the pictures are being updated.
  static void expectGolden(const std::vector<uint8_t>& pic, const std::string& name, const std::string& what) {
    const std::string file = std::string(TESSARO_TEST_DATA) + "/dabs/" + name + ".png";
    if (updatingGoldens()) {
      ASSERT_TRUE(stbi_write_png(file.c_str(), 512, 512, 4, pic.data(), 512 * 4)) << file;
      return;
    }
    int w = 0, h = 0, n = 0;
    stbi_uc* ref = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(ref, nullptr) << file << ": " << stbi_failure_reason();
    std::unique_ptr<stbi_uc, void (*)(void*)> hold(ref, stbi_image_free);
    ASSERT_EQ(w, 512);
    ASSERT_EQ(h, 512);
    size_t diff = 0, first = 0;
    for (size_t k = 0; k < pic.size(); k++)
      if (pic[k] != ref[k] && diff++ == 0) first = k / 4;
    EXPECT_EQ(diff, 0u) << what << ": first difference at " << first % 512 << "," << first / 512;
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
