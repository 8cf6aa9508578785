// The bristle dab writer and the paint pick-up samplers, still to come.
#include "brush/_brush.h"
#include "document/_layer.h"

void _layer::putCircleVors2(float, float, float, float, float, float) {
  // pending: draws the bristles of the current brush along their trails into the stroke buffer
}

_rgbaf _layer::blendSaiCircle(float, float) {
  // pending: the mean colour under a round dab, mixed with the carried paint
  return {brush->curColor[0], brush->curColor[1], brush->curColor[2], brush->curColor[3]};
}

void _layer::blendSaiCircleBlur(float, float) {
  // pending: fills the stroke object's pick-up grid from the pixels under a round dab
}

_rgbaf _layer::blendSai(float, float, int) {
  // pending: the mean colour under a brush-tip dab, mixed with the carried paint
  return {brush->curColor[0], brush->curColor[1], brush->curColor[2], brush->curColor[3]};
}

void _layer::blendSaiBlur(float, float, int) {
  // pending: fills the stroke object's pick-up grid from the pixels under a brush-tip dab
}
