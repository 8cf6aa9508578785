"""Answers the lasso tests' questions with third-party geometry, one answer line per question line.

  inside x0 y0 x1 y1 ... | px py qx qy ...
      even-odd inside of the closed polygon at each point (shapely): 1, 0, or - on the boundary
  mask W H x0 y0 x1 y1 ...
      the W x H cells whose centre is inside the polygon (skimage.draw.polygon), row by row
"""
import sys
from functools import reduce

import numpy as np
from shapely.geometry import Point, Polygon
from skimage.draw import polygon as fill_polygon


def even_odd(xs, ys):
    # The even-odd region of any closed path, crossings included: the XOR of its fan triangles.
    fan = [Polygon([(xs[0], ys[0]), (xs[i], ys[i]), (xs[i + 1], ys[i + 1])]) for i in range(1, len(xs) - 1)]
    fan = [t for t in fan if t.area > 0]
    return reduce(lambda a, b: a.symmetric_difference(b), fan)


def inside(line):
    corners, points = line.split("|")
    c = list(map(float, corners.split()))
    p = list(map(float, points.split()))
    region = even_odd(c[0::2], c[1::2])
    answer = []
    for x, y in zip(p[0::2], p[1::2]):
        q = Point(x, y)
        answer.append("-" if region.boundary.distance(q) < 1e-7 else "1" if region.contains(q) else "0")
    return "".join(answer)


def mask(line):
    v = line.split()
    w, h = int(v[0]), int(v[1])
    c = np.array(list(map(float, v[2:])))
    # skimage tests whole-number points; the cells are tested at their centres
    rr, cc = fill_polygon(c[1::2] - 0.5, c[0::2] - 0.5, shape=(h, w))
    m = np.zeros((h, w), dtype=np.uint8)
    m[rr, cc] = 1
    return "".join("1" if b else "0" for b in m.ravel())


for raw in open(sys.argv[1]):
    kind, _, rest = raw.strip().partition(" ")
    print(inside(rest) if kind == "inside" else mask(rest))
