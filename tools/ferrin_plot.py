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


# ---- the problem: geometry, boundary kinds, maximum stress ----

class Problem:
    axisymmetric = True
    ac = False
    kinds = None      # per boundary 1, 2 or 3; None where unknown
    max_stress = None  # (node, r, z, stress, time instant in degrees or None)
    permittivities = None  # per boundary (side 1, side 2) of an interface, from the echo


def read_problem(results, notes, errors):
    """Geometry and boundary kinds from the echo in norvex.out, else from the
    header of norvex.in; the maximum stress from norvex.out. Appends what was
    not found to notes and unreadable reports to errors."""
    problem = Problem()
    if results.exists("norvex.out"):
        lines = results.lines("norvex.out")
        kinds, permittivities, current = {}, {}, None
        for line in lines:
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
    count = len(rows[0]) // 2 if rows else 0
    lines = [[] for _ in range(count)]
    for number, row in enumerate(rows, 1):
        if len(row) != 2 * count:
            raise PlotError("%s, line %d: %d values, expected %d" % (name, number, len(row), 2 * count))
        for i, p in enumerate(_pairs(row, name, number)):
            lines[i].append(p)
    percents = [None] * count
    if results.exists("norvex.eqp_cfg"):
        cfg = [v for row in results.table("norvex.eqp_cfg") for v in row]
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

def axis_names(problem):
    return ("r (m)", "z (m)") if problem.axisymmetric else ("x (m)", "y (m)")


