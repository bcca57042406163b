#!/usr/bin/python3
"""Pictures of a solved ferrinl problem.

Turns a results directory into PNG and SVG pictures:

  contours           the contours of norvex.con, electrodes, floating electrodes
                     and dielectric interfaces coloured by kind, with whatever of
                     the equipotentials (norvex.eqp, each labelled with how it
                     ended from norvex.eqp_end), the field line (norvex.fld and
                     norvex.fld_end),
                     the field vectors (norvex.vec) and the equifield line
                     (norvex.eqf) exists drawn over them, and the maximum stress
                     of the system (norvex.out) marked
  boundary_stress    resultant, normal and tangential stress along every boundary,
                     from the per-boundary tables named in fnam.in
  field_along_lines  potential and stress along the lines of norvex.lin, against
                     the distance along each line from its start (norvex.lin_cfg)
  field_line_stress  the stress along the field line of norvex.fld
  field_map          the colour map of |E| with equipotential contours from
                     norvex.map (written by ferrin_fieldmap), the geometry on top

With --contours it draws only contour_check, from norvex.con alone (and the
boundary kinds of norvex.out or norvex.in), as written by "ferrinl --check":
every boundary in the colour of its kind with its node numbers at intervals,
the direction of travel and the normal of side 1 (dielectric 1).

What is missing is skipped with a note; a file that cannot be read as its
layout says is reported with its name and line, and the exit status is 1.
Needs Python 3 with matplotlib and numpy (Debian: python3-matplotlib,
python3-numpy).
"""

import argparse
import math
import os
import re
import sys
import warnings

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.collections import LineCollection
    from matplotlib.colors import PowerNorm
    from matplotlib.patches import PathPatch
    from matplotlib.ticker import FuncFormatter
    from matplotlib.path import Path
    import numpy as np
except ImportError as missing:  # pragma: no cover - depends on the machine
    sys.stderr.write(
        "ferrin_plot: needs matplotlib and numpy (%s); on Debian: "
        "apt-get install python3-matplotlib python3-numpy\n" % missing)
    sys.exit(1)

FORMATS = ("png", "svg")

# Where each optional table comes from, for the notes on what was skipped.
MADE_BY = {
    "norvex.lin": "ferrinl 2",
    "norvex.eqp": "ferrinl 3",
    "norvex.vec": "ferrinl 4",
    "norvex.eqf": "ferrinl 5",
    "norvex.fld": "ferrinl 6",
    "norvex.map": "ferrin_fieldmap",
    "norvex.inc": "ferrinl --inception",
}

# Boundary kinds of the problem file, with their names in the echo.
KNOWN_POTENTIAL, DIELECTRIC, FLOATING = 1, 2, 3
KIND_NAMES = {
    "Known_Potential_Conductor_Boundary": KNOWN_POTENTIAL,
    "Dielectric_Dielectric_Boundary": DIELECTRIC,
    "Floating_Potential_Conductor_Boundary": FLOATING,
}
KIND_STYLE = {
    KNOWN_POTENTIAL: ("tab:red", "electrode"),
    FLOATING: ("tab:orange", "floating electrode"),
    DIELECTRIC: ("tab:blue", "dielectric interface"),
    None: ("black", "boundary"),
}
# Points of the written tables carry six decimals: closer points are one.
SAME_POINT = 1e-6
# The ground plane is drawn in the contour picture while the contours lie no
# higher above it than this many times their own height.
PLANE_IN_VIEW = 1.0
# Rows of norvex.vec per arrow (tail, tip, head stroke, tip, head stroke, tip, tail).
ARROW_POINTS = 7
# The words of norvex.eqp_end and norvex.fld_end: one per line, a single
# word for a closed line, an untraced one, one that did not close or one
# that started inside a conductor, else its two ends joined by a slash.
_END = r"(axis|plane|electrode-\d+|left-window|point-limit|step-limit)"
ENDING_WORD = re.compile(r"^(closed|untraced|not-closed|inside-conductor-\d+|%s/%s)$" % (_END, _END))
# Endings that a limit imposed rather than the physics.
CUT_SHORT = ("point-limit", "step-limit", "not-closed", "untraced")


class PlotError(Exception):
    """A file that does not hold what its layout says."""


class Results:
    """Reads the files of one results directory on demand."""

    def __init__(self, directory):
        self.dir = directory

    def path(self, name):
        return os.path.join(self.dir, name)

    def exists(self, name):
        return os.path.isfile(self.path(name))

    def lines(self, name):
        try:
            with open(self.path(name), encoding="latin-1") as f:
                return f.read().splitlines()
        except OSError as e:
            raise PlotError("%s: can not be read (%s)" % (self.path(name), e.strerror))

    def table(self, name, keep_blank=False):
        """Rows of numbers; blank rows as [] when keep_blank, else dropped."""
        rows = []
        for number, line in enumerate(self.lines(name), 1):
            words = line.split()
            if not words:
                if keep_blank:
                    rows.append([])
                continue
            try:
                row = [float(w) for w in words]
            except ValueError:
                bad = next(w for w in words if not _is_number(w))
                raise PlotError("%s, line %d: \"%s\" is not a number" % (self.path(name), number, bad))
            if not all(math.isfinite(v) for v in row):
                raise PlotError("%s, line %d: a value is not finite" % (self.path(name), number))
            rows.append(row)
        return rows


def _is_number(word):
    try:
        float(word)
        return True
    except ValueError:
        return False


def _same(p, q):
    return abs(p[0] - q[0]) <= SAME_POINT and abs(p[1] - q[1]) <= SAME_POINT


def _without_trailing_repeats(points):
    """A column that stays at its end point for the rows of longer columns."""
    end = len(points)
    while end > 1 and _same(points[end - 1], points[end - 2]):
        end -= 1
    return points[:end]


def _pairs(row, name, number):
    if len(row) % 2:
        raise PlotError("%s, line %d: %d values, expected r z pairs" % (name, number, len(row)))
    return [(row[k], row[k + 1]) for k in range(0, len(row), 2)]


# ---- engineering units: one unit per picture, never an e-notation offset ----

# From this stress on (V/m) a picture gives kV/mm, as the summary does (1 kV/mm = 1 MV/m).
KV_PER_MM_FROM = 1e5
SI_PREFIXES = ((1e9, "G"), (1e6, "M"), (1e3, "k"), (1.0, ""), (1e-3, "m"), (1e-6, "\u00b5"), (1e-9, "n"))


class Unit:
    """A unit for the numbers of one picture: shown = value * factor."""

    def __init__(self, name, factor):
        self.name, self.factor = name, factor

    def text(self, value, digits=4):
        return "%s %s" % (_plain(value * self.factor, digits), self.name)


def _plain(value, digits=4):
    """digits significant digits without an exponent."""
    if value == 0.0 or not math.isfinite(value):
        return "%g" % value
    decimals = max(0, digits - 1 - int(math.floor(math.log10(abs(value)))))
    text = "%.*f" % (decimals, value)
    return text.rstrip("0").rstrip(".") if "." in text else text


def prefixed_unit(top, base):
    """The SI prefix of base that puts top between 1 and 1000."""
    top = abs(top)
    for scale, prefix in SI_PREFIXES:
        if top >= scale:
            return Unit(prefix + base, 1.0 / scale)
    return Unit(SI_PREFIXES[-1][1] + base, 1.0 / SI_PREFIXES[-1][0])


def stress_unit(top):
    """kV/mm for the stresses of high-voltage insulation, else V/m with its prefix."""
    return Unit("kV/mm", 1e-6) if abs(top) >= KV_PER_MM_FROM else prefixed_unit(top, "V/m")


def length_unit(extent):
    """m for an arrangement of a metre or more, mm below."""
    return Unit("m", 1.0) if extent >= 1.0 else Unit("mm", 1e3)


def plain_ticks(axis, unit=None):
    """Tick labels in unit (the data in base units), without offset or exponent."""
    factor = unit.factor if unit else 1.0
    axis.set_major_formatter(FuncFormatter(lambda v, _: _plain(round(v * factor, 12), 6)))


# ---- the map of regions (norvex.reg) ----

class Region:
    def __init__(self, number, kind, bounded, eps, rho, point):
        self.number, self.kind, self.bounded = number, kind, bounded
        self.eps, self.rho, self.point = eps, rho, point
        self.sides, self.loops = [], []


def read_regions(results):
    """The regions of norvex.reg, or None without the file."""
    if not results.exists("norvex.reg"):
        return None
    name = results.path("norvex.reg")
    lines = results.lines("norvex.reg")
    records = []
    started = False
    for number, line in enumerate(lines, 1):
        words = line.split()
        if not words:
            continue
        if words[0].startswith("#") and not started:
            continue
        started = True
        records.append((number, words))

    def bad(number, what):
        return PlotError("%s, line %d: %s" % (name, number, what))

    def numbers(number, words, count, what):
        try:
            values = [float(w) for w in words[:count]]
        except ValueError:
            raise bad(number, "expected %s" % what)
        if len(values) < count or not all(math.isfinite(v) for v in values):
            raise bad(number, "expected %s" % what)
        return values

    def whole(number, word, what):
        if not re.match(r"^\d+$", word):
            raise bad(number, "expected %s, found \"%s\"" % (what, word))
        return int(word)

    k = 0
    if not records or records[0][1][0] != "regions" or len(records[0][1]) < 2:
        raise bad(records[0][0] if records else 1, "expected \"regions N\"")
    count = whole(records[0][0], records[0][1][1], "the number of regions")
    k = 1
    regions = []
    for expect in range(1, count + 1):
        if k >= len(records):
            raise PlotError("%s: %d regions announced, %d found" % (name, count, expect - 1))
        number, words = records[k]
        if words[0] != "region" or len(words) < 10:
            raise bad(number, "expected \"region K KIND BOUNDED EPS RHO R Z S L\"")
        if whole(number, words[1], "the region number") != expect:
            raise bad(number, "region %s where region %d was due" % (words[1], expect))
        if words[2] not in ("medium", "metal") or words[3] not in ("bounded", "unbounded"):
            raise bad(number, "the kind is medium or metal and then bounded or unbounded")
        eps, rho, r, z = numbers(number, words[4:8], 4, "EPS RHO R Z as numbers")
        sides = whole(number, words[8], "the number of sides")
        loops = whole(number, words[9], "the number of loops")
        region = Region(expect, words[2], words[3] == "bounded", eps, rho, (r, z))
        k += 1
        for _ in range(sides):
            if k >= len(records) or records[k][1][0] != "side" or len(records[k][1]) < 3:
                raise bad(records[k][0] if k < len(records) else number, "expected \"side B SIDE\"")
            n2, w2 = records[k]
            b, side = whole(n2, w2[1], "a boundary number"), whole(n2, w2[2], "side 1 or 2")
            if b < 1 or side not in (1, 2):
                raise bad(n2, "a side is a boundary from 1 and side 1 or 2")
            region.sides.append((b - 1, side))
            k += 1
        for _ in range(loops):
            if k >= len(records) or records[k][1][0] != "loop" or len(records[k][1]) < 2:
                raise bad(records[k][0] if k < len(records) else number, "expected \"loop P\"")
            n2, w2 = records[k]
            points = whole(n2, w2[1], "the number of points")
            k += 1
            loop = []
            for _ in range(points):
                if k >= len(records):
                    raise PlotError("%s: loop of line %d ends early" % (name, n2))
                n3, w3 = records[k]
                loop.append(tuple(numbers(n3, w3, 2, "a point r z")))
                k += 1
            if len(loop) >= 3:
                region.loops.append(loop)
        regions.append(region)
    if k < len(records):
        raise bad(records[k][0], "unexpected \"%s\" after the last region" % records[k][1][0])
    if sum(1 for g in regions if not g.bounded) != 1:
        raise PlotError("%s: exactly one region must be unbounded" % name)
    return regions


