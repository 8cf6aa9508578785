#include "brush/_mazok.h"

int _mazok::mazp_getMn() {
  // pending: index of the current sample batch, creating the first batch when there is none
  if (mazp.empty()) {
    mazp.emplace_back();
    mazpNum = 0;
  }
  return 0;
}

void _mazok::mazp_beforeStab() {
  // pending: grows the current batch by 100 samples when fewer than 100 are free
}

void _mazok::mazp_afterStab() {
  // pending: copies the smoothed samples of the first batch into the stroke points and publishes them
}

void _mazok::stabilizer2(float x, float y, int brushIndex) {
  // pending: smooths the new pointer samples, snaps them to rulers and appends them to the batch
}

void _mazok::startDraw() {
  // pending: places the dabs of the new segments
}

double _mazok::strokeRange(int n) {
  // pending: length of the stroke up to point n, skipping split points
  return 0.0;
}

void _mazok::mlayerToClayer() {
  // pending: merges the stroke buffer into the current layer with undo
}

void _mazok::resetToIdle() {
  continueFl.exchange(0);
  splitNum = 1;
  curp = 0;
  numofp = 0;
  numofpPub.exchange(0);
  lastX = 0;
  lastY = 0;
  idle = 1;
}
