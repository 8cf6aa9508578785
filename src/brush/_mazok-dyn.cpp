#include "brush/_mazok.h"

float _mazok::calculateMain(float, float, int, int) { return 1; }  // pending: control value of one dab
float _mazok::calculateAngle(float, float, int) { return 0; }      // pending: dab angle
void _mazok::calculateJitter(float, float, int) {}                 // pending: scatter and dab count
void _mazok::calculateOpacity(float, float, int) {}                // pending: opacity
void _mazok::calculateSize(float, float, int) {}                   // pending: size
void _mazok::calculateFeature(float, float, int) {}                // pending: feature
void _mazok::calculateStabilizer(float, float, int) {}             // pending: stabiliser strength
void _mazok::calculateSpacing(float, float, int) {}                // pending: spacing
void _mazok::calculateHale(float, float, int) {}                   // pending: hale
void _mazok::calculatePack(float, float, int) {}                   // pending: pack slot
void _mazok::calculateColorAmount(float, float, int) {}            // pending: colour amount
void _mazok::calculateColor(float, float, int) {}                  // pending: colour
void _mazok::calculateTexture(float, float, int) {}                // pending: texture effects
void _mazok::calculateSqueeze(float, float, int) {}                // pending: squeeze
void _mazok::calculateVorssize(float, float, int) {}               // pending: bristle size
