#include "brush/_mazok.h"

void _mazok::stabilizer2(float x, float y, int brushIndex) {
  // pending: smooths the new pointer samples, snaps them to rulers and appends them to the stroke
}

void _mazok::stabilizer(_point P, int brushIndex) {
  // pending: the plain stabiliser step
}

void _mazok::startDraw() {
  // pending: places the dabs of the next segment
}

void _mazok::bezierDraw(int layer) {
  // pending: walks one Bezier segment and draws its dabs
}

void _mazok::Calculates(float subStep, float subSteps, int pointIndex) {
  // pending: all per-dab values of the dab at subStep / subSteps of the segment
}