def _inside(point, loop):
    x, y = point
    inside = False
    for (x1, y1), (x2, y2) in zip(loop, loop[1:] + loop[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def _signed_area(loop):
    return 0.5 * sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(loop, loop[1:] + loop[:1]))


def region_path(region, far=None):
    """The even-odd fill of the region's loops as a path that any fill rule
    draws alike: each loop oriented by how deeply the others nest it. The
    unbounded region gets the outer frame far = (rmin, rmax, zmin, zmax)."""
    loops = [list(l) for l in region.loops]
    if not region.bounded and far is not None:
        r0, r1, z0, z1 = far
        loops = [[(r0, z0), (r1, z0), (r1, z1), (r0, z1)]] + loops
    vertices, codes = [], []
    for i, loop in enumerate(loops):
        depth = sum(1 for j, other in enumerate(loops) if j != i and _inside(loop[0], other))
        if (_signed_area(loop) > 0) != (depth % 2 == 0):
            loop = loop[::-1]
        vertices += loop + [loop[0]]
        codes += [Path.MOVETO] + [Path.LINETO] * (len(loop) - 1) + [Path.CLOSEPOLY]
    return Path(vertices, codes) if vertices else None


# Fills of the media by permittivity (light to dark) and of the metal.
MEDIUM_SHADES = ("#fde9c9", "#f6c89a", "#e9a46b", "#d48245", "#b56527", "#8f4a14")
METAL_SHADE = "0.72"
# The hatching of the media over a colour map: white, half seen through.
HATCH_COLOUR = (1.0, 1.0, 1.0, 0.45)
GAS_PERMITTIVITY = 1.0


def shade_regions(ax, regions, far, hatch=False):
    """Every region in the shade of its permittivity (the metal grey, the
    gas left blank) with one legend entry per medium. hatch: outlines and
    hatching only, for a picture whose colours carry the field."""
    media = sorted({g.eps for g in regions if g.kind == "medium" and g.eps != GAS_PERMITTIVITY})
    shown = set()
    for g in regions:
        path = region_path(g, far)
        if path is None:
            continue
        if g.kind == "metal":
            if hatch:
                continue  # the picture fills the metal itself
            colour, label = METAL_SHADE, "metal"
        elif g.eps == GAS_PERMITTIVITY:
            continue
        else:
            colour = MEDIUM_SHADES[min(len(MEDIUM_SHADES) - 1, media.index(g.eps))]
            label = "medium, relative permittivity %g" % g.eps
        key = label
        label = label if key not in shown else None
        shown.add(key)
        if hatch:
            patch = PathPatch(path, facecolor="none", edgecolor=HATCH_COLOUR, hatch="//", linewidth=0.0, zorder=1,
                              label=label)
        else:
            patch = PathPatch(path, facecolor=colour, edgecolor="none", zorder=0, label=label)
        ax.add_patch(patch)
    if any(g.kind == "medium" and g.eps == GAS_PERMITTIVITY for g in regions):
        # A legend entry only: an empty fill draws nothing and leaves the limits alone.
        ax.fill([], [], facecolor="white", edgecolor="0.6", label="gas, relative permittivity 1")


# ---- labels that never overlap ----

# Where a label may move to, in points from its anchor, before it is left out.
LABEL_OFFSETS = ((0, 0), (0, 12), (-6, 12), (-6, 0), (0, -12), (-6, -12))


def thin_labels(fig, texts):
    """Keeps every text clear of the others: texts is a list of (priority,
    Text), the highest priority placed first (the labels of the largest
    features). A text that would overlap one placed before it is moved to
    the other sides of its point, and left out when none is free (so the
    labels of the smallest features go first). Returns the texts kept."""
    fig.canvas.draw()
    renderer = fig.canvas.get_renderer()
    kept, boxes = [], []
    for _, text in sorted(texts, key=lambda t: -t[0]):
        if not text.get_visible():
            continue
        axes_box = text.axes.get_window_extent(renderer) if text.axes else None
        start = text.get_position() if getattr(text, "get_anncoords", None) and \
            text.get_anncoords() == "offset points" else None
        placed = False
        for dx, dy in (LABEL_OFFSETS if start is not None else ((0, 0),)):
            if start is not None:
                text.set_position((start[0] + dx, start[1] + dy))
            box = text.get_window_extent(renderer).expanded(1.05, 1.1)
            if axes_box is not None and not (axes_box.contains(box.x0, box.y0) or axes_box.contains(box.x1, box.y1)):
                continue  # out of the picture here: another side may be in it
            if not any(box.overlaps(b) for b in boxes):
                boxes.append(box)
                kept.append(text)
                placed = True
                break
        if not placed:
            text.set_visible(False)
    return kept


# ---- the window of a picture and the zoom around the highest stress ----

# A feature smaller than this part of the arrangement's extent gets a zoomed picture.
ZOOM_FEATURE_FRACTION = 1.0 / 50.0
# The zoomed picture spans this many times the feature's size around the peak.
ZOOM_SPAN = 12.0


def extent_of(contours):
    pts = [p for points in contours for p in points]
    r, z = [p[0] for p in pts], [p[1] for p in pts]
    return min(r), max(r), min(z), max(z)


# The radius of a feature is taken from the nodes this many steps to either side.
FEATURE_STENCIL = 3


def feature_size(contours, point, axisymmetric=False):
    """The size of the feature at a point of the contours: the radius of the
    circle through the nearest node and the nodes a few steps to either side
    (at an end on the axis, the mirror image stands for the missing side;
    at an open end, the length of its elements), or the gap to the nearest
    other boundary, whichever is smaller."""
    best, where = None, None
    for b, points in enumerate(contours):
        for k, p in enumerate(points):
            d = math.hypot(p[0] - point[0], p[1] - point[1])
            if best is None or d < best:
                best, where = d, (b, k)
    if where is None:
        return None
    b, k = where
    points = contours[b]
    closed = _same(points[0], points[-1]) and len(points) > 3
    n = len(points) - 1 if closed else len(points)
    m = max(1, min(FEATURE_STENCIL, (n - 1) // 2))
    p = points[k]

    def node(j):
        if closed:
            return points[j % n]
        if 0 <= j < n:
            return points[j]
        if axisymmetric and abs(p[0]) <= SAME_POINT:  # ends on the axis: the other half mirrored
            q = points[-j if j < 0 else 2 * (n - 1) - j] if 0 <= (-j if j < 0 else 2 * (n - 1) - j) < n else None
            return None if q is None else (-q[0], q[1])
        return None

    a, c = node(k - m), node(k + m)
    size = None
    if a is not None and c is not None:
        ab, bc, ca = math.dist(a, p), math.dist(p, c), math.dist(c, a)
        cross = abs((p[0] - a[0]) * (c[1] - a[1]) - (p[1] - a[1]) * (c[0] - a[0]))
        size = ab * bc * ca / (2.0 * cross) if cross > 0.0 else None
    else:  # an open end: an edge of the size of its elements
        q = a if a is not None else c if c is not None else None
        size = math.dist(q, p) / m if q is not None else None
    for other, pts in enumerate(contours):
        if other == b:
            continue
        gap = min(math.dist(q, p) for q in pts)
        if gap > 0.0 and (size is None or gap < size):
            size = gap
    return size


def zoom_window(problem, contours):
    """(rmin, rmax, zmin, zmax) around the highest stress when it lies in a
    feature smaller than 1/50 of the arrangement's extent, else None."""
    if problem.max_stress is None or not contours:
        return None
    _, r, z, _, _ = problem.max_stress
    r0, r1, z0, z1 = extent_of(contours)
    extent = max(r1 - r0, z1 - z0, r1 if problem.axisymmetric else 0.0)
    size = feature_size(contours, (r, z), problem.axisymmetric)
    if size is None or extent <= 0.0 or size >= ZOOM_FEATURE_FRACTION * extent:
        return None
    half = 0.5 * ZOOM_SPAN * size
    lo = max(0.0, r - half) if problem.axisymmetric else r - half
    return (lo, lo + 2 * half, z - half, z + half)


def apply_window(ax, window):
    if window is not None:
        ax.set_xlim(window[0], window[1])
        ax.set_ylim(window[2], window[3])


def in_window(window, r, z):
    return window is None or (window[0] <= r <= window[1] and window[2] <= z <= window[3])


# ---- the problem: geometry, boundary kinds, maximum stress ----

class Problem:
    axisymmetric = True
    ac = False
    kinds = None      # per boundary 1, 2 or 3; None where unknown
    max_stress = None  # (node, r, z, stress, time instant in degrees or None)
    permittivities = None  # per boundary (side 1, side 2) of an interface, from the echo
    potentials = None  # per known-potential conductor its potential (V), from the echo
    regions = None     # the regions of norvex.reg, or None


def read_problem(results, notes, errors):
    """Geometry and boundary kinds from the echo in norvex.out, else from the
    header of norvex.in; the maximum stress from norvex.out. Appends what was
    not found to notes and unreadable reports to errors."""
    problem = Problem()
    if results.exists("norvex.out"):
        lines = results.lines("norvex.out")
        kinds, permittivities, current = {}, {}, None
        problem.potentials = {}
        for line in lines:
            m = re.match(r"\*\* Known Conductor Potential of boundary\s+(\d+)\s*=\s*(\S+)", line)
            if m and _is_number(m.group(2)):
                problem.potentials[int(m.group(1)) - 1] = float(m.group(2))
            m = re.match(r"\.+Permittivity of dielectric ([12])\s*=\s*(\S+)", line)
            if m and current is not None and _is_number(m.group(2)):
                permittivities.setdefault(current, [None, None])[int(m.group(1)) - 1] = float(m.group(2))
            if line.startswith("** System Geometry"):
                problem.axisymmetric = "Axi - Symmetric" in line
            elif line.startswith("** Type of Field"):
                problem.ac = "complex" in line
            m = re.match(r"## Type of boundary\s+(\d+) = (\S+)", line)
            if m and m.group(2) in KIND_NAMES:
                kinds[int(m.group(1)) - 1] = KIND_NAMES[m.group(2)]
                current = int(m.group(1)) - 1
        problem.permittivities = permittivities
        if results.exists("norvex.sum"):
            # The summary keeps the sign of a potential that the echo gives as a magnitude.
            problem.potentials.update(_summary_potentials(results.lines("norvex.sum")))
        if kinds:
            problem.kinds = [kinds.get(b) for b in range(max(kinds) + 1)]
        try:
            problem.max_stress = _maximum_stress(lines, results.path("norvex.out"))
        except PlotError as e:
            errors.append(e)
        else:
            if problem.max_stress is None:
                notes.append("no maximum stress marked: norvex.out has no maximum-stress report")
    elif results.exists("norvex.in"):
        _read_problem_header(results, problem)
        notes.append("no maximum stress marked: no norvex.out")
    else:
        notes.append("boundary kinds unknown: neither norvex.out nor norvex.in")
    return problem


SUMMARY_PREFIX = {"G": 1e9, "M": 1e6, "k": 1e3, "": 1.0, "m": 1e-3, "\u00b5": 1e-6, "n": 1e-9}


def _summary_potentials(lines):
    """Per known-potential conductor its potential (V, signed) from norvex.sum."""
    out, current = {}, None
    for line in lines:
        m = re.match(r"Boundary (\d+): known-potential conductor", line)
        if m:
            current = int(m.group(1)) - 1
            continue
        m = re.match(r"\s+potential\s+(\S+) (\S?)V\b", line)
        if m and current is not None and _is_number(m.group(1)) and m.group(2) in SUMMARY_PREFIX:
            out[current] = float(m.group(1)) * SUMMARY_PREFIX[m.group(2)]
        if not line.strip():
            current = None
    return out


def _maximum_stress(lines, name):
    start = None
    for i, line in enumerate(lines):
        if line.startswith("**  Maximum stress in the system occurs at"):
            start = i
    if start is None:
        return None
    node = r = z = stress = instant = None
    for line in lines[start + 1:start + 12]:
        m = re.match(r"Node =\s*(-?\d+)\s+r =\s*(\S+)\s+z =\s*(\S+)", line)
        if m:
            node, r, z = int(m.group(1)), float(m.group(2)), float(m.group(3))
        m = re.search(r"Resultant Stress =\s*(\S+)", line)
        if m:
            stress = float(m.group(1))
        m = re.search(r"time instant\s+(\S+)\s+degrees", line)
        if m:
            instant = float(m.group(1))
    if node is None or stress is None:
        raise PlotError("%s: the maximum-stress report has no node or no stress line" % name)
    return (node, r, z, stress, instant)


def _read_problem_header(results, problem):
    """Field type, geometry, stored flag, external field, [frequency], count, kinds."""
    words = " ".join(results.lines("norvex.in")).split()
    name = results.path("norvex.in")

    def integer(k, what):
        # Read as the solver reads it: the whole number at the start of the word.
        m = re.match(r"[+-]?\d+", words[k]) if k < len(words) else None
        if not m:
            raise PlotError("%s: value %d (%s) is not a whole number" % (name, k + 1, what))
        return int(m.group(0))

    field_type = integer(0, "field type")
    problem.axisymmetric = integer(1, "geometry") == 1
    problem.ac = field_type != 0
    k = 4 + (1 if field_type == 2 else 0)
    count = integer(k, "number of boundaries")
    problem.kinds = [integer(k + 1 + b, "boundary type") for b in range(count)]
    problem.kinds = [t if t in KIND_STYLE else None for t in problem.kinds]


def kind_of(problem, b):
    if problem.kinds is None or b >= len(problem.kinds):
        return None
    return problem.kinds[b]


# ---- the result tables ----

def read_contours(results):
    """Per boundary its contour points (open: every node; closed: back to the first)."""
    rows = results.table("norvex.con")
    name = results.path("norvex.con")
    if not rows:
        raise PlotError("%s: holds no contour" % name)
    width = len(rows[0])
    columns = [[] for _ in range(width // 2)]
    for number, row in enumerate(rows, 1):
        if len(row) != width:
            raise PlotError("%s, line %d: %d values where the first line has %d" % (name, number, len(row), width))
        for b, p in enumerate(_pairs(row, name, number)):
            columns[b].append(p)
    return [_without_trailing_repeats(c) for c in columns]


def read_equipotentials(results):
    """Per line its points and, from norvex.eqp_cfg, its per cent."""
    rows = results.table("norvex.eqp")
    name = results.path("norvex.eqp")
    cfg = [v for row in results.table("norvex.eqp_cfg") for v in row] if results.exists("norvex.eqp_cfg") else []
    # No row at all: no line was traced, and the lines asked for are those of norvex.eqp_cfg.
    count = len(rows[0]) // 2 if rows else (int(cfg[0]) if cfg and cfg[0] == int(cfg[0]) and cfg[0] > 0 else 0)
    lines = [[] for _ in range(count)]
    for number, row in enumerate(rows, 1):
        if len(row) != 2 * count:
            raise PlotError("%s, line %d: %d values, expected %d" % (name, number, len(row), 2 * count))
        for i, p in enumerate(_pairs(row, name, number)):
            lines[i].append(p)
    percents = [None] * count
    if cfg:
        percents = (cfg[1:1 + count] + [None] * count)[:count]
    return [(_without_trailing_repeats(l), pct) for l, pct in zip(lines, percents)]


def read_endings(results, name, count):
    """The ending word of each of count lines, or None each without the file."""
    if not results.exists(name):
        return [None] * count
    words = []
    for number, line in enumerate(results.lines(name), 1):
        word = line.strip()
        if not ENDING_WORD.match(word):
            raise PlotError("%s, line %d: \"%s\" is not a line ending" % (results.path(name), number, word))
        words.append(word)
    if len(words) != count:
        raise PlotError("%s: %d endings for %d lines" % (results.path(name), len(words), count))
    return words


def is_cut_short(word):
    return word is not None and any(w in CUT_SHORT for w in word.split("/"))


def ending_label(word):
    return "" if word is None else " (%s%s)" % (word, ", cut short" if is_cut_short(word) else "")


def read_field_line(results):
    rows = results.table("norvex.fld")
    for number, row in enumerate(rows, 1):
        if len(row) != 3:
            raise PlotError("%s, line %d: expected r z E" % (results.path("norvex.fld"), number))
    return rows


def read_equifield(results):
    """Pieces of the line, split at its empty lines (the breaks)."""
    pieces, piece = [], []
    for number, row in enumerate(results.table("norvex.eqf", keep_blank=True), 1):
        if row and len(row) != 2:
            raise PlotError("%s, line %d: expected r z" % (results.path("norvex.eqf"), number))
        if not row:
            if piece:
                pieces.append(piece)
            piece = []
        else:
            piece.append((row[0], row[1]))
    if piece:
        pieces.append(piece)
    return pieces


def read_vectors(results):
    """Every arrow polyline, per column of the file (time instant, boundary, side)."""
    name = results.path("norvex.vec")
    blocks, block = [], []
    for number, row in enumerate(results.table("norvex.vec", keep_blank=True), 1):
        if not row:
            if block:
                blocks.append(block)
            block = []
            continue
        block.append(_pairs(row, name, number))
    if block:
        blocks.append(block)
    arrows = []
    for i, b in enumerate(blocks):
        if len(b) != ARROW_POINTS or any(len(line) != len(b[0]) for line in b):
            raise PlotError("%s: arrow block %d has %d lines or uneven columns, expected %d lines"
                            % (name, i + 1, len(b), ARROW_POINTS))
        for column in range(len(b[0])):
            polyline = [line[column] for line in b]
            if not all(_same(p, polyline[0]) for p in polyline):
                arrows.append((column, polyline))
    return arrows, (len(blocks[0][0]) if blocks else 0)


def read_field_along_lines(results):
    rows = results.table("norvex.lin")
    name = results.path("norvex.lin")
    if not rows:
        return []
    count = (len(rows[0]) - 1) // 2
    for number, row in enumerate(rows, 1):
        if len(row) != 1 + 2 * count:
            raise PlotError("%s, line %d: %d values, expected %d" % (name, number, len(row), 1 + 2 * count))
    return rows


def read_line_ends(results, count):
    """Per line of norvex.lin its start and end point from norvex.lin_cfg, or None without the file."""
    if not results.exists("norvex.lin_cfg"):
        return None
    name = results.path("norvex.lin_cfg")
    rows = results.table("norvex.lin_cfg")
    if not rows or len(rows[0]) != 1 or rows[0][0] != count or len(rows) != count + 1:
        raise PlotError("%s: expected the line count %d and then one row per line" % (name, count))
    for number, row in enumerate(rows[1:], 2):
        if len(row) != 4:
            raise PlotError("%s, line %d: expected rs zs re ze" % (name, number))
    return rows[1:]


def read_field_map(results):
    """r, z, potential and |E| as nz x nr arrays (r fastest in the file)."""
    name = results.path("norvex.map")
    try:
        with open(name, encoding="latin-1") as f:
            header = f.readline().split()
            if len(header) != 2 or not all(w.isdigit() for w in header):
                raise PlotError("%s, line 1: expected the grid sizes NR NZ" % name)
            # A map can hold millions of points: numpy reads them, not Python lists.
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")  # no rows: counted below
                data = np.loadtxt(f, ndmin=2)
    except OSError as e:
        raise PlotError("%s: can not be read (%s)" % (name, e.strerror))
    except ValueError as e:
        # numpy counts the rows after the header from 0.
        m = re.search(r"(.*) at row (\d+), column (\d+)", str(e))
        if m:
            raise PlotError("%s, line %d: %s (column %s)" % (name, int(m.group(2)) + 2, m.group(1), m.group(3)))
        raise PlotError("%s: %s" % (name, e))
    nr, nz = int(header[0]), int(header[1])
    points = 0 if data.size == 0 else data.shape[0]
    if nr < 2 or nz < 2 or points != nr * nz:
        raise PlotError("%s: %d points for a grid of %d x %d" % (name, points, nr, nz))
    if data.shape[1] != 4:
        raise PlotError("%s: expected 4 columns (r z potential |E|), found %d" % (name, data.shape[1]))
    if not np.all(np.isfinite(data)):
        raise PlotError("%s: a value is not finite" % name)
    data = data.reshape(nz, nr, 4)
    return data[:, :, 0], data[:, :, 1], data[:, :, 2], data[:, :, 3]


def read_boundary_tables(results, problem, boundaries):
    """Per boundary and side the rows of its table (position, |V|, resultant,
    normal, tangential), None where the table is missing."""
    words = " ".join(results.lines("fnam.in")).split()
    tables, notes = [], []
    for b in range(boundaries):
        sides = [1, 2] if kind_of(problem, b) == DIELECTRIC else [1]
        per_side = {}
        for side in sides:
            k = 2 * b + side - 1
            if k >= len(words):
                notes.append("boundary %d side %d: fnam.in names no table" % (b + 1, side))
                continue
            if not results.exists(words[k]):
                notes.append("boundary %d side %d: no table %s" % (b + 1, side, words[k]))
                continue
            rows = results.table(words[k])
            if not rows:
                notes.append("boundary %d side %d: table %s is empty" % (b + 1, side, words[k]))
                continue
            for number, row in enumerate(rows, 1):
                if len(row) != 5:
                    raise PlotError("%s, line %d: expected position |V| resultant normal tangential"
                                    % (results.path(words[k]), number))
            per_side[side] = (words[k], rows)
        tables.append(per_side)
    return tables, notes


# ---- drawing ----

def axis_names(problem, unit):
    return ("r (%s)" % unit.name, "z (%s)" % unit.name) if problem.axisymmetric else \
        ("x (%s)" % unit.name, "y (%s)" % unit.name)


def picture_length_unit(contours, window=None):
    if window is not None:
        return length_unit(max(window[1] - window[0], window[3] - window[2]))
    if not contours:
        return Unit("m", 1.0)
    r0, r1, z0, z1 = extent_of(contours)
    return length_unit(max(r1 - r0, z1 - z0, abs(r1), abs(z1)))


def draw_geometry(ax, problem, contours, labels=True, width=2.0, plane_always=False, texts=None):
    """The contours in the colours of their kinds; the boundary numbers (with
    each conductor's potential) go to texts as (priority, Text), the larger
    boundaries first, for thin_labels."""
    # The ground plane joins the view unless the contours lie far above it,
    # where it would shrink them to a dot; the legend still names it.
    z_all = [p[1] for points in contours for p in points]
    z_lo, z_hi = (min(z_all), max(z_all)) if z_all else (0.0, 0.0)
    if plane_always or z_lo <= PLANE_IN_VIEW * (z_hi - z_lo):
        ax.axhline(0.0, color="0.45", linewidth=3, zorder=1, label="ground plane" if labels else None)
    elif labels:
        ax.plot([], [], color="0.45", linewidth=3, label="ground plane z = 0 (below the view)")
    shown = set()
    volts = prefixed_unit(max([abs(v) for v in (problem.potentials or {}).values()] or [1.0]), "V")
    for b, points in enumerate(contours):
        colour, name = KIND_STYLE[kind_of(problem, b)]
        r, z = zip(*points)
        label = name if labels and name not in shown else None
        shown.add(name)
        ax.plot(r, z, color=colour, linewidth=width, label=label, zorder=3)
        if labels:
            mid = points[len(points) // 2]
            text = str(b + 1)
            if problem.potentials and b in problem.potentials:
                text += ": " + volts.text(problem.potentials[b])
            t = ax.annotate(text, mid, textcoords="offset points", xytext=(4, 4), color=colour, fontsize=8,
                            zorder=7)
            if texts is not None:
                texts.append((1e6 + len(points), t))


def mark_maximum(ax, problem):
    if problem.max_stress is None:
        return
    node, r, z, stress, instant = problem.max_stress
    text = "max. stress %s, node %d" % (stress_unit(stress).text(stress), node)
    if instant is not None:
        text += ", at %.1f deg" % instant
    # Not clipped: at r = 0 half the star would be cut off by the axis.
    ax.plot([r], [z], marker="*", markersize=14, color="gold", markeredgecolor="black", linestyle="none",
            zorder=8, label=text, clip_on=False)


def place_legend(ax, fontsize=8):
    """The legend below the axes: it can neither cover the curves near the
    highest stress nor spill over the edge of the axes."""
    handles, labels = ax.get_legend_handles_labels()
    if not handles:
        return None
    # Anchored at the bottom edge and held off it by a fixed distance (in
    # font sizes) that clears the tick labels and the axis label, whatever
    # the height of the axes.
    return ax.legend(loc="upper center", bbox_to_anchor=(0.5, 0.0), borderaxespad=5.0, fontsize=fontsize,
                     ncol=2 if len(handles) > 3 else 1, frameon=True)


def place_legend_right(ax, fontsize=8):
    """The legend beside the axes, for the pictures of curves."""
    if ax.get_legend_handles_labels()[0]:
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=fontsize)


def draw_symmetry_axis(ax, problem):
    if problem.axisymmetric:
        ax.axvline(0.0, color="0.3", linewidth=0.9, linestyle="-.", zorder=2, label="symmetry axis r = 0")


# The margin round a drawing, as a part of its extent.
PICTURE_MARGIN = 0.05
# Heights of a geometry picture (inches): at least, at most, and what the legend and axis labels need.
SHORTEST_PICTURE, LONGEST_PICTURE, LEGEND_ROOM = 4.0, 11.0, 2.5


def finish_geometry_axes(ax, problem, title, unit, window=None, mirror=False):
    x, y = axis_names(problem, unit)
    ax.set_xlabel(x)
    ax.set_ylabel(y)
    ax.set_aspect("equal", adjustable="datalim")
    ax.set_title(title)
    ax.grid(True, linewidth=0.3)
    draw_symmetry_axis(ax, problem)
    plain_ticks(ax.xaxis, unit)
    plain_ticks(ax.yaxis, unit)
    place_legend(ax)
    if window is not None:
        ax.set_aspect("equal", adjustable="box")
        apply_window(ax, window)
    else:
        # The drawing's own extent, not limits widened for the aspect ratio;
        # axisymmetric, the half plane r >= 0 is the arrangement (negative r
        # only repeats it) unless it is mirrored.
        x0, x1 = ax.dataLim.intervalx
        y0, y1 = ax.dataLim.intervaly
        if problem.axisymmetric and not mirror:
            x0, x1 = 0.0, max(x1, 0.0)
        pad = PICTURE_MARGIN * max(y1 - y0, x1 - x0, 1e-30)
        ax.set_aspect("equal", adjustable="box")
        ax.set_xlim(x0 if problem.axisymmetric and not mirror else x0 - pad, x1 + pad)
        ax.set_ylim(y0 - pad, y1 + pad)
        # A wide or tall drawing gets a picture of its own shape, with room for the legend below.
        width = ax.figure.get_figwidth()
        shape = (y1 - y0 + 2 * pad) / max(x1 - x0 + 2 * pad, 1e-30)
        ax.figure.set_size_inches(width, min(LONGEST_PICTURE, max(SHORTEST_PICTURE, width * shape + LEGEND_ROOM)))
    ax.figure.tight_layout()


def dielectric_region(problem, points):
    """The region an interface encloses, closed along itself, the axis or the
    plane, and the side of the interface that faces into it (1 or 2)."""
    if len(points) < 3 and not problem.axisymmetric:
        return None, None
    polygon = list(points)
    scale = max(abs(c) for p in points for c in p) or 1.0
    start, end = points[0], points[-1]
    if not _same(start, end):
        on_axis = problem.axisymmetric and abs(start[0]) < 1e-9 * scale and abs(end[0]) < 1e-9 * scale
        on_plane = abs(start[1]) < 1e-9 * scale and abs(end[1]) < 1e-9 * scale
        if not (on_axis or on_plane):
            # Closed towards the axis (axisymmetric) or down to the plane.
            polygon += [(0.0, end[1]), (0.0, start[1])] if problem.axisymmetric else [(end[0], 0.0), (start[0], 0.0)]
    area = 0.5 * sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(polygon, polygon[1:] + polygon[:1]))
    if area == 0.0:
        return None, None
    # Counter-clockwise: the inside is on the left of travel, side 2.
    return polygon, 2 if area > 0.0 else 1


def shade_dielectrics(ax, problem, contours, hatch=False):
    """Each dielectric region in a grey that darkens with its permittivity:
    the guess from the interfaces alone, where no map of regions exists."""
    if not problem.permittivities:
        return
    regions = []
    for b, points in enumerate(contours):
        if kind_of(problem, b) != DIELECTRIC or b not in problem.permittivities:
            continue
        polygon, side = dielectric_region(problem, points)
        eps = problem.permittivities[b][side - 1] if polygon else None
        if eps is not None:
            regions.append((polygon, eps))
    if not regions:
        return
    highest = max(eps for _, eps in regions)
    shown = set()
    for polygon, eps in regions:
        shade = 0.92 - 0.35 * (eps - 1.0) / max(highest - 1.0, 1e-9) if highest > 1.0 else 0.92
        label = "dielectric, relative permittivity %g" % eps if eps not in shown else None
        shown.add(eps)
        if hatch:  # over a colour map: hatching, so that the colours stay the field's
            ax.fill([p[0] for p in polygon], [p[1] for p in polygon], facecolor="none", edgecolor="white",
                    hatch="//", linewidth=0.0, zorder=1, label=label)
        else:
            ax.fill([p[0] for p in polygon], [p[1] for p in polygon], color=str(max(0.4, min(0.95, shade))),
                    zorder=0, label=label)


def shade_media(ax, problem, contours, hatch=False):
    """The regions by permittivity: from norvex.reg when it exists, else
    guessed from the interfaces."""
    if problem.regions:
        r0, r1, z0, z1 = extent_of(contours) if contours else (0.0, 1.0, 0.0, 1.0)
        span = max(r1 - r0, z1 - z0, abs(r1), abs(z1), 1e-9)
        far = (min(r0, -r1) - 10 * span, max(r1, -r0) + 10 * span, -10 * span, z1 + 10 * span)
        shade_regions(ax, problem.regions, far, hatch)
    else:
        shade_dielectrics(ax, problem, contours, hatch)


def mirror_about_axis(ax):
    """The whole cross-section: every drawn line, fill, arrow and label again
    at -r. Returns the pairs (label, its mirror image)."""
    for line in list(ax.lines):
        r, z = line.get_data()
        if len(r) == 0 or line.get_transform() != ax.transData:  # the plane spans the view already
            continue
        ax.plot([-float(v) for v in r], z, color=line.get_color(), linestyle=line.get_linestyle(),
                linewidth=line.get_linewidth(), marker=line.get_marker(), markersize=line.get_markersize(),
                markerfacecolor=line.get_markerfacecolor(), markeredgecolor=line.get_markeredgecolor(),
                zorder=line.get_zorder(), clip_on=line.get_clip_on())
    for patch in list(ax.patches):
        path = patch.get_path().transformed(patch.get_patch_transform()) if hasattr(patch, "get_patch_transform") \
            else patch.get_path()
        if len(path.vertices) < 3:
            continue
        vertices = path.vertices * np.array([-1.0, 1.0])
        ax.add_patch(PathPatch(Path(vertices, path.codes), facecolor=patch.get_facecolor(),
                               edgecolor=patch.get_edgecolor(), hatch=patch.get_hatch(),
                               linewidth=patch.get_linewidth(),
                               zorder=patch.get_zorder()))
    for collection in list(ax.collections):
        if isinstance(collection, LineCollection):
            segments = [np.asarray(seg) * np.array([-1.0, 1.0]) for seg in collection.get_segments()]
            ax.add_collection(LineCollection(segments, colors=collection.get_colors(),
                                             linewidths=collection.get_linewidths(), zorder=collection.get_zorder()))
    mirrored = []
    for text in list(ax.texts):
        x, y = text.xy if hasattr(text, "xy") else text.get_position()
        if text.get_text():
            mirrored.append((text, ax.annotate(text.get_text(), (-x, y), textcoords="offset points", xytext=(-4, 4),
                                               ha="right", color=text.get_color(), fontsize=text.get_fontsize(),
                                               zorder=text.get_zorder())))
    return mirrored


def draw_inception(ax, results, problem):
    """The field line that sets the discharge inception (norvex.inc), its
    ionization zone drawn wide."""
    header, rows = read_inception(results)
    if not rows:
        return False
    factor = header.get("factor", ["none"])[0]
    factor = _plain(float(factor), 4) if _is_number(factor) else factor
    r = [row[1] for row in rows]
    z = [row[2] for row in rows]
    ax.plot(r, z, color="tab:cyan", linewidth=1.2, zorder=5,
            label="inception critical line (%s, factor %s)" % (header.get("gas", ["?"])[0], factor))
    lo = float(header.get("zone_from_m", ["nan"])[0])
    hi = float(header.get("zone_to_m", ["nan"])[0])
    zone = [row for row in rows if lo <= row[0] <= hi]
    if zone:
        ax.plot([row[1] for row in zone], [row[2] for row in zone], color="magenta", linewidth=4.0, alpha=0.7,
                zorder=5, solid_capstyle="butt",
                label="ionization zone, %s long" % length_unit(hi - lo).text(hi - lo, 3))
    return True


def read_inception(results):
    """The named values and the rows of norvex.inc."""
    header, rows = {}, []
    name = results.path("norvex.inc")
    for number, line in enumerate(results.lines("norvex.inc"), 1):
        if line.startswith("#"):
            words = line[1:].split()
            if len(words) >= 2:
                header[words[0]] = words[1:]
            continue
        words = line.split()
        if not words:
            continue
        try:
            row = [float(w) for w in words]
        except ValueError:
            raise PlotError("%s, line %d: expected s r z field alpha in_gas" % (name, number))
        if len(row) != 6 or not all(math.isfinite(v) for v in row):
            raise PlotError("%s, line %d: expected s r z field alpha in_gas" % (name, number))
        rows.append(row)
    return header, rows


def draw_contour_picture(results, problem, contours, log, mirror=False, window=None, stem="contours"):
    fig, ax = plt.subplots(figsize=(8, 8))
    mirror = mirror and problem.axisymmetric
    shade_media(ax, problem, contours)
    texts = []
    draw_geometry(ax, problem, contours, texts=texts)
    overlays = [
        ("norvex.eqp", "equipotentials", draw_equipotentials),
        ("norvex.fld", "field line", draw_field_line),
        ("norvex.vec", "field vectors", draw_vectors),
        ("norvex.eqf", "equifield line", draw_equifield),
        ("norvex.inc", "inception critical line", lambda a, r, p, c: draw_inception(a, r, p)),
    ]
    for name, what, draw in overlays:
        if not results.exists(name):
            if stem == "contours":
                log.skip("contours: no %s drawn (no %s; %s writes it)" % (what, name, MADE_BY[name]))
            continue
        try:
            if not draw(ax, results, problem, contours):
                log.skip("contours: no %s drawn (%s holds none)" % (what, name))
        except PlotError as e:
            log.error(e)
    mark_maximum(ax, problem)
    if mirror:
        priority = {id(t): p for p, t in texts}
        texts += [(priority.get(id(t), 0), image) for t, image in mirror_about_axis(ax)]
    title = "Contours (mirrored about the axis)" if mirror else "Contours"
    if stem.endswith("_zoom"):
        title += ", around the highest stress"
    finish_geometry_axes(ax, problem, title, picture_length_unit(contours, window), window, mirror)
    thin_labels(fig, texts)
    log.save(fig, stem)


def _closed(points):
    return len(points) > 2 and _same(points[0], points[-1])


def _label_step(nodes):
    """A round step that puts about ten node numbers on a boundary."""
    for step in (1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000):
        if nodes <= 10 * step:
            return step
    return 200000


def in_region(region, point):
    """Whether a point lies in the region: the even-odd rule over its loops
    (the unbounded region: outside an odd number of them)."""
    inside = sum(1 for loop in region.loops if _inside(point, loop)) % 2 == 1
    return inside if region.bounded else not inside


def side_permittivity(problem, b, side, point=None):
    """The relative permittivity that side `side` of boundary b faces: from
    the map of regions (where the side faces several, the one that holds
    `point`, a point just off that side), else from the interface's own
    declaration."""
    facing = [g for g in problem.regions or [] if (b, side) in g.sides]
    if point is not None and len(facing) > 1:
        facing = [g for g in facing if in_region(g, point)] or facing
    for g in facing:
        return 0.0 if g.kind == "metal" else g.eps
    if problem.permittivities and b in problem.permittivities:
        return problem.permittivities[b][side - 1]
    return None


def draw_contour_check(results, problem, contours, log, window=None):
    """The contours alone: what "ferrinl --check" wrote, to see before solving
    whether the boundaries run and face as intended."""
    fig, ax = plt.subplots(figsize=(8, 8))
    shade_media(ax, problem, contours)
    texts = []
    draw_geometry(ax, problem, contours, plane_always=True, texts=texts)
    all_points = [p for points in contours for p in points]
    r_all, z_all = [p[0] for p in all_points], [p[1] for p in all_points]
    size = max(max(r_all) - min(r_all), max(z_all) - min(z_all), 1e-12)
    if window is not None:
        size = max(window[1] - window[0], window[3] - window[2])
    arrow = 0.06 * size
    first_node = 0
    normal_shown = False
    for b, points in enumerate(contours):
        colour, _ = KIND_STYLE[kind_of(problem, b)]
        nodes = len(points) - 1 if _closed(points) else len(points)
        # In a window, about ten numbers on the part of the boundary in view.
        step = _label_step(max(1, sum(1 for p in points[:nodes] if in_window(window, *p))))
        for k in range(nodes):
            if k % step == 0 or k == nodes - 1:
                ax.plot([points[k][0]], [points[k][1]], marker="o", markersize=3, color=colour, zorder=4)
                t = ax.annotate(str(first_node + k), points[k], textcoords="offset points", xytext=(3, -9),
                                color=colour, fontsize=7)
                # Node numbers of the small boundaries go first; the ends of each before its middle.
                texts.append((len(points) + (1 if k in (0, nodes - 1) else 0), t))
        if len(points) >= 2:
            # Direction of travel at the middle of the boundary, and the normal
            # to its right-hand side: side 1, dielectric 1.
            k = (len(points) - 1) // 2
            (r0, z0), (r1, z1) = points[k], points[k + 1]
            length = math.hypot(r1 - r0, z1 - z0)
            if length > 0.0:
                tr, tz = (r1 - r0) / length, (z1 - z0) / length
                mr, mz = 0.5 * (r0 + r1), 0.5 * (z0 + z1)
                ax.annotate("", xy=(mr + arrow * tr, mz + arrow * tz), xytext=(mr, mz),
                            arrowprops=dict(arrowstyle="->", color=colour, linewidth=1.5), zorder=5)
                ax.annotate("", xy=(mr + arrow * tz, mz - arrow * tr), xytext=(mr, mz),
                            arrowprops=dict(arrowstyle="->", color="black", linewidth=1.0, linestyle="--"), zorder=5)
                eps = side_permittivity(problem, b, 1, (mr + 0.01 * arrow * tz, mz - 0.01 * arrow * tr))
                label = "%d side 1" % (b + 1)
                if eps is not None:
                    label += ", metal" if eps == 0.0 else ", \u03b5r %g" % eps
                t = ax.annotate(label, (mr + arrow * tz, mz - arrow * tr), textcoords="offset points",
                                xytext=(2, 2), fontsize=7, zorder=7)
                texts.append((5e5 + len(points), t))
                normal_shown = True
        first_node += nodes
    for g in problem.regions or []:
        if g.kind == "medium":
            t = ax.annotate("region %d: \u03b5r %g" % (g.number, g.eps), g.point, fontsize=8, ha="center",
                            color="0.15", zorder=7)
            texts.append((2e6, t))
    if normal_shown:
        ax.plot([], [], color="black", linestyle="--", linewidth=1.0, label="normal of side 1 (dielectric 1)")
        ax.plot([], [], color="0.3", marker=r"$\rightarrow$", linestyle="none", markersize=10,
                label="direction of travel (increasing node numbers)")
    finish_geometry_axes(ax, problem, "Contours of norvex.con, node numbers at intervals",
                         picture_length_unit(contours, window), window)
    thin_labels(fig, texts)
    log.save(fig, "contour_check")


def draw_equipotentials(ax, results, problem, contours):
    every = read_equipotentials(results)
    ends = read_endings(results, "norvex.eqp_end", len(every))
    lines = [(l, pct, end) for (l, pct), end in zip(every, ends) if l]
    colours = plt.cm.viridis(np.linspace(0.1, 0.9, max(1, len(lines))))
    for (points, pct, end), colour in zip(lines, colours):
        r, z = zip(*points)
        label = ("equipotential %g %%" % pct if pct is not None else "equipotential") + ending_label(end)
        # Dashed only where the line stops short of its physical end.
        ax.plot(r, z, color=colour, linewidth=1.2, linestyle="--" if is_cut_short(end) else "-", label=label,
                zorder=4)
        if is_cut_short(end):  # where the line stops short of its physical end
            ax.plot([r[-1]], [z[-1]], marker="x", markersize=8, color=colour, linestyle="none", zorder=5)
    return bool(lines)


def draw_field_line(ax, results, problem, contours):
    rows = read_field_line(results)
    if not rows:
        return False
    end = read_endings(results, "norvex.fld_end", 1)[0]
    short = is_cut_short(end)
    ax.plot([p[0] for p in rows], [p[1] for p in rows], color="tab:green", linewidth=1.5,
            linestyle="--" if short else "-", label="field line" + ending_label(end), zorder=4)
    if short:
        ax.plot([rows[-1][0]], [rows[-1][1]], marker="x", markersize=8, color="tab:green", linestyle="none", zorder=5)
    return True


def draw_vectors(ax, results, problem, contours):
    arrows, columns = read_vectors(results)
    if not arrows:
        return False
    # The columns run per time instant over the boundaries (two for an interface).
    per_instant = sum(2 if kind_of(problem, b) == DIELECTRIC else 1 for b in range(len(contours)))
    instants = columns // per_instant if per_instant and columns % per_instant == 0 else 1
    colours = plt.cm.plasma(np.linspace(0.0, 0.8, max(1, instants)))
    for t in range(instants):
        mine = [a for c, a in arrows if instants == 1 or c // per_instant == t]
        label = "field vectors" if instants == 1 else "field vectors, instant %d" % (t + 1)
        ax.add_collection(LineCollection(mine, colors=[colours[t]], linewidths=0.8, label=label, zorder=5))
    ax.autoscale_view()
    return True


def read_equifield_value(results):
    """The intensity (V/m) and boundary (from 1) of norvex.eqf_cfg, or None without the file."""
    if not results.exists("norvex.eqf_cfg"):
        return None
    rows = results.table("norvex.eqf_cfg")
    if len(rows) != 1 or len(rows[0]) != 2 or rows[0][0] < 0.0 or rows[0][1] != int(rows[0][1]):
        raise PlotError("%s: expected one line TARGET BOUNDARY" % results.path("norvex.eqf_cfg"))
    return rows[0][0], int(rows[0][1])


def draw_equifield(ax, results, problem, contours):
    pieces = read_equifield(results)
    value = read_equifield_value(results)
    label = "equifield line"
    if value is not None and value[0] > 0.0:
        label += " %s%s" % (stress_unit(value[0]).text(value[0]), " peak" if problem.ac else "")
        if value[1] > 0:
            label += " round boundary %d" % value[1]
    for k, piece in enumerate(pieces):
        ax.plot([p[0] for p in piece], [p[1] for p in piece], color="tab:purple", linewidth=1.2,
                marker="." if len(piece) == 1 else None, label=label if k == 0 else None, zorder=4)
    return bool(pieces)


def distance_along(points):
    s = [0.0]
    for p, q in zip(points, points[1:]):
        s.append(s[-1] + math.hypot(q[0] - p[0], q[1] - p[1]))
    return s


def around_the_seam(along, rows, perimeter):
    """A closed boundary's rows turned so that its highest stress lies in the
    middle of the picture, the first node's row once more after the last: the
    curve runs on through the seam. The distance is then counted from the
    first node, negative before it."""
    n = len(rows)
    top = max(range(n), key=lambda k: abs(rows[k][2]))
    x = [along[k] - perimeter if along[k] - along[top] > 0.5 * perimeter else along[k] for k in range(n)]
    x = [v + perimeter if along[top] - v > 0.5 * perimeter else v for v in x]
    order = sorted(range(n), key=lambda k: x[k])
    xs, ys = [x[k] for k in order], [rows[k] for k in order]
    # The first row once more after the last: the curve closes on the side away from the peak.
    xs.append(xs[0] + perimeter)
    ys.append(ys[0])
    return xs, ys, order.index(top)


def draw_boundary_stress(results, problem, contours, log, window=None):
    tables, notes = read_boundary_tables(results, problem, len(contours))
    for n in notes:
        log.skip("boundary_stress: " + n)
    shown = [(b, t) for b, t in enumerate(tables) if t]
    if not shown:
        log.skip("boundary_stress: no per-boundary table to draw")
        return
    top = max(abs(row[c]) for _, t in shown for _, rows in t.values() for row in rows for c in (2, 3, 4))
    unit = stress_unit(top)
    fig, axes = plt.subplots(len(shown), 1, figsize=(8, 3.2 * len(shown)), squeeze=False)
    peak = "peak " if problem.ac else ""
    for ax, (b, per_side) in zip(axes[:, 0], shown):
        points = contours[b]
        closed = _closed(points)
        lengths = length_unit(max(distance_along(points)[-1], 1e-12))
        for side, (name, rows) in sorted(per_side.items()):
            along = distance_along(points)
            peak_row = None
            if len(rows) <= len(along):
                x = along[:len(rows)]
                xlabel = "distance along boundary %d from its first node (%s)" % (b + 1, lengths.name)
                if closed and len(rows) == len(points) - 1 and len(rows) > 2:
                    x, rows, peak_row = around_the_seam(x, rows, along[-1])
                    xlabel += ", negative before it (closed)"
                if window is not None:
                    # Row by row its node (the first column counts the boundary's nodes from 1).
                    inside = [in_window(window, *points[min(len(points) - 1, max(0, int(row[0]) - 1))])
                              for row in rows]
                    rows = [row if keep else [row[0], row[1], np.nan, np.nan, np.nan]
                            for row, keep in zip(rows, inside)]
                x = [v * lengths.factor for v in x]
            else:
                x, xlabel = [row[0] for row in rows], "node of boundary %d (1 = first)" % (b + 1)
            style = "-" if side == 1 else "--"
            suffix = "" if len(per_side) == 1 and kind_of(problem, b) != DIELECTRIC else ", side %d" % side
            eps = side_permittivity(problem, b, side) if kind_of(problem, b) == DIELECTRIC else None
            if eps is not None:
                suffix += " (\u03b5r %g)" % eps
            # The resultant is drawn wider: on a conductor the normal stress lies on it.
            for column, what, colour, width in ((2, "resultant", "black", 3.0), (3, "normal", "tab:red", 1.2),
                                                (4, "tangential", "tab:blue", 1.2)):
                ax.plot(x, [row[column] * unit.factor for row in rows], linestyle=style, color=colour,
                        linewidth=width, label="%s%s (%s)" % (what, suffix, name))
            values = [abs(row[2]) if math.isfinite(row[2]) else -1.0 for row in rows]
            k = max(range(len(rows)), key=lambda i: values[i])
            if peak_row is not None and values[peak_row] >= values[k]:
                k = peak_row  # of equal highest values, the one the seam was turned for
            if values[k] >= 0.0:
                ax.plot([x[k]], [rows[k][2] * unit.factor], marker="*", markersize=12, color="gold",
                        markeredgecolor="black", linestyle="none",
                        label="highest %s%s%s" % (peak, unit.text(rows[k][2]), suffix))
            ax.set_xlabel(xlabel)
        colour, kind = KIND_STYLE[kind_of(problem, b)]
        title = "Boundary %d (%s)" % (b + 1, kind)
        if problem.potentials and b in problem.potentials:
            title += ", %s" % prefixed_unit(problem.potentials[b] or 1.0, "V").text(problem.potentials[b])
        ax.set_title(title, color=colour)
        ax.set_ylabel("%sstress (%s)" % (peak, unit.name))
        plain_ticks(ax.xaxis)
        plain_ticks(ax.yaxis)
        ax.grid(True, linewidth=0.3)
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=7)
    fig.tight_layout()
    log.save(fig, "boundary_stress")


def draw_field_along_lines(results, problem, log):
    rows = read_field_along_lines(results)
    count = (len(rows[0]) - 1) // 2 if rows else 0
    if count == 0:
        log.skip("field_along_lines: norvex.lin holds no line")
        return
    ends = read_line_ends(results, count)
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(8, 7), sharex=True)
    samples = [row[0] for row in rows]
    peak = "peak " if problem.ac else ""
    volts = prefixed_unit(max(abs(row[1 + 2 * i]) for row in rows for i in range(count)) or 1.0, "V")
    unit = stress_unit(max(abs(row[2 + 2 * i]) for row in rows for i in range(count)))
    longest = max((math.hypot(e[2] - e[0], e[3] - e[1]) for e in ends), default=1.0) if ends else 1.0
    lengths = length_unit(longest)
    for i in range(count):
        x = samples
        if ends is not None:
            # The samples are equally spaced from the start (sample 1) to the end (the last).
            length = math.hypot(ends[i][2] - ends[i][0], ends[i][3] - ends[i][1])
            x = [lengths.factor * length * (k - 1) / max(1, len(rows) - 1) for k in samples]
        label = "line %d" % (i + 1)
        if ends is not None:
            label += ": (%s, %s) to (%s, %s) %s" % tuple([_plain(v * lengths.factor) for v in ends[i]] + [lengths.name])
        top.plot(x, [row[1 + 2 * i] * volts.factor for row in rows], label=label)
        bottom.plot(x, [row[2 + 2 * i] * unit.factor for row in rows], label=label)
    top.set_ylabel("|potential| (%s)" % volts.name)
    bottom.set_ylabel("%sstress (%s)" % (peak, unit.name))
    if ends is not None:
        bottom.set_xlabel("distance along the line from its start point (%s)" % lengths.name)
    else:
        bottom.set_xlabel("sample along the line (1 = start point, %d = end point)" % len(rows))
    top.set_title("Field along lines")
    for ax in (top, bottom):
        plain_ticks(ax.xaxis)
        plain_ticks(ax.yaxis)
        ax.grid(True, linewidth=0.3)
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=8)
    fig.tight_layout()
    log.save(fig, "field_along_lines")


def _crossing(p, q, a, b):
    """Parameters (t along p-q, u along a-b) where the two segments cross, or None."""
    d1 = (q[0] - p[0], q[1] - p[1])
    d2 = (b[0] - a[0], b[1] - a[1])
    den = d1[0] * d2[1] - d1[1] * d2[0]
    if den == 0.0:
        return None
    w = (a[0] - p[0], a[1] - p[1])
    t = (w[0] * d2[1] - w[1] * d2[0]) / den
    u = (w[0] * d1[1] - w[1] * d1[0]) / den
    if 0.0 <= t <= 1.0 and 0.0 <= u <= 1.0:
        return t, u
    return None


def field_line_crossings(results, problem, contours, rows):
    """Where the field line of norvex.fld crosses a dielectric interface: the
    crossing of its polyline with the interface's outline, and the resultant
    stress of both sides there, from the interface's side-1 and side-2
    tables (linear between the two nodes of the element it crosses).
    Returns a list of (s along the line, r, z, boundary, side-1 stress,
    side-2 stress, the side the line comes from), in the order of the line;
    empty without the tables. Side 1 is on the right of the interface's
    direction of travel."""
    if not contours or not results.exists("fnam.in"):
        return []
    tables, _ = read_boundary_tables(results, problem, len(contours))
    s = distance_along([(p[0], p[1]) for p in rows])
    found = []
    for b, points in enumerate(contours):
        if kind_of(problem, b) != DIELECTRIC or 1 not in tables[b] or 2 not in tables[b]:
            continue
        one, two = tables[b][1][1], tables[b][2][1]
        nodes = len(one)
        for k in range(len(rows) - 1):
            p, q = rows[k][:2], rows[k + 1][:2]
            for j in range(len(points) - 1):
                hit = _crossing(p, q, points[j], points[j + 1])
                if hit is None:
                    continue
                t, u = hit
                j1 = (j + 1) % nodes
                if j >= nodes:
                    continue
                e1 = (1 - u) * one[j][2] + u * one[j1][2]
                e2 = (1 - u) * two[j][2] + u * two[j1][2]
                r = p[0] + t * (q[0] - p[0])
                z = p[1] + t * (q[1] - p[1])
                if found and abs(found[-1][0] - (s[k] + t * (s[k + 1] - s[k]))) < SAME_POINT:
                    continue  # through a node: the two elements meeting there give one crossing
                a, c = points[j], points[j + 1]
                right = (c[0] - a[0]) * (p[1] - a[1]) - (c[1] - a[1]) * (p[0] - a[0]) < 0.0
                found.append((s[k] + t * (s[k + 1] - s[k]), r, z, b, e1, e2, 1 if right else 2))
    found.sort()
    return found


def field_line_with_crossings(rows, crossings):
    """The distance and the stress along the line with both sides' values
    at every interface crossing: the curve jumps there instead of ramping
    over the interface, first the value of the side the line comes from."""
    s = distance_along([(p[0], p[1]) for p in rows])
    xs, es = [], []
    pending = list(crossings)
    for k, row in enumerate(rows):
        while pending and pending[0][0] <= s[k]:
            c, _, _, _, e1, e2, side = pending.pop(0)
            first, second = (e1, e2) if side == 1 else (e2, e1)
            xs += [c, c]
            es += [first, second]
        xs.append(s[k])
        es.append(row[2])
    return xs, es


def draw_field_line_stress(results, problem, contours, log, window=None):
    rows = read_field_line(results)
    if len(rows) < 2:
        log.skip("field_line_stress: norvex.fld holds fewer than two points")
        return
    crossings = field_line_crossings(results, problem, contours, rows)
    xs, es = field_line_with_crossings(rows, crossings)
    if window is not None:
        s = distance_along([(p[0], p[1]) for p in rows])
        inside = [si for si, p in zip(s, rows) if in_window(window, p[0], p[1])]
        lo, hi = (min(inside), max(inside)) if inside else (0.0, 0.0)
        es = [e if lo <= x <= hi else np.nan for x, e in zip(xs, es)]
    lengths = length_unit(max(xs) if xs else 1.0)
    unit = stress_unit(max([abs(e) for e in es if math.isfinite(e)] or [1.0]))
    fig, ax = plt.subplots(figsize=(10, 4))
    end = read_endings(results, "norvex.fld_end", 1)[0] if results.exists("norvex.fld_end") else None
    short = end is not None and is_cut_short(end)
    label = "field line from (%s, %s) to (%s, %s) %s" % (
        _plain(rows[0][0] * lengths.factor), _plain(rows[0][1] * lengths.factor), _plain(rows[-1][0] * lengths.factor),
        _plain(rows[-1][1] * lengths.factor), lengths.name)
    if end is not None:
        label += ending_label(end)
    x = [v * lengths.factor for v in xs]
    ax.plot(x, [e * unit.factor for e in es], color="tab:green", linestyle="--" if short else "-", label=label)
    if short:  # the line stops short of its physical end here
        ax.plot([x[-1]], [es[-1] * unit.factor], marker="x", markersize=8, color="tab:green", linestyle="none")
    for k, (c, r, z, b, e1, e2, _) in enumerate(crossings):
        ax.axvline(c * lengths.factor, color="tab:blue", linewidth=0.8, linestyle=":",
                   label="crossing of interface %d" % (b + 1) if k == 0 else None)
        eps1, eps2 = side_permittivity(problem, b, 1), side_permittivity(problem, b, 2)
        for e, eps, marker in ((e1, eps1, "o"), (e2, eps2, "s")):
            ax.plot([c * lengths.factor], [e * unit.factor], marker=marker, color="tab:blue", linestyle="none",
                    markersize=5, label="interface %d at (%s, %s) %s: %s%s" % (
                        b + 1, _plain(r * lengths.factor), _plain(z * lengths.factor), lengths.name, unit.text(e),
                        "" if eps is None else " (\u03b5r %g)" % eps))
    ax.set_xlabel("distance along the field line from its first point (%s)" % lengths.name)
    ax.set_ylabel("%sstress (%s)" % ("peak " if problem.ac else "", unit.name))
    ax.set_title("Stress along the field line")
    plain_ticks(ax.xaxis)
    plain_ticks(ax.yaxis)
    ax.grid(True, linewidth=0.3)
    place_legend_right(ax)
    fig.tight_layout()
    log.save(fig, "field_line_stress")


def colour_scale_top(field, r, z, problem):
    """The highest stress in the picture: of the map's grid, or the system's
    maximum when it lies inside the window."""
    top = float(np.nanmax(field)) if field.size else 0.0
    if problem.max_stress is not None:
        _, mr, mz, stress, _ = problem.max_stress
        if float(r.min()) <= mr <= float(r.max()) and float(z.min()) <= mz <= float(z.max()):
            top = max(top, stress)
    return top or 1.0


def conductor_interiors(problem, contours):
    """The regions inside the conductors: the metal regions of norvex.reg;
    without it, closed contours, and in an axisymmetric problem open ones
    whose ends lie on the axis (closed along it), that hold no other
    boundary."""
    if problem.regions is not None:
        return [path for path in (region_path(g) for g in problem.regions if g.kind == "metal") if path is not None]
    regions = []
    for b, points in enumerate(contours or []):
        if kind_of(problem, b) == DIELECTRIC or len(points) < 3:
            continue
        closed = _same(points[0], points[-1])
        scale = max(abs(c) for p in points for c in p) or 1.0
        on_axis = problem.axisymmetric and abs(points[0][0]) < 1e-9 * scale and abs(points[-1][0]) < 1e-9 * scale
        if closed or on_axis:
            path = Path(points)
            # A contour round another boundary (the outer conductor of a coaxial
            # arrangement) encloses a medium, not its metal.
            others = [q for c, pts in enumerate(contours) if c != b for q in pts]
            if not others or not path.contains_points(others).any():
                regions.append(path)
    return regions


def mask_conductors(r, z, values, regions):
    """values with NaN inside the conductors: no contour is drawn in the metal."""
    if not regions:
        return values
    grid = np.column_stack([np.ravel(r), np.ravel(z)])
    inside = np.zeros(grid.shape[0], dtype=bool)
    for region in regions:
        inside |= region.contains_points(grid)
    masked = np.array(values, dtype=float)
    masked[inside.reshape(masked.shape)] = np.nan
    return masked


def draw_field_map(results, problem, contours, log, window=None, stem="field_map"):
    r, z, potential, field = read_field_map(results)
    regions = conductor_interiors(problem, contours)
    potential = mask_conductors(r, z, potential, regions)
    view = window or (float(r.min()), float(r.max()), float(z.min()), float(z.max()))
    aspect = (view[3] - view[2]) / max(view[1] - view[0], 1e-30)
    fig, ax = plt.subplots(figsize=(min(12.0, max(5.0, 7.0 / aspect + 2.5)), 7.0))
    inside = (r >= view[0]) & (r <= view[1]) & (z >= view[2]) & (z <= view[3])
    sub = field[inside] if inside.any() else field
    top = colour_scale_top(sub, r[inside] if inside.any() else r, z[inside] if inside.any() else z, problem)
    unit = stress_unit(top)
    # The scale reaches the highest stress of the picture, so the critical
    # region is never saturated; its square root keeps the lower fields of
    # the rest of the map apart (the stress is singular at sharp edges).
    image = ax.pcolormesh(r, z, field * unit.factor, shading="gouraud", cmap="viridis",
                          norm=PowerNorm(0.5, vmin=0.0, vmax=top * unit.factor),
                          zorder=0, rasterized=True)  # an SVG of every grid cell would be tens of MB
    bar = fig.colorbar(image, ax=ax, shrink=0.8)
    bar.set_label("%s|E| (%s), square-root scale up to %s" % ("peak " if problem.ac else "", unit.name,
                                                             unit.text(top)))
    plain_ticks(bar.ax.yaxis)
    texts = []
    if np.isfinite(potential).any() and float(np.nanmax(potential)) > float(np.nanmin(potential)):
        volts = prefixed_unit(float(np.nanmax(np.abs(potential))), "V")
        lines = ax.contour(r, z, potential, levels=10, colors="white", linewidths=0.7, linestyles="solid",
                           zorder=2)  # dashes mean a line cut short elsewhere, not a negative potential
        # Not inline: a label left out below must not leave a gap in its line.
        labels = ax.clabel(lines, fontsize=7, fmt=lambda v: volts.text(v, 3), inline=False)
        texts += [(0, t) for t in labels]
        ax.plot([], [], color="white", linewidth=0.7, label="equipotentials")
    for k, region in enumerate(regions):
        ax.fill(region.vertices[:, 0], region.vertices[:, 1], color="0.75", zorder=1, label="metal" if k == 0 else None)
    shade_media(ax, problem, contours, hatch=True)
    if contours:
        draw_geometry(ax, problem, contours, plane_always=True, texts=texts, width=2.5)
    for b, points in enumerate(contours or []):
        if kind_of(problem, b) == DIELECTRIC:  # the interface in white beside its blue: seen on any colour
            ax.plot(*zip(*points), color="white", linewidth=4.5, zorder=2.5)
    mark_maximum(ax, problem)
    title = "Field map" + (", around the highest stress" if stem.endswith("_zoom") else "")
    lengths = picture_length_unit(contours, view)
    finish_geometry_axes(ax, problem, title, lengths, view)
    # The map's own window: the layout above may have widened the limits.
    ax.set_aspect("equal", adjustable="box")
    apply_window(ax, view)
    fig.tight_layout()
    thin_labels(fig, texts)
    leg = ax.get_legend()
    if leg:
        leg.get_frame().set_facecolor("0.85")
    log.save(fig, stem)


class Log:
    """What was written, skipped and found wrong."""

    def __init__(self, out_dir, formats):
        self.out_dir, self.formats = out_dir, formats
        self.written, self.errors = [], []

    def skip(self, text):
        print("skipped %s" % text)

    def error(self, e):
        if str(e) in self.errors:  # one bad file can spoil two pictures: say it once
            return
        self.errors.append(str(e))
        sys.stderr.write("ferrin_plot: %s\n" % e)

    def save(self, fig, stem):
        for fmt in self.formats:
            path = os.path.join(self.out_dir, "%s.%s" % (stem, fmt))
            # No date in the SVG and a fixed id salt: the same results give the same file.
            fig.savefig(path, dpi=150, metadata={"Date": None} if fmt == "svg" else None)
            self.written.append(path)
            print("wrote %s" % path)
        plt.close(fig)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="ferrin_plot.py",
        description="Pictures (PNG, SVG) of the results in a ferrinl results directory: contours coloured by "
                    "boundary kind with the equipotentials, field line, field vectors and equifield line over "
                    "them, the stress along every boundary, the field along lines, the stress along the field "
                    "line and the field map of ferrin_fieldmap. Whatever of these files is missing is skipped.",
        epilog="Pictures: contours, boundary_stress, field_along_lines, field_line_stress, field_map "
               "(each .png and/or .svg). Reads norvex.con, norvex.out (or norvex.in), fnam.in and the tables "
               "it names, norvex.eqp, norvex.eqp_cfg, norvex.eqp_end, norvex.fld, norvex.fld_end, norvex.vec, "
               "norvex.eqf, norvex.eqf_cfg, norvex.inc, norvex.reg, norvex.lin, norvex.lin_cfg, norvex.map. "
               "Exit status 1 when a file can not be read as its layout says or nothing can be drawn.")
    parser.add_argument("dir", nargs="?", default=".", help="the results directory (default: the current one)")
    parser.add_argument("--out", metavar="OUTDIR", help="where the pictures go (default: DIR)")
    parser.add_argument("--contours", action="store_true",
                        help="draw only contour_check: the contour file norvex.con alone, with node numbers, "
                             "direction of travel and the normal of side 1 (after ferrinl --check)")
    parser.add_argument("--mirror", action="store_true",
                        help="axisymmetric problems: draw the contours picture on both sides of the axis (lines, "
                             "fills, vectors and labels); without it the pictures start at r = 0")
    parser.add_argument("--window", nargs=4, type=float, metavar=("RMIN", "RMAX", "ZMIN", "ZMAX"),
                        help="draw every picture in this window (m): the geometry pictures show it, the curves "
                             "along boundaries and lines keep their parts inside it")
    parser.add_argument("--no-zoom", action="store_true",
                        help="no second picture NAME_zoom around the highest stress (drawn by default when it "
                             "lies in a feature smaller than 1/50 of the arrangement)")
    parser.add_argument("--format", default="png,svg", metavar="png,svg",
                        help="comma-separated picture formats (default: png,svg)")
    args = parser.parse_args(argv)
    formats = [f.strip().lower() for f in args.format.split(",") if f.strip()]
    bad = [f for f in formats if f not in FORMATS]
    if bad or not formats:
        parser.error("--format takes png and/or svg, not %s" % (",".join(bad) or "nothing"))
    args.formats = list(dict.fromkeys(formats))
    if args.window is not None:
        r0, r1, z0, z1 = args.window
        if not all(math.isfinite(v) for v in args.window) or not (r1 > r0 and z1 > z0):
            parser.error("--window takes RMIN RMAX ZMIN ZMAX with RMIN < RMAX and ZMIN < ZMAX")
    return args


def main(argv):
    args = parse_arguments(argv)
    if not os.path.isdir(args.dir):
        sys.stderr.write("ferrin_plot: %s is not a directory\n" % args.dir)
        return 1
    out_dir = args.out or args.dir
    try:
        os.makedirs(out_dir, exist_ok=True)
    except OSError as e:
        sys.stderr.write("ferrin_plot: can not create %s (%s)\n" % (out_dir, e.strerror))
        return 1
    plt.rcParams["svg.hashsalt"] = "ferrin"
    results = Results(args.dir)
    log = Log(out_dir, args.formats)

    notes, errors = [], []
    try:
        problem = read_problem(results, notes, errors)
    except PlotError as e:
        errors.append(e)
        problem = Problem()
    for n in notes:
        log.skip(n)
    for e in errors:
        log.error(e)

    try:
        problem.regions = read_regions(results)
    except PlotError as e:
        log.error(e)

    contours = None
    if results.exists("norvex.con"):
        try:
            contours = read_contours(results)
        except PlotError as e:
            log.error(e)
    else:
        log.skip("contours and boundary_stress: no norvex.con")

    if args.contours:
        if contours is not None:
            try:
                draw_contour_check(results, problem, contours, log, args.window)
            except PlotError as e:
                log.error(e)
        if log.errors:
            return 1
        if not log.written:
            sys.stderr.write("ferrin_plot: no norvex.con in %s: run ferrinl --check there first\n" % args.dir)
            return 1
        return 0

    steps = []
    if contours is not None:
        steps.append(lambda: draw_contour_picture(results, problem, contours, log, args.mirror, args.window))
        zoom = None if args.window is not None or args.no_zoom else zoom_window(problem, contours)
        if zoom is not None:
            steps.append(lambda: draw_contour_picture(results, problem, contours, log, args.mirror, zoom,
                                                      "contours_zoom"))
        if results.exists("fnam.in"):
            steps.append(lambda: draw_boundary_stress(results, problem, contours, log, args.window))
        else:
            log.skip("boundary_stress: no fnam.in naming the per-boundary tables")
    for name, stem, step in (
            ("norvex.lin", "field_along_lines", lambda: draw_field_along_lines(results, problem, log)),
            ("norvex.fld", "field_line_stress",
             lambda: draw_field_line_stress(results, problem, contours, log, args.window)),
            ("norvex.map", "field_map", lambda: draw_field_map(results, problem, contours, log, args.window))):
        if results.exists(name):
            steps.append(step)
            if name == "norvex.map" and contours is not None and args.window is None and not args.no_zoom:
                zoom = zoom_window(problem, contours)
                if zoom is not None:
                    steps.append(lambda: draw_field_map(results, problem, contours, log, zoom, "field_map_zoom"))
        else:
            log.skip("%s: no %s (%s writes it)" % (stem, name, MADE_BY[name]))
    for step in steps:
        try:
            step()
        except PlotError as e:
            log.error(e)
            plt.close("all")

    if log.errors:
        return 1
    if not log.written:
        sys.stderr.write("ferrin_plot: nothing to draw in %s (no norvex.con, norvex.lin, norvex.fld or norvex.map)\n"
                         % args.dir)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
