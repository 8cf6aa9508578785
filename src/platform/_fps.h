// Frame clocks: time since the last tick, frames per second and the display refresh rate.
#pragma once

extern double FPSherz;     // seconds since the previous main-loop step
extern float FPS;          // frames drawn per second, refreshed every 500 ms
extern float refreshrate;  // twice the display refresh rate; 120 when the display reports none

void CalculateHerz();
void CalculateFrameRate();
// The same with the clock reading given (milliseconds), and a fresh counting window.
void CalculateFrameRateAt(double nowMs);
void resetFrameRate();
// The next main-loop step measures no time since an earlier one, as the first step after start-up.
void resetFrameClock();
void getDisplayHerz();
// refreshrate for a display that reports hz (0 when it cannot tell).
float refreshRateFromDisplay(int hz);
void disableVsync();
void mySwapBuffers();
