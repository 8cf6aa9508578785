// Stroke objects: sample batches, stroke points and the dab walk.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/_globalMATH.h"

// One queued stroke: its smoothed samples and the pressure stored with it.
class _mazpoints {
 public:
  std::vector<_point> p;
  int32_t num = 0;
  float pressure = 0;
  int32_t newStart = 0;  // where the newest samples start
};

class _mazok {
 public:
  static constexpr int kMaxPoints = 100000;
  double timeStep = 0;
  std::vector<_mazpoints> mazp;      // queue of sample batches, one per stroke still to draw
  int32_t mazpNum = -1;              // newest batch index (batches - 1)
  std::vector<_point> points;        // stroke point array
  int64_t numofp = 0;                // available point count
  std::atomic<int64_t> numofpPub{0}; // published point count
  int64_t curp = 0;                  // drawn point count
  std::atomic<uint8_t> penDown{0};
  uint8_t walking = 0;               // dab walk in progress
  float lastX = 0, lastY = 0;        // last dab position
  int16_t splitNum = 1;              // 1 = no split
  uint8_t idle = 1;
  std::atomic<uint8_t> continueFl{0};
  int32_t rect[3][4] = {{20000, 20000, -20000, -20000},
                        {20000, 20000, -20000, -20000},
                        {20000, 20000, -20000, -20000}};

  _mazok() : points(kMaxPoints) {}
  int mazp_getMn();
  void mazp_beforeStab();
  void mazp_afterStab();
  void stabilizer2(float x, float y, int brushIndex);
  void startDraw();
  double strokeRange(int n);
  void mlayerToClayer();
  // Back to idle: nothing queued for drawing, no split, no layer continuation.
  void resetToIdle();
};

extern _mazok* mazok;  // two objects: 0 the main brush, 1 the partner of a double brush
extern int cm;         // the stroke object being computed
extern bool dilurfl;   // the current brush paints in dilution mode
