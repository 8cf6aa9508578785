// A headless stroke: pointer samples go through the stabiliser and the dab walk of one stroke
// object, and every dab is recorded.
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "brush/_mazok.h"

namespace strokerig {

// One row of a recorded stroke file, in column order time, x, y, pressure, tilt. Tilt is a
// fraction that point scales by 180.
struct Sample {
  double time = 0, x = 0, y = 0;
  float pressure = 0, tilt = 0;
};

// Rows that do not parse to all five numbers are skipped without notice, and a missing file gives
// an empty vector, so callers check the count.
inline std::vector<Sample> readSamples(const std::string& path) {
  std::vector<Sample> out;
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);  // header
  while (std::getline(f, line)) {
    Sample s;
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%f,%f", &s.time, &s.x, &s.y, &s.pressure, &s.tilt) == 5) out.push_back(s);
  }
  return out;
}

// Owns one _mazok and installs its brush as the only entry of the global brush list. brush,
// brushf, currentBrush, cm and aftcor are globals, so two live rigs would share them, and the
// destructor clears them.
class Rig {
 public:
  _mazok* m = nullptr;
  std::vector<_dab> dabs;

  // brush points into brushf, so brushf must not grow while the rig lives or that pointer dangles.
  explicit Rig(const _brush& b) {
    brushf.clear();
    brushf.push_back(b);
    currentBrush = 0;
    brush = &brushf[0];
    cm = 0;
    aftcor = 0;
    m = new _mazok;
    m->env.fromView = false;
    m->env.docWidth = 800;
    m->env.docHeight = 600;
    m->env.pen = true;
    // The sink captures this, which is why copying is deleted below: a copy would keep pushing
    // into the original's vector.
    m->dabSink = [this](const _dab& d) { dabs.push_back(d); };
  }
  ~Rig() {
    delete m;
    brush = nullptr;
    brushf.clear();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  static _point point(double x, double y, float pressure, float tilt = 0) {
    _point p;
    p.posX = x;
    p.posY = y;
    p.pressure = pressure;
    // Tilt arrives as a fraction and is stored in degrees: 0.25 becomes 45.
    p.tilt = tilt * 180;
    return p;
  }

  // Starts a stroke. It computes the stabiliser weight from strength.max and opens a fresh stroke
  // record. It then makes p both the record's first sample and the last pointer position, and
  // publishes the sample through mazp_afterStab.
  void press(const _point& p) {
    _stabilizer& S = brushf[0].stabilizer;
    S.weight = stabilizerWeight(S.strength.max);
    m->active = 1;
    m->clearStabTimers();
    m->mazp_onMouseDown();
    m->mazp_getMn();
    m->strokes.back().samples[0] = p;
    m->strokes.back().top = 0;
    m->lastPointer = p;
    m->strokes.back().mark = 0;
    m->mazp_afterStab();
    m->env.pointerDoc = _vec2d(p.posX, p.posY);
  }

  // One main-loop step with the pointer at p.
  void step(const _point& p, double dt) {
    // The stabiliser only runs while the stroke is active; after pen-up a step just lets the walk
    // draw what is published.
    m->stepTime = dt;
    m->env.rawPressure = p.pressure;
    m->env.pointerDoc = _vec2d(p.posX, p.posY);
    if (m->active.load()) {
      m->mazp_beforeStab();
      m->stabilizerFrom(p, 0);
      m->mazp_afterStab();
    }
    // The walk only sees samples that mazp_afterStab has published through publishedTop.
    m->drawLimit = m->publishedTop.load();
    if (m->cursor < m->drawLimit) m->startDraw();
  }

  // Pen-up, then the walk drains what is published.
  void release() {
    // startDraw is called while at least two samples lie ahead of the cursor. The loop stops when
    // a call moves neither the cursor nor resumeStep, or after 100000 calls, so a walk that makes
    // no progress cannot hang the test.
    m->active = 0;
    for (int k = 0; k < 100000 && m->cursor + 2 <= m->drawLimit; k++) {
      const int64_t before = m->cursor;
      const float resume = m->resumeStep;
      m->startDraw();
      if (m->cursor == before && m->resumeStep == resume) break;
    }
  }

  // Step times come from consecutive sample times, so a recorded file replays with its own timing.
  void replay(const std::vector<Sample>& samples, int idleSteps = 40) {
    if (samples.empty()) return;
    press(point(samples[0].x, samples[0].y, samples[0].pressure, samples[0].tilt));
    for (size_t i = 1; i < samples.size(); i++)
      step(point(samples[i].x, samples[i].y, samples[i].pressure, samples[i].tilt), samples[i].time - samples[i - 1].time);
    const Sample& e = samples.back();
    // Idle steps of 0.0025 s with the pen at the last sample give the smoothing time to catch up
    // before pen-up.
    for (int k = 0; k < idleSteps; k++) step(point(e.x, e.y, e.pressure, e.tilt), 0.0025);
    release();
  }
};

// Four decimals per value; the 160-byte buffer holds one line of five values.
inline std::string dabsCsv(const std::vector<_dab>& dabs) {
  std::ostringstream o;
  o << "x,y,size,opacity,angle\n";
  char buf[160];
  for (const _dab& d : dabs) {
    std::snprintf(buf, sizeof buf, "%.4f,%.4f,%.4f,%.4f,%.4f\n", d.x, d.y, d.size, d.opacity, d.angle);
    o << buf;
  }
  return o.str();
}

}  // namespace strokerig