def draw_geometry(ax, problem, contours, labels=True, width=2.0, plane_always=False):
    # The ground plane joins the view unless the contours lie far above it,
    # where it would shrink them to a dot; the legend still names it.
    z_all = [p[1] for points in contours for p in points]
    z_lo, z_hi = (min(z_all), max(z_all)) if z_all else (0.0, 0.0)
    if plane_always or z_lo <= PLANE_IN_VIEW * (z_hi - z_lo):
        ax.axhline(0.0, color="0.45", linewidth=3, zorder=1, label="ground plane" if labels else None)
    elif labels:
        ax.plot([], [], color="0.45", linewidth=3, label="ground plane z = 0 (below the view)")
    shown = set()
    for b, points in enumerate(contours):
        colour, name = KIND_STYLE[kind_of(problem, b)]
        r, z = zip(*points)
        label = name if labels and name not in shown else None
        shown.add(name)
        ax.plot(r, z, color=colour, linewidth=width, label=label, zorder=3)
        if labels:
            mid = points[len(points) // 2]
            ax.annotate(str(b + 1), mid, textcoords="offset points", xytext=(4, 4), color=colour, fontsize=8)


def mark_maximum(ax, problem):
    if problem.max_stress is None:
        return
    node, r, z, stress, instant = problem.max_stress
    text = "max. stress %.4g V/m, node %d" % (stress, node)
    if instant is not None:
        text += ", at %.1f deg" % instant
    ax.plot([r], [z], marker="*", markersize=14, color="gold", markeredgecolor="black", linestyle="none",
            zorder=6, label=text)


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


def draw_symmetry_axis(ax, problem):
    if problem.axisymmetric:
        ax.axvline(0.0, color="0.3", linewidth=0.9, linestyle="-.", zorder=2, label="symmetry axis r = 0")


def finish_geometry_axes(ax, problem, title):
    x, y = axis_names(problem)
    ax.set_xlabel(x)
    ax.set_ylabel(y)
    ax.set_aspect("equal", adjustable="datalim")
    ax.set_title(title)
    ax.grid(True, linewidth=0.3)
    draw_symmetry_axis(ax, problem)
    place_legend(ax)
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


def shade_dielectrics(ax, problem, contours):
    """Each dielectric region in a grey that darkens with its permittivity."""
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
        ax.fill([p[0] for p in polygon], [p[1] for p in polygon], color=str(max(0.4, min(0.95, shade))),
                zorder=0, label=label)


def mirror_about_axis(ax):
    """The whole cross-section: every drawn line again at -r."""
    for line in list(ax.lines):
        r, z = line.get_data()
        if len(r) == 0 or line.get_transform() != ax.transData:  # the plane spans the view already
            continue
        ax.plot([-float(v) for v in r], z, color=line.get_color(), linestyle=line.get_linestyle(),
                linewidth=line.get_linewidth(), marker=line.get_marker(), markersize=line.get_markersize(),
                markerfacecolor=line.get_markerfacecolor(), markeredgecolor=line.get_markeredgecolor(),
                zorder=line.get_zorder())
    for patch in list(ax.patches):
        vertices = patch.get_xy()
        ax.fill(-vertices[:, 0], vertices[:, 1], color=patch.get_facecolor(), zorder=patch.get_zorder())


def draw_contour_picture(results, problem, contours, log, mirror=False):
    fig, ax = plt.subplots(figsize=(8, 8))
    shade_dielectrics(ax, problem, contours)
    draw_geometry(ax, problem, contours)
    overlays = [
        ("norvex.eqp", "equipotentials", draw_equipotentials),
        ("norvex.fld", "field line", draw_field_line),
        ("norvex.vec", "field vectors", draw_vectors),
        ("norvex.eqf", "equifield line", draw_equifield),
    ]
    for name, what, draw in overlays:
        if not results.exists(name):
            log.skip("contours: no %s drawn (no %s; %s writes it)" % (what, name, MADE_BY[name]))
            continue
        try:
            if not draw(ax, results, problem, contours):
                log.skip("contours: no %s drawn (%s holds none)" % (what, name))
        except PlotError as e:
            log.error(e)
    mark_maximum(ax, problem)
    if mirror and problem.axisymmetric:
        mirror_about_axis(ax)
    finish_geometry_axes(ax, problem, "Contours (mirrored about the axis)" if mirror and problem.axisymmetric
                         else "Contours")
    log.save(fig, "contours")


def _closed(points):
    return len(points) > 2 and _same(points[0], points[-1])


def _label_step(nodes):
    """A round step that puts about ten node numbers on a boundary."""
    for step in (1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000):
        if nodes <= 10 * step:
            return step
    return 200000


def draw_contour_check(results, problem, contours, log):
    """The contours alone: what "ferrinl --check" wrote, to see before solving
    whether the boundaries run and face as intended."""
    fig, ax = plt.subplots(figsize=(8, 8))
    draw_geometry(ax, problem, contours, plane_always=True)
    all_points = [p for points in contours for p in points]
    r_all, z_all = [p[0] for p in all_points], [p[1] for p in all_points]
    size = max(max(r_all) - min(r_all), max(z_all) - min(z_all), 1e-12)
    arrow = 0.06 * size
    first_node = 0
    normal_shown = False
    for b, points in enumerate(contours):
        colour, _ = KIND_STYLE[kind_of(problem, b)]
        nodes = len(points) - 1 if _closed(points) else len(points)
        step = _label_step(nodes)
        for k in range(nodes):
            if k % step == 0 or k == nodes - 1:
                ax.plot([points[k][0]], [points[k][1]], marker="o", markersize=3, color=colour, zorder=4)
                ax.annotate(str(first_node + k), points[k], textcoords="offset points", xytext=(3, -9),
                            color=colour, fontsize=7)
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
                ax.annotate("side 1", (mr + arrow * tz, mz - arrow * tr), textcoords="offset points",
                            xytext=(2, 2), fontsize=7)
                normal_shown = True
        first_node += nodes
    if normal_shown:
        ax.plot([], [], color="black", linestyle="--", linewidth=1.0, label="normal of side 1 (dielectric 1)")
        ax.plot([], [], color="0.3", marker=r"$\rightarrow$", linestyle="none", markersize=10,
                label="direction of travel (increasing node numbers)")
    finish_geometry_axes(ax, problem, "Contours of norvex.con, node numbers at intervals")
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


def draw_equifield(ax, results, problem, contours):
    pieces = read_equifield(results)
    for k, piece in enumerate(pieces):
        ax.plot([p[0] for p in piece], [p[1] for p in piece], color="tab:purple", linewidth=1.2,
                marker="." if len(piece) == 1 else None, label="equifield line" if k == 0 else None, zorder=4)
    return bool(pieces)


def distance_along(points):
    s = [0.0]
    for p, q in zip(points, points[1:]):
        s.append(s[-1] + math.hypot(q[0] - p[0], q[1] - p[1]))
    return s


def draw_boundary_stress(results, problem, contours, log):
    tables, notes = read_boundary_tables(results, problem, len(contours))
    for n in notes:
        log.skip("boundary_stress: " + n)
    shown = [(b, t) for b, t in enumerate(tables) if t]
    if not shown:
        log.skip("boundary_stress: no per-boundary table to draw")
        return
    fig, axes = plt.subplots(len(shown), 1, figsize=(8, 3.2 * len(shown)), squeeze=False)
    peak = "peak " if problem.ac else ""
    for ax, (b, per_side) in zip(axes[:, 0], shown):
        points = contours[b]
        for side, (name, rows) in sorted(per_side.items()):
            along = distance_along(points)
            if len(rows) <= len(along):
                x, xlabel = along[:len(rows)], "distance along boundary %d from its first node (m)" % (b + 1)
            else:
                x, xlabel = [row[0] for row in rows], "node of boundary %d (1 = first)" % (b + 1)
            style = "-" if side == 1 else "--"
            suffix = "" if len(per_side) == 1 and kind_of(problem, b) != DIELECTRIC else ", side %d" % side
            # The resultant is drawn wider: on a conductor the normal stress lies on it.
            for column, what, colour, width in ((2, "resultant", "black", 3.0), (3, "normal", "tab:red", 1.2),
                                                (4, "tangential", "tab:blue", 1.2)):
                ax.plot(x, [row[column] for row in rows], linestyle=style, color=colour, linewidth=width,
                        label="%s%s (%s)" % (what, suffix, name))
            top = max(range(len(rows)), key=lambda k: abs(rows[k][2]))
            ax.plot([x[top]], [rows[top][2]], marker="*", markersize=12, color="gold", markeredgecolor="black",
                    linestyle="none", label="highest %s%.4g V/m%s" % (peak, rows[top][2], suffix))
            ax.set_xlabel(xlabel)
        colour, kind = KIND_STYLE[kind_of(problem, b)]
        ax.set_title("Boundary %d (%s)" % (b + 1, kind), color=colour)
        ax.set_ylabel("%sstress (V/m)" % peak)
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
    for i in range(count):
        x = samples
        if ends is not None:
            # The samples are equally spaced from the start (sample 1) to the end (the last).
            length = math.hypot(ends[i][2] - ends[i][0], ends[i][3] - ends[i][1])
            x = [length * (k - 1) / max(1, len(rows) - 1) for k in samples]
        label = "line %d" % (i + 1)
        if ends is not None:
            label += ": (%.4g, %.4g) to (%.4g, %.4g) m" % tuple(ends[i])
        top.plot(x, [row[1 + 2 * i] for row in rows], label=label)
        bottom.plot(x, [row[2 + 2 * i] for row in rows], label=label)
    top.set_ylabel("|potential| (V)")
    bottom.set_ylabel("%sstress (V/m)" % peak)
    if ends is not None:
        bottom.set_xlabel("distance along the line from its start point (m)")
    else:
        bottom.set_xlabel("sample along the line (1 = start point, %d = end point)" % len(rows))
    top.set_title("Field along lines")
    for ax in (top, bottom):
        ax.grid(True, linewidth=0.3)
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=8)
    fig.tight_layout()
    log.save(fig, "field_along_lines")


