"""Answers the wand tests' questions with SciPy, one answer line per question line.

  region W H sx sy tolerance RGBA-hex
      the seed's 4-connected component of matching cells (scipy.ndimage.label), row by row as 0/1;
      a seed with no matching neighbour gives an empty region
  grow W H n mask / shrink W H n mask
      n passes of a 3 x 3 binary_dilation (border cells keep their value) or binary_erosion
      (outside counts as empty) of a 0/1 mask
"""
import sys

import numpy as np
from scipy import ndimage

CROSS = np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]])
SQUARE = np.ones((3, 3), bool)


def matching(px, seed, tol):
    if seed[3] < 20:
        return np.abs(px[..., 3] - seed[3]) < tol
    d = np.abs(px[..., :3] - seed[:3])
    third = (d.sum(axis=-1) * 0.333).astype(int)
    return (px[..., 3] >= 5) & (third < tol) & (d < tol).all(axis=-1)


def region(w, h, sx, sy, tol, hexpix):
    px = np.frombuffer(bytes.fromhex(hexpix), np.uint8).reshape(h, w, 4).astype(int)
    match = matching(px, px[sy, sx], tol)
    labels, _ = ndimage.label(match, structure=CROSS)
    comp = (labels == labels[sy, sx]) if match[sy, sx] else np.zeros((h, w), bool)
    if comp.sum() == 1:
        comp[:] = False
    return comp


def ring(kind, w, h, n, bits):
    m = np.array([c == "1" for c in bits], bool).reshape(h, w)
    for _ in range(n):
        if kind == "grow":
            grown = ndimage.binary_dilation(m, structure=SQUARE)
            grown[0, :], grown[-1, :], grown[:, 0], grown[:, -1] = m[0, :], m[-1, :], m[:, 0], m[:, -1]
            m = grown
        else:
            m = ndimage.binary_erosion(m, structure=SQUARE, border_value=0)
    return m


def main():
    for line in open(sys.argv[1]):
        f = line.split()
        w, h = int(f[1]), int(f[2])
        if f[0] == "region":
            m = region(w, h, int(f[3]), int(f[4]), int(f[5]), f[6])
        else:
            m = ring(f[0], w, h, int(f[3]), f[4])
        print("".join("1" if v else "0" for v in m.ravel()))


main()
