// The rope stabiliser on the canvas: a rope hanging from the pointer to the drawing position and
// the spring that pulls the rope's end.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_draw.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Rounds and pieces per frame are bounded so that a long rope at a deep zoom stays cheap.
constexpr double kMaxSagRounds = 20000;
constexpr double kMaxPieces = 4000;

double len(_vec2d v) { return std::hypot(v.x, v.y); }

// Bezier points at t = i / N, i = 0..N.
void bezierPieces(_vec2d a, _vec2d b, _vec2d c, _vec2d d, int N, std::vector<_vec2d>& out) {
  for (int i = 0; i <= N; i++) out.push_back(Beziers(a, b, c, d, double(i) / N));
}

}  // namespace

_springshape springShape(_vec2d P, _vec2d E, double L, double z, bool withSpring, _vec2d R, double half) {
  _springshape s;
  if (!(z > 0) || !std::isfinite(z) || !(L >= 0) || !std::isfinite(L)) return s;
  const double alpha = std::atan2(E.y - P.y, E.x - P.x);
  const double d = len(E - P);
  const _vec2d Q = P + _vec2d(std::cos(alpha), std::sin(alpha)) * std::min(d, L);
  s.far = Q;
  double beta = std::atan2(Q.y - P.y, Q.x - P.x);
  _vec2d M = P + _vec2d(std::cos(beta), std::sin(beta)) * (L / 2);
  // the rope sags until it would be longer than L, then slides towards its lower end
  const double rounds = std::min(std::ceil(L * 10 * z), kMaxSagRounds);
  for (int r = 0; r < int(rounds); r++) {
    M.y += 0.4 / z;
    if (len(M - P) + len(M - Q) > L) {
      M.y -= 0.4 / z;
      M.x += (Q.x - M.x) / 10;
      M.x += (P.x - M.x) / 10;
    }
  }
  s.middle = M;
  // tangent at the middle point
  const _vec2d Low = Q.y < P.y ? P : Q;
  const double lm = len(Low - M);
  const double c = lm > 0 ? std::fabs(Low.x - M.x) / lm : 1;
  const double h = Q.x > P.x ? 2 * kPi : kPi;
  while (beta < h - kPi) beta += 2 * kPi;
  while (beta >= h + kPi) beta -= 2 * kPi;
  const double phi0 = c * beta + (1 - c) * h;
  double phi = phi0;
  if (Low.y > M.y && lm > 0) {
    const double k = std::min(1.0, std::fabs(Low.y - M.y) / (0.25 * lm));
    phi = k * beta + (1 - k) * phi0;
  }
  const double handle = std::max(5 / z, 0.5 * std::max(std::fabs(M.x - P.x), std::fabs(M.x - Q.x)));
  const _vec2d T = _vec2d(std::cos(phi), std::sin(phi)) * handle;
  const int N = int(std::min(L * z + 1, kMaxPieces));
  bezierPieces(P, P, M - T, M, N, s.rope);
  std::vector<_vec2d> second;
  bezierPieces(M, M + T, Q, Q, N, second);
  s.rope.insert(s.rope.end(), second.begin() + 1, second.end());
  if (!withSpring) return s;
  // the spring: a zigzag of about `half` length from the rope end to the rope's far end
  const double D = len(Q - R);
  const _vec2d to = D < 1 ? P : Q;
  const double gamma = std::atan2(to.y - R.y, to.x - R.x);
  const double n = std::min(half / 3 * z, kMaxPieces);
  s.spring.push_back(R);
  if (n >= 1) {
    const double a = std::sqrt(std::max(0.0, (half / n) * (half / n) - (D / n) * (D / n)));
    const _vec2d along(std::cos(gamma), std::sin(gamma));
    const _vec2d across(std::cos(gamma + kPi / 2), std::sin(gamma + kPi / 2));
    const double shift[4] = {a, 0, -a, 0};
    for (int i = 1; i <= int(n); i++) s.spring.push_back(R + along * (D * i / n) + across * shift[(i - 1) % 4]);
  }
  s.spring.push_back(Q);
  return s;
}

void _brush::drawSpring() {
  if (!doc || !mazok || cd <= 0 || cd >= DOC_SLOTS) return;
  _DOCUMENT& D = doc[cd];
  if (!D.canvas.strokeActive.load() || maintool != TOOL_BRUSH ||
      stabilizer.weight >= stabilizer.weightThreshold || !ropeOn || (script && script->state == 0))
    return;
  const _mazok& m = mazok[0];
  if (m.points.empty()) return;
  const _point& e = m.points[size_t(std::clamp<int64_t>(m.cursor, 0, int64_t(m.points.size()) - 1))];
  const _point p = calPoint(mousex, mousey);
  const _springshape s = springShape({p.posX, p.posY}, {e.posX, e.posY}, ropeLength, D.canvas.zoom, ropeSpring,
                                     {ropeEndX, ropeEndY}, ropeHalf);
  // white over dark canvas, black over light, taken where each piece ends
  float grey = 0;
  auto draw = [&](_vec2d a, _vec2d b) {
    glColor4f(grey, grey, grey, 0.8f);
    lineGlMatrix(float(a.x), float(a.y), float(b.x), float(b.y));
  };
  auto piece = [&](_vec2d a, _vec2d b) {
    grey = overlayDark(D.canvas.pickColorRgbaPoint(float(b.x), float(b.y)), D.colorMode) ? 1.0f : 0.0f;
    draw(a, b);
  };
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LINE_SMOOTH);
  for (size_t i = 1; i < s.rope.size(); i++) piece(s.rope[i - 1], s.rope[i]);
  for (size_t i = 1; i + 1 < s.spring.size(); i++) piece(s.spring[i - 1], s.spring[i]);
  // the closing piece of the spring keeps the last colour
  if (s.spring.size() >= 2) {
    const _vec2d a = s.spring[s.spring.size() - 2], b = s.spring.back();
    draw(a, b);
  }
}