def draw_field_line_stress(results, problem, log):
    rows = read_field_line(results)
    if len(rows) < 2:
        log.skip("field_line_stress: norvex.fld holds fewer than two points")
        return
    s = distance_along([(p[0], p[1]) for p in rows])
    fig, ax = plt.subplots(figsize=(8, 4))
    end = read_endings(results, "norvex.fld_end", 1)[0] if results.exists("norvex.fld_end") else None
    short = end is not None and is_cut_short(end)
    label = "field line from (%.4g, %.4g) to (%.4g, %.4g) m" % (rows[0][0], rows[0][1], rows[-1][0], rows[-1][1])
    if end is not None:
        label += ending_label(end)
    ax.plot(s, [p[2] for p in rows], color="tab:green", linestyle="--" if short else "-", label=label)
    if short:  # the line stops short of its physical end here
        ax.plot([s[-1]], [rows[-1][2]], marker="x", markersize=8, color="tab:green", linestyle="none")
    ax.set_xlabel("distance along the field line from its first point (m)")
    ax.set_ylabel("%sstress (V/m)" % ("peak " if problem.ac else ""))
    ax.set_title("Stress along the field line")
    ax.grid(True, linewidth=0.3)
    ax.legend(loc="best", fontsize=8)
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
    """The regions inside the conductors: closed contours, and in an
    axisymmetric problem open ones whose ends lie on the axis (closed along
    it)."""
    regions = []
    for b, points in enumerate(contours or []):
        if kind_of(problem, b) == DIELECTRIC or len(points) < 3:
            continue
        closed = _same(points[0], points[-1])
        scale = max(abs(c) for p in points for c in p) or 1.0
        on_axis = problem.axisymmetric and abs(points[0][0]) < 1e-9 * scale and abs(points[-1][0]) < 1e-9 * scale
        if closed or on_axis:
            regions.append(Path(points))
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


