// Snapping of a dragged floating window to the other windows and the screen's side edges.
#include <algorithm>
#include <cmath>

#include "platform/_globalMATH.h"
#include "platform/_mac.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

namespace {
constexpr float kReach = 10;  // how close an edge must come, and how far the pointer pulls it free
bool near(float a, float b) { return std::fabs(a - b) < kReach; }
bool near(float ax, float ay, float bx, float by) { return getgipf(ax, ay, bx, by) < kReach; }
}  // namespace

void _INTERFACE::snapWnd() {
  if (!wnd || activeWnd < 0 || activeWnd >= wndCount) return;
  if (activeWnd == WND_FRAW || activeWnd == WND_FRAWC) return;
  _wnd& A = wnd[activeWnd];
  const float S = Scale(activeWnd);
  const float aw = S * A.width, ah = S * A.height;
  for (int i = 0; i < wndCount; i++) {
    const _wnd& W = wnd[i];
    if (i == activeWnd || !W.visible) continue;
    const float s = Scale(i);
    const float Lw = W.x, Tw = W.y, Rw = W.x + s * W.width, Bw = W.y + s * W.height;
    const float Ra = A.x + aw, Ba = A.y + ah;
    auto inWidth = [&](float v) { return A.x < v && v < A.x + aw; };
    auto inHeight = [&](float v) { return A.y < v && v < A.y + ah; };
    // Edges: top and bottom first, then left and right.
    if (near(A.y, Bw) && inWidth(Rw)) A.y = Bw;
    if (near(A.y, Bw) && inWidth(Lw)) A.y = Bw;
    if (near(Ba, Tw) && inWidth(Rw)) A.y = Tw - ah;
    if (near(Ba, Tw) && inWidth(Lw)) A.y = Tw - ah;
    if (near(Ba, Tw) && A.x > Lw && Rw > A.x) A.y = Tw - ah;
    if (near(A.y, Bw) && A.x > Lw && Rw > A.x) A.y = Bw;
    if (near(A.x, Rw) && inHeight(Bw)) A.x = Rw;
    if (near(A.x, Rw) && inHeight(Tw)) A.x = Rw;
    if (near(Ra, Lw) && inHeight(Bw)) A.x = Lw - aw;
    if (near(Ra, Lw) && inHeight(Tw)) A.x = Lw - aw;
    if (near(Ra, Lw) && A.y > Tw && Bw > A.y) A.x = Lw - aw;
    if (near(A.x, Rw) && A.y > Tw && Bw > A.y) A.x = Rw;
    // Corners.
    if (near(A.x, A.y, Rw, Tw)) A.x = Rw, A.y = Tw;
    if (near(A.x, Ba, Rw, Tw)) A.x = Rw, A.y = Tw - ah;
    if (near(A.x, A.y, Rw, Bw)) A.x = Rw, A.y = Bw;
    if (near(A.x, Ba, Rw, Bw)) A.x = Rw, A.y = Bw - ah;
    if (near(Ra, A.y, Lw, Bw)) A.x = Lw - aw, A.y = Bw;
    if (near(Ra, Ba, Lw, Bw)) A.x = Lw - aw, A.y = Bw - ah;
    if (near(A.x, A.y, Lw, Bw)) A.x = Lw, A.y = Bw;
    if (near(Ra, A.y, Rw, Bw)) A.x = Rw - aw, A.y = Bw;
    if (near(Ra, Ba, Rw, Tw)) A.x = Rw - aw, A.y = Tw - ah;
    if (near(Ra, Ba, Lw, Tw)) A.x = Lw - aw, A.y = Tw - ah;
    if (near(Ra, A.y, Lw, Tw)) A.x = Lw - aw, A.y = Tw;
    if (near(A.x, Ba, Lw, Tw)) A.x = Lw, A.y = Tw - ah;
  }
  if (std::fabs(A.x) < kReach) A.x = 0;
  const float E = float(std::max(DisplayWidth, WindowWidth));
  if (std::fabs(A.x + aw - E) < kReach) A.x = E - aw;
  // The pointer pulls the window free once its free position is far enough from the snap.
  if (std::fabs(A.y - A.dragY) > kReach) A.y = A.dragY;
  if (std::fabs(A.x - A.dragX) > kReach) A.x = A.dragX;
}
