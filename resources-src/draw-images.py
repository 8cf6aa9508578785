#!/usr/bin/env python3
"""Writes the SVG source of every interface image listed in images.tsv.

Icons are light glyphs of one stroke weight on transparent, tinted by the controls that draw them.
Cursors are light strokes inside a dark outline so they show on any canvas; each puts its acting
point on the hot spot of its table row. Run from anywhere after changing a glyph; commit the SVGs.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
W = 4.5  # the icons' one stroke weight, in 64-pixel units


def f(v):
    return ('%.2f' % v).rstrip('0').rstrip('.')


def pts(*p):
    return ' '.join(f(x) + ',' + f(y) for x, y in p)


# ---- primitives: strokes unless named "filled" ----

def ln(x1, y1, x2, y2):
    return f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}"/>'


def pl(*p):
    return f'<polyline points="{pts(*p)}"/>'


def pg(*p):
    return f'<polygon points="{pts(*p)}"/>'


def fpg(*p):
    return f'<polygon points="{pts(*p)}" fill="currentColor"/>'


def rc(x, y, w, h, r=0):
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(r)}"/>'


def frc(x, y, w, h, r=0):
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(r)}" fill="currentColor"/>'


def ci(cx, cy, r):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"/>'


def fci(cx, cy, r):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="currentColor"/>'


def dot(cx, cy, r=3.2):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="currentColor" stroke="none"/>'


def pa(d):
    return f'<path d="{d}"/>'


def fpa(d):
    return f'<path d="{d}" fill="currentColor"/>'


def dashed(e, dash='6 5'):
    return e.replace('/>', f' stroke-dasharray="{dash}"/>', 1)


def thin(e, w=2.5):
    return e.replace('/>', f' stroke-width="{f(w)}"/>', 1)


def arc(cx, cy, r, a0, a1):
    """Arc from angle a0 to a1 in degrees (clockwise on screen when a1 > a0)."""
    x0, y0 = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
    x1, y1 = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
    large = 1 if abs(a1 - a0) > 180 else 0
    sweep = 1 if a1 > a0 else 0
    return pa(f'M{f(x0)} {f(y0)} A{f(r)} {f(r)} 0 {large} {sweep} {f(x1)} {f(y1)}')


def head(x1, y1, x2, y2, s=9):
    """The two barbs of an arrow head at (x2, y2) pointing away from (x1, y1)."""
    a = math.atan2(y2 - y1, x2 - x1)
    l = (x2 + s * math.cos(a + 2.5), y2 + s * math.sin(a + 2.5))
    r = (x2 + s * math.cos(a - 2.5), y2 + s * math.sin(a - 2.5))
    return pl(l, (x2, y2), r)


def arrow(x1, y1, x2, y2, s=9):
    return [ln(x1, y1, x2, y2), head(x1, y1, x2, y2, s)]


def arrow2(x1, y1, x2, y2, s=9):
    return [ln(x1, y1, x2, y2), head(x1, y1, x2, y2, s), head(x2, y2, x1, y1, s)]


def arc_arrow(cx, cy, r, a0, a1, s=8):
    """Arc with a head at its a1 end."""
    e = (cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1)))
    d = 1 if a1 > a0 else -1
    t = math.radians(a1 - d * 12)
    b = (cx + r * math.cos(t), cy + r * math.sin(t))
    return [arc(cx, cy, r, a0, a1), head(b[0], b[1], e[0], e[1], s)]


# ---- motifs ----

def sheet(cx, cy, w=40, h=18, filled=False):
    p = ((cx - w / 2, cy), (cx, cy - h / 2), (cx + w / 2, cy), (cx, cy + h / 2))
    return fpg(*p) if filled else pg(*p)


def page(x=14, y=8, w=36, h=48, fold=12):
    return [pg((x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)),
            pl((x + w - fold, y), (x + w - fold, y + fold), (x + w, y + fold))]


def plus(cx, cy, r=7):
    return [ln(cx - r, cy, cx + r, cy), ln(cx, cy - r, cx, cy + r)]


def minus(cx, cy, r=7):
    return [ln(cx - r, cy, cx + r, cy)]


def times(cx, cy, r=6):
    return [ln(cx - r, cy - r, cx + r, cy + r), ln(cx - r, cy + r, cx + r, cy - r)]


def sel_rect(x=8, y=8, w=48, h=48):
    return [dashed(rc(x, y, w, h))]


SEG = {'0': 'abcdef', '1': 'bc', '2': 'abged', '3': 'abgcd', '4': 'fgbc', '5': 'afgcd', '6': 'afgedc',
       '7': 'abc', '8': 'abcdefg', '9': 'abcdfg'}


def digit(ch, x, y, w=14, h=26):
    m = y + h / 2
    s = {'a': ((x, y), (x + w, y)), 'b': ((x + w, y), (x + w, m)), 'c': ((x + w, m), (x + w, y + h)),
         'd': ((x, y + h), (x + w, y + h)), 'e': ((x, m), (x, y + h)), 'f': ((x, y), (x, m)),
         'g': ((x, m), (x + w, m))}
    return [ln(*s[k][0], *s[k][1]) for k in SEG[ch]]


def brush(x=10, y=54, ang=-45, length=46):
    """A round brush: the tip at (x, y), the handle up and to the right."""
    a = math.radians(ang)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    f1 = (x + ux * 16, y + uy * 16)
    tip = fpa(f'M{f(x)} {f(y)} Q{f(x + ux * 6 + nx * 9)} {f(y + uy * 6 + ny * 9)} {f(f1[0] + nx * 5)} {f(f1[1] + ny * 5)} '
              f'L{f(f1[0] - nx * 5)} {f(f1[1] - ny * 5)} Q{f(x + ux * 6 - nx * 9)} {f(y + uy * 6 - ny * 9)} {f(x)} {f(y)}Z')
    f2 = (x + ux * 24, y + uy * 24)
    end = (x + ux * length, y + uy * length)
    return [tip, pg((f1[0] + nx * 5, f1[1] + ny * 5), (f2[0] + nx * 5, f2[1] + ny * 5),
                    (f2[0] - nx * 5, f2[1] - ny * 5), (f1[0] - nx * 5, f1[1] - ny * 5)),
            ln(f2[0], f2[1], end[0], end[1])]


def dropper(x=10, y=54, length=48):
    """An eyedropper: the tip at (x, y), the bulb up and to the right."""
    k = length / 48
    return [ln(x, y, x + 20 * k, y - 20 * k), pg((x + 14 * k, y - 26 * k), (x + 26 * k, y - 14 * k),
                                                   (x + 32 * k, y - 20 * k), (x + 20 * k, y - 32 * k)),
            ln(x + 22 * k, y - 34 * k, x + 34 * k, y - 22 * k),
            fci(x + 36 * k, y - 36 * k, 8 * k)]


def bucket(cx=28, cy=34):
    return [pg((cx - 16, cy - 6), (cx, cy - 22), (cx + 16, cy - 6), (cx, cy + 10)),
            ln(cx - 16, cy - 6, cx + 16, cy - 6),
            fpa(f'M{f(cx + 18)} {f(cy - 2)} q6 10 0 14 q-6 -4 0 -14Z')]


def magnifier(cx=26, cy=26, r=15):
    d = r * 0.707
    return [ci(cx, cy, r), ln(cx + d + 2, cy + d + 2, cx + r + 17, cy + r + 17)]


def padlock(x=18, y=30):
    return [rc(x, y, 28, 22, 3), pa(f'M{f(x + 6)} {f(y)} v-8 a8 8 0 0 1 16 0 v8'), dot(x + 14, y + 11)]


def folder(open_=False):
    base = [pa('M6 16 h18 l5 6 h27 v30 h-50 Z')]
    if open_:
        base = [pa('M6 52 V16 h18 l5 6 h21 v8'), pg((6, 52), (14, 30), (60, 30), (52, 52))]
    return base


def picture(x=8, y=12, w=48, h=40):
    return [rc(x, y, w, h, 3), pl((x + 4, y + h - 6), (x + 16, y + h - 20), (x + 26, y + h - 10),
                                  (x + 34, y + h - 18), (x + w - 4, y + h - 6)), dot(x + w - 13, y + 11, 4)]


def align(side):
    e = []
    if side in ('left', 'midx', 'right'):
        x = {'left': 8, 'midx': 32, 'right': 56}[side]
        e.append(ln(x, 6, x, 58))
        for y, w in ((20, 36), (44, 22)):
            x0 = {'left': 14, 'midx': 32 - w / 2, 'right': 50 - w}[side]
            e.append(rc(x0, y - 6, w, 12, 2))
    else:
        y = {'top': 8, 'midy': 32, 'bot': 56}[side]
        e.append(ln(6, y, 58, y))
        for x, h in ((20, 36), (44, 22)):
            y0 = {'top': 14, 'midy': 32 - h / 2, 'bot': 50 - h}[side]
            e.append(rc(x - 6, y0, 12, h, 2))
    return e


def text_lines(kind):
    e = []
    for i, w in enumerate((48, 32, 48, 26)):
        y = 14 + i * 12
        x = {'left': 8, 'mid': 32 - w / 2, 'right': 56 - w}[kind]
        e.append(ln(x, y, x + w, y))
    return e


def grid_warp(bend):
    """A 3 x 3 lattice whose lines bow by the function bend(u, v) -> (dx, dy)."""
    e = []
    for i in range(4):
        t = i / 3
        row = [(8 + 48 * u / 8 + bend(u / 8, t)[0], 8 + 48 * t + bend(u / 8, t)[1]) for u in range(9)]
        col = [(8 + 48 * t + bend(t, v / 8)[0], 8 + 48 * v / 8 + bend(t, v / 8)[1]) for v in range(9)]
        e += [thin(pl(*row), 3.5), thin(pl(*col), 3.5)]
    return e


def film(x=8, y=14, w=48, h=36):
    e = [rc(x, y, w, h, 3), ln(x, y + 9, x + w, y + 9), ln(x, y + h - 9, x + w, y + h - 9)]
    for i in range(4):
        e.append(dot(x + 7 + i * 11.3, y + 4.5, 2))
        e.append(dot(x + 7 + i * 11.3, y + h - 4.5, 2))
    return e


def gear(cx=32, cy=32, r=15, teeth=8):
    e = [ci(cx, cy, r), ci(cx, cy, 6)]
    for i in range(teeth):
        a = math.radians(i * 360 / teeth)
        e.append(thin(ln(cx + r * math.cos(a), cy + r * math.sin(a),
                         cx + (r + 8) * math.cos(a), cy + (r + 8) * math.sin(a)), 7))
    return e


def star(cx, cy, r1, r2, n=5, rot=-90):
    p = []
    for i in range(2 * n):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(rot + i * 180 / n)
        p.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return p


def floppy():
    return [pg((8, 8), (46, 8), (56, 18), (56, 56), (8, 56)), rc(18, 8, 22, 14), rc(16, 36, 32, 20)]


def clock(cx=32, cy=32, r=22):
    return [ci(cx, cy, r), pl((cx, cy - 13), (cx, cy), (cx + 10, cy + 6))]


def eye(cx=32, cy=32):
    return [pa(f'M{cx - 26} {cy} Q{cx} {cy - 24} {cx + 26} {cy} Q{cx} {cy + 24} {cx - 26} {cy}Z'), fci(cx, cy, 6)]


def lasso_loop(cx=34, cy=24):
    return [pa(f'M{cx - 8} {cy + 14} C{cx - 30} {cy + 8} {cx - 22} {cy - 16} {cx + 2} {cy - 16} '
               f'C{cx + 26} {cy - 16} {cx + 28} {cy + 10} {cx + 4} {cy + 14} '
               f'C{cx - 6} {cy + 16} {cx - 14} {cy + 22} {cx - 18} {cy + 32}')]


# ---- the icons ----

def icon(name):
    I = {}
    I['wnd_close'] = times(32, 32, 18)
    I['control_none'] = [ci(32, 32, 20), ln(18, 46, 46, 18)]
    I['control_graph'] = [pl((8, 8), (8, 56), (56, 56)), pa('M14 50 C30 48 34 16 54 12')]
    I['trash'] = [ln(10, 16, 54, 16), pl((24, 16), (26, 8), (38, 8), (40, 16)),
                  pg((15, 16), (19, 56), (45, 56), (49, 16)), ln(27, 26, 27, 46), ln(37, 26, 37, 46)]
    I['smooth'] = [pa('M6 44 C18 8 30 8 32 32 S46 56 58 20')]
    I['bezier'] = [pa('M8 52 C16 10 48 10 56 52'), ln(8, 52, 14, 20), ln(56, 52, 50, 20), dot(14, 20, 4),
                   dot(50, 20, 4), fci(8, 52, 3), fci(56, 52, 3)]
    I['bezier-corner'] = [pa('M6 54 Q16 24 32 18 Q48 24 58 54'), ln(32, 18, 14, 8), ln(32, 18, 50, 8),
                          dot(14, 8, 4), dot(50, 8, 4), frc(28, 14, 8, 8)]
    I['corner'] = [pl((6, 54), (32, 12), (58, 54)), frc(27, 8, 10, 10)]
    I['sheet_up'] = [sheet(32, 44), *arrow(32, 34, 32, 6)]
    I['sheet_down'] = [sheet(32, 44), *arrow(32, 6, 32, 34)]
    I['folder'] = folder()
    I['folder_open'] = folder(True)
    I['wheel'] = gear()
    I['minimize'] = [ln(12, 48, 52, 48)]
    I['maximize'] = [rc(12, 12, 40, 40, 3), ln(12, 20, 52, 20)]
    I['ctrl_pressure'] = [fpa('M6 46 Q32 46 58 36 Q32 58 6 50 Z'), *arrow(32, 6, 32, 34)]
    I['ctrl_tilt'] = [ln(6, 56, 58, 56), ln(20, 52, 46, 10), arc(20, 56, 16, -90, -58)]
    I['ctrl_rotation'] = [*arc_arrow(32, 32, 22, 200, 480), dot(32, 32)]
    I['ctrl_direction'] = [*arrow(12, 52, 52, 12), fci(12, 52, 4)]
    I['ctrl_stroke_speed'] = [*arrow(22, 32, 58, 32), ln(6, 18, 24, 18), ln(10, 46, 28, 46), ln(4, 32, 12, 32)]
    I['ctrl_random'] = [rc(10, 10, 44, 44, 8), dot(21, 21, 4), dot(43, 21, 4), dot(32, 32, 4), dot(21, 43, 4),
                        dot(43, 43, 4)]
    I['ctrl_fade'] = [dot(10, 32, 7), dot(25, 32, 5.5), dot(38, 32, 4), dot(49, 32, 2.8), dot(57, 32, 1.8)]
    I['ctrl_after_correction'] = [pa('M6 40 q5 -12 10 0 t10 0 t10 0'), *arrow(36, 32, 58, 24)]
    I['cheack_on'] = [rc(8, 8, 48, 48, 6), pl((18, 32), (28, 42), (46, 22))]
    I['cheack'] = [rc(8, 8, 48, 48, 6)]
    I['ctrl_strdirection'] = [pa('M6 48 C20 8 36 56 50 20'), head(44, 30, 50, 20)]
    I['reversew'] = [*arrow(8, 22, 56, 22), *arrow(56, 42, 8, 42)]
    I['opacity'] = None  # a pattern, written by checker()
    I['mask'] = [rc(8, 8, 48, 48, 4), fci(32, 32, 14)]
    I['newlayer'] = [sheet(26, 38, 40, 18), *plus(50, 16, 8)]
    I['combo'] = [fpg((14, 24), (50, 24), (32, 44))]
    I['customform'] = [fpg(*star(32, 33, 26, 11))]
    I['circle'] = [fci(32, 32, 22)]
    I['bristle'] = [pl((20, 8), (20, 22)), pl((44, 8), (44, 22)), rc(18, 20, 28, 10, 2),
                    ln(22, 30, 12, 58), ln(28, 30, 26, 58), ln(36, 30, 38, 58), ln(42, 30, 52, 58)]
    I['brush_p1'] = [fci(32, 32, 20)]
    I['arrow_right'] = [fpg((22, 14), (46, 32), (22, 50))]
    I['eraser'] = [pg((8, 40), (34, 14), (56, 36), (30, 62)), ln(21, 27, 43, 49), ln(20, 56, 58, 56)]
    I['ctrl_guides_link'] = [ln(6, 54, 58, 54), pa('M18 42 l-6 -6 a7 7 0 0 1 0 -10 l8 -8 a7 7 0 0 1 10 0 l6 6'),
                             pa('M46 22 l6 6 a7 7 0 0 1 0 10 l-8 8 a7 7 0 0 1 -10 0 l-6 -6'), ln(26, 38, 38, 26)]
    I['merge_layers'] = [sheet(32, 14, 40, 14), sheet(32, 30, 40, 14), *arrow(32, 38, 32, 50, 6),
                         sheet(32, 54, 40, 12, True)]
    I['duplicate_layer'] = [sheet(28, 26, 40, 18), sheet(36, 40, 40, 18, True)]
    I['preserve_opacity'] = [rc(8, 8, 48, 48, 3), frc(8, 8, 24, 24), frc(32, 32, 24, 24)]
    I['tool_movelayer'] = [*arrow(32, 32, 32, 6, 8), *arrow(32, 32, 32, 58, 8), *arrow(32, 32, 6, 32, 8),
                           *arrow(32, 32, 58, 32, 8)]
    I['colorpicker'] = dropper()
    I['brush'] = brush()
    I['fill'] = bucket()
    I['selection'] = sel_rect(8, 12, 48, 40)
    I['wizard'] = [ln(8, 56, 38, 26), fpg(*star(46, 18, 14, 6, 4, -90))]
    I['layers'] = [sheet(32, 16, 44, 20, True), sheet(32, 32, 44, 20), sheet(32, 48, 44, 20)]
    I['navigator'] = [rc(6, 10, 52, 44, 3), frc(22, 22, 20, 16)]
    I['brushes'] = brush(8, 56, -60, 46) + brush(26, 56, -30, 34)
    I['brushoptions'] = brush(8, 54, -45, 30) + [ln(36, 16, 58, 16), ln(36, 32, 58, 32), ln(36, 48, 58, 48),
                                                 dot(44, 16, 4.5), dot(52, 32, 4.5), dot(40, 48, 4.5)]
    I['tools'] = [ln(8, 16, 56, 16), ln(8, 32, 56, 32), ln(8, 48, 56, 48), fci(22, 16, 5), fci(44, 32, 5),
                  fci(30, 48, 5)]
    I['up'] = arrow(32, 56, 32, 8, 14)
    I['wndfill'] = [rc(6, 10, 52, 44, 3), frc(6, 10, 52, 12, 3)]
    I['eye'] = eye()
    I['cheack_simple'] = [pl((12, 34), (26, 48), (52, 18))]
    I['tiles'] = [rc(8, 8, 22, 22, 2), rc(34, 8, 22, 22, 2), rc(8, 34, 22, 22, 2), rc(34, 34, 22, 22, 2)]
    I['lasso'] = lasso_loop(34, 22)
    I['gradient'] = [rc(8, 14, 48, 36, 3), f'<rect x="8" y="14" width="48" height="36" rx="3" '
                                            f'fill="url(#ramp)" stroke="none"/>']
    I['zoom'] = magnifier()
    I['hand'] = [pa('M18 40 V16 a4 4 0 0 1 8 0 V32 M26 30 V10 a4 4 0 0 1 8 0 V32 M34 30 V14 a4 4 0 0 1 8 0 V34 '
                    'M42 32 V22 a4 4 0 0 1 8 0 V40 C50 52 42 58 34 58 C26 58 22 56 10 40 a4 4 0 0 1 8 -6 L18 40')]
    I['picker'] = [ci(32, 32, 16), ln(32, 6, 32, 20), ln(32, 44, 32, 58), ln(6, 32, 20, 32), ln(44, 32, 58, 32)]
    I['keyboard'] = [rc(4, 16, 56, 34, 4)] + [dot(12 + i * 10, 26, 2.5) for i in range(5)] + \
        [dot(12 + i * 10, 34, 2.5) for i in range(5)] + [ln(18, 42, 46, 42)]
    I['brush_p4'] = [frc(12, 12, 40, 40, 2)]
    I['brush_p5'] = [dot(18, 18, 6), dot(42, 14, 4), dot(34, 34, 7), dot(14, 46, 4), dot(48, 46, 5)]
    I['brush_p6'] = [pa('M8 46 C20 14 40 52 56 18')]
    I['undo'] = [pa('M20 22 H38 a14 14 0 0 1 0 28 H18'), pl((28, 12), (18, 22), (28, 32))]
    I['redo'] = [pa('M44 22 H26 a14 14 0 0 0 0 28 H46'), pl((36, 12), (46, 22), (36, 32))]
    I['reverse_colors'] = [frc(6, 6, 28, 28, 3), rc(30, 30, 28, 28, 3), pa('M42 8 a14 14 0 0 1 14 14'),
                           head(54, 14, 56, 22, 6), head(48, 8, 42, 8, 6)]
    I['mixer'] = [pa('M32 8 C12 8 6 24 8 36 C10 50 22 56 30 52 C36 48 30 40 38 40 C48 40 58 38 56 24 '
                     'C54 14 44 8 32 8Z'), dot(22, 22, 4), dot(36, 18, 4), dot(46, 28, 4), dot(20, 38, 4)]
    I['clipping1'] = [sheet(38, 46, 40, 16), pa('M12 6 V28 a6 6 0 0 0 6 6 H30'), head(18, 34, 30, 34, 7)]
    I['clipping2'] = [sheet(38, 46, 40, 16), pa('M12 6 V28 a6 6 0 0 0 6 6 H30'), head(18, 34, 30, 34, 7),
                      ln(36, 6, 58, 28)]
    I['custom1'] = [rc(8, 8, 48, 48, 6)] + digit('1', 25, 19)
    I['custom2'] = [rc(8, 8, 48, 48, 6)] + digit('2', 25, 19)
    I['custom3'] = [rc(8, 8, 48, 48, 6)] + digit('3', 25, 19)
    I['chain'] = [pa('M26 38 l-8 8 a8 8 0 0 1 -11 -11 l8 -8 a8 8 0 0 1 11 0'),
                  pa('M38 26 l8 -8 a8 8 0 0 1 11 11 l-8 8 a8 8 0 0 1 -11 0'), ln(24, 40, 40, 24)]
    I['swatches'] = [frc(6 + (i % 3) * 20, 6 + (i // 3) * 20, 12, 12, 2).replace('/>', ' stroke="none"/>')
                     for i in range(9)]
    I['ref'] = picture() + [frc(38, 40, 22, 20, 3)]
    I['lock'] = padlock()
    I['reset100'] = digit('1', 6, 19, 10) + digit('0', 22, 19, 14) + digit('0', 44, 19, 14)
    I['resetrotation'] = [*arc_arrow(32, 32, 22, -60, 230), ln(32, 20, 32, 32), dot(32, 32)]
    I['mirror'] = [dashed(ln(32, 4, 32, 60), '5 5'), pg((26, 14), (26, 50), (6, 50)), fpg((38, 14), (38, 50), (58, 50))]
    I['lassop'] = [pl((12, 52), (8, 18), (34, 8), (56, 26), (40, 40), (24, 34)), dot(8, 18), dot(34, 8), dot(56, 26),
                   dot(40, 40), dot(24, 34)]
    I['crop'] = [pl((16, 4), (16, 48), (60, 48)), pl((4, 16), (48, 16), (48, 60))]
    I['select_circle'] = [dashed(ci(32, 32, 24))]
    I['colorpicker_tri'] = [ci(32, 32, 26), pg((32, 12), (50, 42), (14, 42))]
    I['colorpicker_lim'] = [ci(32, 32, 26), rc(20, 20, 24, 24)]
    I['reverseh'] = [*arrow(22, 56, 22, 8), *arrow(42, 8, 42, 56)]
    I['sync'] = [*arc_arrow(32, 32, 20, 200, 340), *arc_arrow(32, 32, 20, 20, 160)]
    I['ctrld'] = [ci(32, 36, 20), ln(32, 36, 44, 22), ln(8, 10, 16, 16), ln(56, 10, 48, 16), ln(32, 4, 32, 10)]
    I['tab'] = [pa('M4 54 H60 M10 54 V18 a4 4 0 0 1 4 -4 H30 a4 4 0 0 1 4 4 V30 H54 V54')]
    I['layerup'] = [sheet(28, 44, 40, 16), *arrow(50, 34, 50, 6, 8)]
    I['layerdown'] = [sheet(28, 20, 40, 16), *arrow(50, 30, 50, 58, 8)]
    I['corneralt'] = [pa('M6 54 L32 14 Q44 32 58 54'), ln(32, 14, 50, 8), dot(50, 8, 4), frc(27, 9, 10, 10)]
    I['ruler'] = [pg((4, 42), (42, 4), (60, 22), (22, 60))] + [ln(14 + i * 7, 32 - i * 7, 19 + i * 7, 37 - i * 7)
                                                                for i in range(4)]
    I['pause'] = [frc(14, 10, 12, 44, 2), frc(38, 10, 12, 44, 2)]
    I['play'] = [fpg((16, 8), (52, 32), (16, 56))]
    I['stepback'] = [frc(10, 12, 8, 40), fpg((54, 12), (24, 32), (54, 52))]
    I['stepfwd'] = [frc(46, 12, 8, 40), fpg((10, 12), (40, 32), (10, 52))]
    I['stop'] = [frc(12, 12, 40, 40, 3)]
    I['rewind'] = [fpg((32, 12), (4, 32), (32, 52)), fpg((60, 12), (32, 32), (60, 52))]
    I['save'] = floppy()
    I['script'] = page() + [ln(22, 28, 42, 28), ln(22, 38, 42, 38), ln(22, 48, 34, 48)]
    I['clone'] = [pa('M26 30 C18 24 20 8 32 8 C44 8 46 24 38 30 L40 38 H24 Z'), rc(10, 38, 44, 10, 2),
                  ln(10, 56, 54, 56)]
    I['gradient_r'] = [ci(32, 32, 24), ci(32, 32, 14), fci(32, 32, 5)]
    I['gradient_c'] = [ci(32, 32, 24), fpa('M32 32 L32 8 A24 24 0 0 1 56 32 Z'), ln(32, 32, 15, 49)]
    I['gradient_s'] = [rc(8, 8, 48, 48), rc(19, 19, 26, 26), frc(28, 28, 8, 8)]
    I['finger'] = [pa('M14 58 L30 30 a6 6 0 0 1 10 6 L26 62'), pa('M30 30 L44 8 a5 5 0 0 1 9 5 L40 36')]
    I['spiral'] = [pl(*[(32 + (1.5 + t * 0.9) * math.cos(t), 32 + (1.5 + t * 0.9) * math.sin(t))
                        for t in [i * 0.25 for i in range(100)]])]
    I['burl'] = [fpa('M32 6 C42 22 50 30 50 40 A18 18 0 0 1 14 40 C14 30 22 22 32 6Z')]
    I['burlm'] = [fci(40, 32, 14), ln(4, 22, 22, 22), ln(4, 32, 18, 32), ln(4, 42, 22, 42)]
    I['f_lens'] = [fci(24, 24, 8), ci(24, 24, 16), ci(44, 44, 6), ci(54, 54, 3), ln(4, 4, 14, 14)]
    I['f_rgb'] = [ci(32, 22, 15), ci(22, 40, 15), ci(42, 40, 15)]
    I['gpu'] = [rc(14, 14, 36, 36, 3), frc(24, 24, 16, 16)] + [ln(22 + i * 10, 4, 22 + i * 10, 14) for i in range(3)] + \
        [ln(22 + i * 10, 50, 22 + i * 10, 60) for i in range(3)] + [ln(4, 22 + i * 10, 14, 22 + i * 10) for i in range(3)] + \
        [ln(50, 22 + i * 10, 60, 22 + i * 10) for i in range(3)]
    # The brush list draws these darkened behind a brush's picture: a soft square, and a soft frame
    # for a brush that brings its own picture.
    I['shadow'] = ['<rect x="14" y="14" width="36" height="36" rx="6" fill="#fff" stroke="none" filter="url(#soft)"/>']
    I['shadow_mid'] = ['<rect x="17" y="17" width="30" height="30" rx="5" stroke-width="9" filter="url(#soft)"/>']
    I['clearlayer'] = [sheet(28, 40, 44, 20), *times(50, 14, 7)]
    I['clearselection'] = sel_rect(6, 14, 40, 40) + times(50, 14, 7)
    I['navigator_vert'] = [rc(14, 4, 36, 56, 3), frc(22, 20, 20, 18)]
    I['transfer_down'] = [*arrow(32, 6, 32, 40, 10), ln(8, 54, 56, 54)]
    I['antialias'] = [pl((6, 56), (6, 44), (18, 44), (18, 32), (30, 32), (30, 20)), ln(34, 56, 58, 12)]
    I['disable'] = [ci(32, 32, 22), ln(16, 48, 48, 16)]
    for side in ('left', 'midx', 'right', 'top', 'midy', 'bot'):
        I['align_' + side] = align(side)
    I['magnet'] = [pa('M14 8 V34 a18 18 0 0 0 36 0 V8'), thin(ln(14, 16, 14, 24), 10), thin(ln(50, 16, 50, 24), 10)]
    I['kalei'] = [ci(32, 32, 26), ln(32, 6, 32, 58), ln(6, 32, 58, 32), ln(14, 14, 50, 50), ln(14, 50, 50, 14)]
    I['kalei_six'] = [ci(32, 32, 26)] + [ln(32 - 26 * math.cos(math.radians(a)), 32 - 26 * math.sin(math.radians(a)),
                                            32 + 26 * math.cos(math.radians(a)), 32 + 26 * math.sin(math.radians(a)))
                                         for a in (90, 30, 150)]
    I['duplicator'] = [ci(20, 20, 12), ci(44, 44, 12), dashed(ln(28, 28, 36, 36), '3 4')]
    I['texttool'] = [ln(10, 10, 54, 10), ln(32, 10, 32, 56), ln(24, 56, 40, 56)]
    I['textsize'] = [ln(4, 12, 36, 12), ln(20, 12, 20, 54), ln(38, 32, 60, 32), ln(49, 32, 49, 54)]
    for k in ('left', 'mid', 'right'):
        I['textalign_' + k] = text_lines(k)
    I['deny'] = [ci(32, 32, 24), *times(32, 32, 10)]
    I['import'] = [pl((8, 38), (8, 56), (56, 56), (56, 38)), *arrow(32, 6, 32, 42, 12)]
    I['export'] = [pl((8, 38), (8, 56), (56, 56), (56, 38)), *arrow(32, 42, 32, 6, 12)]
    I['rename'] = [rc(6, 20, 52, 24, 3), ln(40, 10, 40, 54), ln(34, 10, 46, 10), ln(34, 54, 46, 54)]
    I['invert'] = [ci(32, 32, 24), fpa('M32 8 A24 24 0 0 0 32 56 Z')]
    I['invert_selection'] = sel_rect(6, 6, 52, 52) + [frc(20, 20, 24, 24)]
    I['apply_mask'] = [rc(6, 6, 40, 40, 4), fci(26, 26, 10), pl((36, 48), (44, 56), (60, 38))]
    I['selectall'] = sel_rect(10, 10, 44, 44) + [pl((4, 16), (4, 4), (16, 4)), pl((48, 4), (60, 4), (60, 16)),
                                                  pl((4, 48), (4, 60), (16, 60)), pl((48, 60), (60, 60), (60, 48))]
    I['hide_selection'] = sel_rect(8, 8, 48, 48) + [ln(4, 60, 60, 4)]
    I['autohide_selection'] = sel_rect(4, 4, 40, 40) + clock(44, 44, 15)
    I['capture_form'] = sel_rect(4, 4, 40, 40) + [fpg(*star(24, 24, 14, 6))] + arrow(40, 40, 58, 58, 8)
    I['color_range'] = dropper(8, 56, 30) + [dashed(rc(30, 6, 28, 28), '4 4'), fci(44, 20, 5)]
    I['refine_edge'] = [ci(32, 32, 14)] + [ln(32 + 20 * math.cos(math.radians(a)), 32 + 20 * math.sin(math.radians(a)),
                                               32 + 27 * math.cos(math.radians(a)), 32 + 27 * math.sin(math.radians(a)))
                                            for a in range(0, 360, 30)]
    I['newdoc'] = page(10, 6, 36, 48) + plus(50, 50, 9)
    I['saveas'] = [pg((6, 6), (40, 6), (48, 14), (48, 30)), pl((48, 30), (48, 48)), pl((20, 48), (6, 48), (6, 6)),
                   rc(14, 6, 18, 12), ln(30, 60, 58, 32), ln(30, 60, 26, 56)]
    I['placeimage'] = picture(4, 4, 44, 36) + plus(50, 52, 9)
    I['recent'] = clock()
    I['language'] = [ci(32, 32, 24), pa('M32 8 C20 20 20 44 32 56 C44 44 44 20 32 8'), ln(8, 32, 56, 32),
                     pa('M13 20 H51 M13 44 H51')]
    I['tabletsettings'] = [rc(4, 12, 48, 40, 4), rc(12, 20, 32, 24), ln(36, 36, 60, 6), ln(36, 36, 32, 40)]
    I['copy'] = [rc(6, 6, 32, 40, 3), rc(24, 18, 32, 40, 3)]
    I['copymerged'] = [rc(6, 6, 32, 40, 3), frc(24, 18, 32, 40, 3), sheet(40, 38, 20, 10)]
    I['paste'] = [rc(10, 10, 40, 48, 3), frc(22, 4, 16, 10, 2), ln(20, 30, 40, 30), ln(20, 42, 40, 42)]
    I['cut'] = [ci(16, 48, 8), ci(48, 48, 8), ln(22, 42, 46, 6), ln(42, 42, 18, 6)]
    I['seamless'] = [rc(6, 6, 52, 52), ln(32, 6, 32, 58), ln(6, 32, 58, 32), pa('M6 20 Q19 8 32 20 T58 20'),
                     pa('M6 46 Q19 34 32 46 T58 46')]
    I['hue'] = [ci(32, 32, 24)] + [fpa(f'M32 32 L{f(32 + 24 * math.cos(math.radians(a)))} {f(32 + 24 * math.sin(math.radians(a)))} '
                                       f'A24 24 0 0 1 {f(32 + 24 * math.cos(math.radians(a + 60)))} '
                                       f'{f(32 + 24 * math.sin(math.radians(a + 60)))} Z') for a in (0, 120, 240)]
    I['image_resize'] = picture(4, 20, 34, 38) + arrow(34, 30, 58, 6, 10)
    I['canvas_resize'] = [rc(18, 18, 28, 28, 2), *arrow(12, 12, 4, 4, 7), *arrow(52, 12, 60, 4, 7),
                          *arrow(12, 52, 4, 60, 7), *arrow(52, 52, 60, 60, 7)]
    I['blur'] = [pa('M32 6 C42 22 50 30 50 40 A18 18 0 0 1 14 40 C14 30 22 22 32 6Z')]
    I['sharpen'] = [pg((32, 4), (52, 32), (32, 60), (12, 32)), ln(32, 4, 32, 60)]
    I['lumatoalpha'] = ['<circle cx="32" cy="32" r="24" fill="url(#ramp)"/>', frc(10, 28, 8, 8).replace('/>', ' stroke="none"/>'),
                        frc(18, 20, 8, 8).replace('/>', ' stroke="none"/>')]
    I['help'] = [pa('M20 20 a12 12 0 1 1 18 10 c-4 3 -6 5 -6 12'), dot(32, 54, 3.5)]
    I['about'] = [ci(32, 32, 25), ln(32, 28, 32, 46), dot(32, 19, 3.5)]
    I['update'] = [*arc_arrow(32, 32, 24, 120, 400), *arrow(32, 18, 32, 44, 8)]
    I['color_lib'] = [rc(10, 6, 40, 52, 3), ln(18, 6, 18, 58), frc(26, 14, 16, 10, 2), frc(26, 30, 16, 10, 2)]
    I['back'] = arrow(56, 32, 8, 32, 14)
    I['warp'] = grid_warp(lambda u, v: (0, 8 * math.sin(u * math.pi) * (1 - v)))
    I['warp_sphere'] = [ci(32, 32, 26), pa('M32 6 C18 20 18 44 32 58 C46 44 46 20 32 6'), pa('M6 32 C20 18 44 18 58 32 C44 46 20 46 6 32')]
    I['warp_fisheye'] = [ci(32, 32, 26), ci(32, 32, 14), fci(32, 32, 5)]
    I['warp_flag'] = [ln(8, 6, 8, 60), pa('M8 10 C22 2 34 20 56 10 V36 C34 46 22 28 8 36')]
    I['warp_arch'] = [pa('M8 54 V28 Q32 8 56 28 V54 Z')]
    I['warp_arc'] = [pa('M6 44 Q32 12 58 44'), pa('M14 58 Q32 34 50 58')]
    I['warp_bulge'] = [pa('M8 8 Q32 0 56 8 Q64 32 56 56 Q32 64 8 56 Q0 32 8 8Z'), dot(32, 32, 4)]
    I['warp_custom'] = grid_warp(lambda u, v: (5 * math.sin(v * 6), 5 * math.sin(u * 6))) + [fci(40, 24, 5)]
    I['anchorpoint'] = [dot(12 + i * 20, 12 + j * 20, 3 if (i, j) != (1, 1) else 8) for i in range(3) for j in range(3)]
    I['ctrl_startingdirection'] = [fci(14, 50, 6), *arrow(14, 50, 52, 14), arc(14, 50, 24, -45, 0)]
    I['capture_texture'] = [rc(6, 6, 40, 40, 3)] + [thin(ln(6 + i * 10, 46, 16 + i * 10 + 20, 6), 2.5)
                                                  for i in range(-1, 3)] + arrow(40, 40, 58, 58, 8)
    I['statistic'] = [ln(6, 58, 58, 58), frc(10, 38, 10, 20), frc(27, 18, 10, 40), frc(44, 28, 10, 30)]
    I['blackwhite'] = [rc(8, 8, 48, 48, 4), fpg((8, 8), (56, 8), (8, 56))]
    I['pickarea'] = dropper(8, 56, 36) + [dashed(rc(30, 4, 30, 30), '4 4')]
    I['imagerotate'] = picture(12, 24, 40, 32) + arc_arrow(32, 30, 22, 200, 330)
    I['video'] = [rc(4, 18, 40, 30, 4), pg((44, 28), (60, 18), (60, 48), (44, 38))]
    I['animopt'] = film()
    I['select_plus'] = sel_rect(4, 4, 40, 40) + plus(50, 50, 9)
    I['select_minus'] = sel_rect(4, 4, 40, 40) + minus(50, 50, 9)
    I['select_mult'] = sel_rect(4, 4, 40, 40) + times(50, 50, 7)
    I['reselect'] = sel_rect(4, 4, 40, 40) + arc_arrow(44, 44, 12, 180, 450)
    I['brfold'] = folder() + [ln(24, 46, 40, 30), fci(22, 48, 4)]
    I['brfold_l'] = folder() + [ln(16, 32, 46, 32), ln(16, 42, 40, 42)]
    I['brfold_closed'] = [pa('M6 16 h18 l5 6 h27 v30 h-50 Z'), frc(6, 26, 50, 26, 2)]
    I['brfold_empty'] = [dashed(pa('M6 16 h18 l5 6 h27 v30 h-50 Z'), '5 4')]
    I['separator'] = [ln(4, 32, 60, 32)]
    I['cat_separator'] = [ln(4, 32, 24, 32), dot(32, 32, 4), ln(40, 32, 60, 32)]
    I['loading'] = [arc(32, 32, 22, -90, 180), fci(32, 10, 4)]
    I['filter'] = [pg((6, 8), (58, 8), (38, 32), (38, 54), (26, 58), (26, 32))]
    if name not in I:
        sys.exit(f'no glyph drawn for icon {name}')
    return I[name]


RAMP = ('<defs><linearGradient id="ramp" x1="0" x2="1" y1="0" y2="0">'
        '<stop offset="0" stop-color="#fff" stop-opacity="0"/><stop offset="1" stop-color="#fff"/>'
        '</linearGradient><filter id="soft" x="-50%" y="-50%" width="200%" height="200%">'
        '<feGaussianBlur stdDeviation="2.5"/></filter></defs>')


def icon_svg(name):
    if name == 'opacity':
        # The pattern behind semi-transparent previews: tiled, so it is opaque and squares repeat.
        cells = ''.join(f'<rect x="{x * 16}" y="{y * 16}" width="16" height="16" fill="#c8c8c8"/>'
                        for y in range(4) for x in range(4) if (x + y) % 2)
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
                f'<rect width="64" height="64" fill="#fff"/>{cells}</svg>\n')
    body = '\n  '.join(icon(name))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
            f'{RAMP}\n<g color="#fff" fill="none" stroke="#fff" stroke-width="{W}" stroke-linecap="round" '
            f'stroke-linejoin="round">\n  {body}\n</g>\n</svg>\n')


# ---- the cursors: drawn twice, a wide dark outline and then the light strokes ----

def pointer(x, y, k=1.0):
    p = [(0, 0), (0, 21), (5, 16), (9, 24), (12, 23), (8, 15), (15, 15)]
    return [fpg(*[(x + a * k, y + b * k) for a, b in p])]


def badge(kind, cx=24, cy=24):
    return {'plus': plus(cx, cy, 5), 'minus': minus(cx, cy, 5), 'mult': times(cx, cy, 4)}[kind]


def cursor(name, hx, hy):
    # The acting point, kept inside the 32-pixel square.
    ax, ay = min(max(hx, 0.8), 31.2), min(max(hy, 0.8), 31.2)
    suffix = next((s for s in ('plus', 'minus', 'mult') if name.endswith(s)), None)
    base = name
    for s in ('_plus', '_minus', '_mult', 'plus', 'minus', 'mult'):
        if name.endswith(s):
            base = name[:-len(s)]
            break
    e = []
    if base == 'main':
        e = pointer(ax, ay)
    elif base == 'hand':
        x, y = ax, ay
        e = [fpa(f'M{f(x - 2)} {f(y + 14)} V{f(y + 2)} a2 2 0 0 1 4 0 V{f(y + 12)} V{f(y + 8)} a2 2 0 0 1 4 0 '
                 f'V{f(y + 13)} V{f(y + 10)} a2 2 0 0 1 4 0 V{f(y + 14)} V{f(y + 12)} a2 2 0 0 1 4 0 V{f(y + 22)} '
                 f'C{f(x + 14)} {f(y + 27)} {f(x + 10)} {f(y + 29)} {f(x + 5)} {f(y + 29)} '
                 f'C{f(x)} {f(y + 29)} {f(x - 3)} {f(y + 26)} {f(x - 8)} {f(y + 18)} a2 2 0 0 1 4 -3 Z')]
    elif base in ('resize_ltrb', 'resize_lbrt'):
        d = 8 if base == 'resize_ltrb' else -8
        e = arrow2(ax - 8, ay - d, ax + 8, ay + d, 5)
    elif base == 'resize_lr':
        e = arrow2(ax - 11, ay, ax + 11, ay, 5)
    elif base == 'resize_tb':
        e = arrow2(ax, ay - 11, ax, ay + 11, 5)
    elif base in ('beam', 'text'):
        e = [ln(ax, ay - 9, ax, ay + 9), ln(ax - 4, ay - 9, ax + 4, ay - 9), ln(ax - 4, ay + 9, ax + 4, ay + 9)]
        if base == 'text':
            e += [ln(ax + 7, ay - 12, ax + 17, ay - 12), ln(ax + 12, ay - 12, ax + 12, ay - 2)]
    elif base == 'wnd_zoom':
        e = [*arrow(ax, ay, ax - 11, ay - 11, 4), *arrow(ax, ay, ax + 11, ay - 11, 4),
             *arrow(ax, ay, ax - 11, ay + 11, 4), *arrow(ax, ay, ax + 11, ay + 11, 4)]
    elif base in ('color_picker', 'color_picker2'):
        e = dropper(ax, ay, 28)
        if base == 'color_picker2':
            e += [ci(24, 24, 5)]
    elif base == 'fill':
        e = [pg((ax + 2, ay - 12), (ax + 12, ay - 22), (ax + 22, ay - 12), (ax + 12, ay - 2)),
             ln(ax + 2, ay - 12, ax + 22, ay - 12), fpa(f'M{f(ax)} {f(ay - 10)} q3 6 0 10 q-3 -4 0 -10Z')]
    elif base == 'wizard':
        e = [ln(ax + 4, ay + 4, ax + 18, ay + 18), fpg(*star(ax, ay, 7, 2.5, 4, -90))]
    elif base == 'rotation':
        e = [*arc_arrow(ax, ay, 10, 200, 320, 4), *arc_arrow(ax, ay, 10, 20, 140, 4), fci(ax, ay, 1.5)]
    elif base in ('select_rect', 'zoom'):
        if base == 'zoom':
            e = [ci(ax, ay, 7), ln(ax + 5, ay + 5, ax + 13, ay + 13), ln(ax - 3, ay, ax + 3, ay),
                 ln(ax, ay - 3, ax, ay + 3)]
        else:
            e = [ln(ax - 7, ay, ax + 7, ay), ln(ax, ay - 7, ax, ay + 7),
                 dashed(thin(rc(ax + 4, ay + 4, 12, 9), 1.5), '2 2')]
    elif base in ('select_lasso', 'select_lassop', 'select_lassop_end'):
        if base == 'select_lasso':
            e = [pa(f'M{f(ax)} {f(ay)} C{f(ax + 2)} {f(ay - 5)} {f(ax + 4)} {f(ay - 8)} {f(ax + 8)} {f(ay - 9)} '
                    f'C{f(ax - 4)} {f(ay - 10)} {f(ax - 6)} {f(ay - 20)} {f(ax + 8)} {f(ay - 20)} '
                    f'C{f(ax + 20)} {f(ay - 20)} {f(ax + 20)} {f(ay - 9)} {f(ax + 8)} {f(ay - 9)}')]
        else:
            e = [pl((ax, ay), (ax - 3, ay - 14), (ax + 8, ay - 20), (ax + 18, ay - 10)), fci(ax, ay, 1.5)]
            if base == 'select_lassop_end':
                e += [ci(ax, ay, 4)]
    elif base in ('layer_move', 'disable', 'scissors', 'wndfill', 'duplicate', 'select_move', 'scroller'):
        e = pointer(ax, ay, 0.8)
        cx, cy = 22, 23
        e += {'layer_move': [*arrow(cx - 8, cy, cx + 8, cy, 3), *arrow(cx + 8, cy, cx - 8, cy, 3),
                             *arrow(cx, cy - 8, cx, cy + 8, 3), *arrow(cx, cy + 8, cx, cy - 8, 3)],
              'disable': [ci(cx, cy, 6), ln(cx - 4, cy + 4, cx + 4, cy - 4)],
              'scissors': [ci(cx - 4, cy + 5, 2.5), ci(cx + 4, cy + 5, 2.5), ln(cx - 3, cy + 3, cx + 4, cy - 7),
                           ln(cx + 3, cy + 3, cx - 4, cy - 7)],
              'wndfill': [rc(cx - 7, cy - 6, 14, 12, 1), frc(cx - 7, cy - 6, 14, 4)],
              'duplicate': [rc(cx - 7, cy - 7, 9, 11), rc(cx - 2, cy - 2, 9, 11)],
              'select_move': [dashed(rc(cx - 7, cy - 6, 14, 12), '2 2'), *arrow(cx - 4, cy, cx + 4, cy, 3)],
              'scroller': [*arrow2(cx, cy - 8, cx, cy + 8, 3), fci(cx, cy, 1.5)]}[base]
    else:
        sys.exit(f'no glyph drawn for cursor {name}')
    if suffix:
        bx, by = (25, 25) if not base.startswith('select_lasso') else (26, 26)
        if base.startswith('wizard'):
            bx, by = 26, 6
        e += badge(suffix, bx, by)
    body = '\n  '.join(e)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
            '<g color="#000" fill="none" stroke="#000" stroke-width="4" stroke-linecap="round" '
            f'stroke-linejoin="round">\n  {body}\n</g>\n'
            '<g color="#fff" fill="none" stroke="#fff" stroke-width="1.6" stroke-linecap="round" '
            f'stroke-linejoin="round">\n  {body}\n</g>\n</svg>\n')


# ---- the two pictures of the Defaults folder ----

def splash_svg():
    return '''<svg xmlns="http://www.w3.org/2000/svg" width="480" height="300" viewBox="0 0 480 300">
<defs>
  <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#2b3a4a"/><stop offset="1" stop-color="#1b222b"/>
  </linearGradient>
</defs>
<rect width="480" height="300" rx="14" fill="url(#sky)"/>
<g fill="none" stroke-linecap="round" stroke-width="18" opacity="0.9">
  <path d="M60 200 C120 90 190 250 250 140" stroke="#fc5618"/>
  <path d="M120 230 C190 160 250 250 320 170" stroke="#f2b134"/>
  <path d="M180 250 C260 200 300 260 420 190" stroke="#3fa7c9"/>
</g>
<g fill="#fff">
  <rect x="300" y="48" width="18" height="18" rx="3"/>
  <rect x="322" y="48" width="18" height="18" rx="3" opacity="0.6"/>
  <rect x="300" y="70" width="18" height="18" rx="3" opacity="0.6"/>
  <rect x="322" y="70" width="18" height="18" rx="3"/>
</g>
<text x="36" y="72" fill="#fff" font-family="DejaVu Sans" font-weight="bold" font-size="34">Tessaro</text>
<text x="38" y="104" fill="#c8d2dc" font-family="DejaVu Sans" font-size="22">Studio</text>
</svg>
'''


def sample_svg():
    # A small still life laid over the paper preview: opaque shapes on a transparent ground.
    return '''<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
<ellipse cx="200" cy="262" rx="150" ry="18" fill="#000" opacity="0.25"/>
<path d="M110 250 C40 250 40 140 110 128 C140 124 150 136 160 136 C170 136 180 124 210 128
         C280 140 280 250 210 250 Z" fill="#d8402a"/>
<path d="M160 136 C158 110 166 92 180 80" fill="none" stroke="#5a3a1a" stroke-width="8" stroke-linecap="round"/>
<path d="M176 96 C196 70 232 70 246 84 C226 104 196 106 176 96 Z" fill="#4f9a3a"/>
<path d="M270 254 C250 254 236 236 246 212 C252 196 262 180 262 160 C262 146 290 146 290 160
         C290 180 300 196 306 212 C316 236 302 254 282 254 Z" fill="#e8c23a"/>
<circle cx="330" cy="238" r="26" fill="#7a4ab0"/>
<path d="M86 170 C96 150 116 142 130 146" fill="none" stroke="#fff" stroke-width="10" stroke-linecap="round" opacity="0.5"/>
</svg>
'''


def main():
    rows = []
    with open(os.path.join(HERE, 'images.tsv')) as t:
        for line in t:
            if line.strip() and not line.startswith('#'):
                rows.append(line.rstrip('\n').split('\t'))
    for file, w, h, ch, hot, src in rows:
        name = os.path.splitext(os.path.basename(file))[0]
        if file.startswith('Icons/'):
            svg = icon_svg(name)
        elif file.startswith('Cursors/'):
            hx, hy = (int(v) for v in hot.split(','))
            svg = cursor(name, hx, hy)
        elif name == 'loading':
            svg = splash_svg()
        elif name == 'nfpic':
            svg = sample_svg()
        else:
            sys.exit(f'no drawing for {file}')
        out = os.path.join(HERE, src)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        if os.path.exists(out) and open(out).read() == svg:
            continue  # untouched, so the build does not render it again
        with open(out, 'w') as o:
            o.write(svg)


if __name__ == '__main__':
    main()