def draw_field_map(results, problem, contours, log):
    r, z, potential, field = read_field_map(results)
    regions = conductor_interiors(problem, contours)
    potential = mask_conductors(r, z, potential, regions)
    aspect = float(z.max() - z.min()) / float(r.max() - r.min())
    fig, ax = plt.subplots(figsize=(min(12.0, max(5.0, 7.0 / aspect + 2.5)), 7.0))
    top = colour_scale_top(field, r, z, problem)
    # The scale reaches the highest stress of the picture, so the critical
    # region is never saturated; its square root keeps the lower fields of
    # the rest of the map apart (the stress is singular at sharp edges).
    image = ax.pcolormesh(r, z, field, shading="gouraud", cmap="viridis", norm=PowerNorm(0.5, vmin=0.0, vmax=top),
                          zorder=0, rasterized=True)  # an SVG of every grid cell would be tens of MB
    bar = fig.colorbar(image, ax=ax, shrink=0.8)
    bar.set_label("%s|E| (V/m), square-root scale up to %.4g V/m" % ("peak " if problem.ac else "", top))
    if np.isfinite(potential).any() and float(np.nanmax(potential)) > float(np.nanmin(potential)):
        lines = ax.contour(r, z, potential, levels=10, colors="white", linewidths=0.7, linestyles="solid",
                           zorder=2)  # dashes mean a line cut short elsewhere, not a negative potential
        ax.clabel(lines, fontsize=7, fmt="%.4g V")
        ax.plot([], [], color="white", linewidth=0.7, label="equipotentials")
    for region in regions:
        ax.fill(region.vertices[:, 0], region.vertices[:, 1], color="0.75", zorder=1)
    if contours:
        draw_geometry(ax, problem, contours, plane_always=True)
    mark_maximum(ax, problem)
    ax.set_xlim(float(r.min()), float(r.max()))
    ax.set_ylim(float(z.min()), float(z.max()))
    finish_geometry_axes(ax, problem, "Field map")
    # The map's own window: the layout above may have widened the limits.
    ax.set_aspect("equal", adjustable="box")
    ax.set_xlim(float(r.min()), float(r.max()))
    ax.set_ylim(float(z.min()), float(z.max()))
    fig.tight_layout()
    leg = ax.get_legend()
    if leg:
        leg.get_frame().set_facecolor("0.85")
    log.save(fig, "field_map")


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
               "norvex.eqf, norvex.lin, norvex.lin_cfg, norvex.map. Exit status 1 when a file can not be read as its layout says or nothing can be drawn.")
    parser.add_argument("dir", nargs="?", default=".", help="the results directory (default: the current one)")
    parser.add_argument("--out", metavar="OUTDIR", help="where the pictures go (default: DIR)")
    parser.add_argument("--contours", action="store_true",
                        help="draw only contour_check: the contour file norvex.con alone, with node numbers, "
                             "direction of travel and the normal of side 1 (after ferrinl --check)")
    parser.add_argument("--mirror", action="store_true",
                        help="axisymmetric problems: draw the contours picture on both sides of the axis")
    parser.add_argument("--format", default="png,svg", metavar="png,svg",
                        help="comma-separated picture formats (default: png,svg)")
    args = parser.parse_args(argv)
    formats = [f.strip().lower() for f in args.format.split(",") if f.strip()]
    bad = [f for f in formats if f not in FORMATS]
    if bad or not formats:
        parser.error("--format takes png and/or svg, not %s" % (",".join(bad) or "nothing"))
    args.formats = list(dict.fromkeys(formats))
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
                draw_contour_check(results, problem, contours, log)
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
        steps.append(lambda: draw_contour_picture(results, problem, contours, log, args.mirror))
        if results.exists("fnam.in"):
            steps.append(lambda: draw_boundary_stress(results, problem, contours, log))
        else:
            log.skip("boundary_stress: no fnam.in naming the per-boundary tables")
    for name, stem, step in (
            ("norvex.lin", "field_along_lines", lambda: draw_field_along_lines(results, problem, log)),
            ("norvex.fld", "field_line_stress", lambda: draw_field_line_stress(results, problem, log)),
            ("norvex.map", "field_map", lambda: draw_field_map(results, problem, contours, log))):
        if results.exists(name):
            steps.append(step)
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
