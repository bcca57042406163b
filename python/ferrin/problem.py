"""Problems in code: boundaries and their segments, written as the text of
norvex.in (and the table names as fnam.in), or read from that text through
the solver's own reader and contour checks."""

import copy
import dataclasses
import math
import operator
import os
import re
from typing import Dict, List, Optional, Sequence, Tuple, Union

from . import _ferrin

FIELD_TYPES = {"dc": 0, "ac": 1, "ac_resistive": 2}
GEOMETRIES = {"planar": 0, "axisymmetric": 1}
CONDUCTOR, INTERFACE, FLOATING = 1, 2, 3
# An insulator's resistivity: what the solver takes where none is given.
NO_CONDUCTION = 1e25
# The segment kinds as the solver's reader knows them (number, echo name,
# the labels of the fixed values and of the two parameters), and the number
# of fixed values of each: 1 {z}, 2 {r}, 3 {r, alpha}, 4 {rc, zc, A, B},
# 5 {r1, z1}.
SEGMENT_KINDS = {kind["kind"]: kind for kind in _ferrin.segment_kinds()}
FIXED_COUNT = {number: len(kind["fixed"]) for number, kind in SEGMENT_KINDS.items()}
# Straight parts of a rounded outline shorter than this many metres are left out:
# the arcs on either side meet there.
NO_LENGTH = 1e-12


def _number(x) -> str:
    # The shortest text that reads back as the same double.
    return repr(float(x))


def _integer(x, what) -> int:
    try:
        return operator.index(x)
    except TypeError:
        raise TypeError("%s must be an integer, got %r" % (what, x)) from None


@dataclasses.dataclass
class Segment:
    """One segment block: kind 1 to 5, its element count, its fixed values
    and its starting and ending parameters, as the problem file gives them
    (metres and degrees). surface_resistivity (Ohm) is written for the
    interfaces of an a.c. capacitive-resistive problem only."""
    kind: int
    elements: int
    fixed: Tuple[float, ...]
    start: float
    end: float
    surface_resistivity: Optional[float] = None
    # The builder call that made the segment, for messages ("arc(0.0, 2.0, ...)").
    call: Optional[str] = dataclasses.field(default=None, compare=False, repr=False)

    def values(self, with_surface_resistivity: bool) -> List[str]:
        kind = _integer(self.kind, "segment kind")
        out = [str(kind), str(_integer(self.elements, "number of elements"))]
        if with_surface_resistivity:
            rho = NO_CONDUCTION if self.surface_resistivity is None else self.surface_resistivity
            out.append(_number(rho))
        if kind in FIXED_COUNT and len(self.fixed) != FIXED_COUNT[kind]:
            known = SEGMENT_KINDS[kind]
            raise ValueError("a segment of kind %d (%s) has %d fixed values (%s), got %d"
                             % (kind, known["name"], FIXED_COUNT[kind], ", ".join(known["fixed"]),
                                len(self.fixed)))
        out += [_number(v) for v in self.fixed]
        out += [_number(self.start), _number(self.end)]
        return out


@dataclasses.dataclass
class Boundary:
    """A conductor at a known potential (type 1), a dielectric interface
    (type 2) or a floating conductor (type 3), with its segments in the
    direction of travel: the normal, and dielectric 1, are on its right.

    names: the two table names of fnam.in (side 1, side 2), or None for
    b<k>s1 and b<k>s2. name: the boundary's own name in code (results are
    looked up by it, messages give it), unrelated to the table names."""
    type: int
    closed: bool = False
    potential: float = 0.0        # V, type 1
    phase: float = 0.0            # degrees, type 1 in an a.c. problem
    permittivity1: float = 1.0    # type 2: relative, dielectric 1 (the normal's side)
    permittivity2: float = 1.0    # type 2: dielectric 2
    resistivity1: float = NO_CONDUCTION  # Ohm.m, type 2 in a capacitive-resistive problem
    resistivity2: float = NO_CONDUCTION
    segments: List[Segment] = dataclasses.field(default_factory=list)
    names: Optional[Tuple[str, str]] = None
    name: Optional[str] = None

    def _add(self, kind, elements, fixed, start, end, surface_resistivity, call=None):
        self.segments.append(Segment(kind, elements, tuple(float(v) for v in fixed), float(start), float(end),
                                     surface_resistivity, call))
        return self

    # Each returns the boundary, so that segments can be chained.
    def line_r(self, z, r_start, r_end, elements, surface_resistivity=None):
        """Kind 1: a line parallel to the r axis at height z."""
        return self._add(1, elements, (z,), r_start, r_end, surface_resistivity,
                         _call("line_r", z, r_start, r_end, elements))

    def line_z(self, r, z_start, z_end, elements, surface_resistivity=None):
        """Kind 2: a line perpendicular to the r axis at radius r."""
        return self._add(2, elements, (r,), z_start, z_end, surface_resistivity,
                         _call("line_z", r, z_start, z_end, elements))

    def line_angled(self, r, alpha, z_start, z_end, elements, surface_resistivity=None):
        """Kind 3: a line through r at z_start, direction alpha (degrees)."""
        return self._add(3, elements, (r, alpha), z_start, z_end, surface_resistivity,
                         _call("line_angled", r, alpha, z_start, z_end, elements))

    def arc(self, rc, zc, a, b, start, end, elements, surface_resistivity=None):
        """Kind 4: an elliptic arc about (rc, zc), semi-axes a along r and b
        along z, from angle start to angle end (degrees, counter-clockwise
        from +r)."""
        return self._add(4, elements, (rc, zc, a, b), start, end, surface_resistivity,
                         _call("arc", rc, zc, a, b, start, end, elements))

    def rounded_path(self, points: Sequence[Tuple[float, float]], radius: Union[float, Sequence[float]],
                     element_length: float, surface_resistivity=None):
        """Straight lines through `points` (r, z) with every inner corner
        rounded by an arc of `radius` (one for all corners, or one per inner
        corner; 0 keeps the corner sharp) that is tangent to both lines: no
        kink where line and arc meet. Written as ordinary segments (kind 5
        lines, kind 4 arcs), each with elements of about element_length.
        A straight part that the two arcs beside it use up entirely is left
        out. Returns the boundary."""
        pts = [_tidy((float(p[0]), float(p[1])), 1.0) for p in points]
        if len(pts) < 2:
            raise ValueError("rounded_path needs two points or more, got %d" % len(pts))
        corners = len(pts) - 2
        radii = [float(radius)] * corners if not hasattr(radius, "__len__") else [float(v) for v in radius]
        if len(radii) != corners:
            raise ValueError("rounded_path: %d radii for %d inner corners" % (len(radii), corners))
        if not element_length > 0.0:
            raise ValueError("rounded_path: element_length must be above 0, got %r" % element_length)
        call = _call("rounded_path", pts, radius, element_length)

        def count(length):
            return max(1, int(math.ceil(length / element_length - 1e-9)))

        scale = max(abs(c) for p in pts for c in p) or 1.0
        position = pts[0]
        for k in range(1, len(pts) - 1):
            p, a, b = pts[k], pts[k - 1], pts[k + 1]
            u = _unit(a, p)
            v = _unit(p, b)
            turn = math.atan2(u[0] * v[1] - u[1] * v[0], u[0] * v[0] + u[1] * v[1])
            r = radii[k - 1]
            if r <= 0.0 or abs(turn) < 1e-12:
                self._straight(position, p, count, surface_resistivity, call)
                position = p
                continue
            d = r * math.tan(abs(turn) / 2.0)
            if d > math.dist(position, p) * (1 + 1e-9) or d > math.dist(p, b) * (1 + 1e-9):
                raise ValueError("rounded_path: the radius %g at corner %d (%g, %g) does not fit its lines"
                                 % (r, k, p[0], p[1]))
            t1 = _tidy((p[0] - u[0] * d, p[1] - u[1] * d), scale)
            t2 = _tidy((p[0] + v[0] * d, p[1] + v[1] * d), scale)
            side = 1.0 if turn > 0.0 else -1.0  # the centre on the left of travel for a left turn
            centre = _tidy((t1[0] - side * u[1] * r, t1[1] + side * u[0] * r), scale)
            start, end = _tidy((math.degrees(math.atan2(t1[1] - centre[1], t1[0] - centre[0])),
                                math.degrees(math.atan2(t1[1] - centre[1], t1[0] - centre[0]) + turn)), 360.0)
            self._straight(position, t1, count, surface_resistivity, call)
            self._add(4, count(r * abs(turn)), (centre[0], centre[1], r, r), start, end, surface_resistivity, call)
            position = t2
        self._straight(position, pts[-1], count, surface_resistivity, call)
        return self

    def _straight(self, p, q, count, surface_resistivity, call):
        length = math.dist(p, q)
        if length > NO_LENGTH:
            self._add(5, count(length), p, q[0], q[1], surface_resistivity, call)

    def line(self, r1, z1, r2, z2, elements, surface_resistivity=None):
        """Kind 5: the straight line from (r1, z1) to (r2, z2)."""
        return self._add(5, elements, (r1, z1), r2, z2, surface_resistivity,
                         _call("line", r1, z1, r2, z2, elements))


def _call(name, *args) -> str:
    return "%s(%s)" % (name, ", ".join(repr(a) for a in args))


def _located_error(error, message):
    """A ProblemError like error, with another message and the same echo."""
    located = _ferrin.ProblemError(message)
    located.echo = getattr(error, "echo", "")
    return located


def _tidy(values, scale):
    """Computed coordinates and angles to 15 digits, and 0 where rounding
    left a trace of a zero: the text reads as the values meant."""
    return tuple(0.0 if abs(v) < 1e-13 * scale else float("%.15g" % v) for v in values)


def _unit(p, q):
    length = math.dist(p, q)
    if length == 0.0:
        raise ValueError("rounded_path: two consecutive points coincide at (%g, %g)" % p)
    return ((q[0] - p[0]) / length, (q[1] - p[1]) / length)


class Problem:
    """A field problem: field type, geometry, external field, frequency and
    boundaries in file order.

    field_type: 0 or "dc", 1 or "ac" (capacitive, 50 Hz), 2 or
    "ac_resistive" (capacitive-resistive at `frequency`). geometry: 1 or
    "axisymmetric", 0 or "planar" (any integer other than 1 is planar).
    external_field: V/m along z."""

    def __init__(self, field_type=0, geometry=1, external_field=0.0, frequency=50.0):
        self.field_type = FIELD_TYPES.get(field_type, field_type)
        self.geometry = GEOMETRIES.get(geometry, geometry)
        self.external_field = external_field
        self.frequency = frequency
        self.boundaries: List[Boundary] = []

    # ---- building ----
    def add_conductor(self, potential, phase=0.0, closed=False, names=None, name=None) -> Boundary:
        return self._add(Boundary(CONDUCTOR, closed, potential=potential, phase=phase, names=names, name=name))

    def add_interface(self, permittivity1, permittivity2, resistivity1=NO_CONDUCTION,
                      resistivity2=NO_CONDUCTION, closed=False, names=None, name=None) -> Boundary:
        return self._add(Boundary(INTERFACE, closed, permittivity1=permittivity1, permittivity2=permittivity2,
                                  resistivity1=resistivity1, resistivity2=resistivity2, names=names, name=name))

    def add_floating(self, closed=False, names=None, name=None) -> Boundary:
        return self._add(Boundary(FLOATING, closed, names=names, name=name))

    def _add(self, boundary):
        if boundary.name is not None:
            if not isinstance(boundary.name, str) or not boundary.name:
                raise TypeError("a boundary's name is a non-empty string, got %r" % (boundary.name,))
            if boundary.name in self.names():
                raise ValueError("a boundary named %r exists already" % boundary.name)
        self.boundaries.append(boundary)
        return boundary

    def names(self) -> List[Optional[str]]:
        """The boundaries' names in file order (None where none was given)."""
        return [b.name for b in self.boundaries]

    def boundary(self, name: str) -> Boundary:
        """The boundary of that name."""
        for b in self.boundaries:
            if b.name == name:
                return b
        raise KeyError("no boundary named %r (the names are %s)" % (name, [n for n in self.names() if n]))

    # ---- the usual shapes, written as ordinary segments ----
    def add_rounded_plate(self, potential, radius, z, thickness, element_length, edge_radius=None,
                          junctions=(), name=None, **conductor) -> Boundary:
        """A plate electrode of `thickness` with its lower face at height z
        and its edge rounded (by default a half round, edge_radius =
        thickness / 2, tangent to both faces). Axisymmetric: a disc of
        `radius` from the axis, its lower face travelled outwards first.
        Planar: a strip from -radius to radius, closed. junctions: radii on
        the lower face where interfaces end (a node is placed there)."""
        rounding = thickness / 2.0 if edge_radius is None else float(edge_radius)
        plate = self.add_conductor(potential, closed=self.geometry != 1, name=name, **conductor)
        lower = [(float(j), z) for j in sorted(junctions)]
        if self.geometry == 1:
            points = [(0.0, z)] + lower + [(radius, z), (radius, z + thickness), (0.0, z + thickness)]
            plate.rounded_path(points, [0.0] * len(lower) + [rounding, rounding], element_length)
        else:
            points = [(-radius, z + thickness / 2.0), (-radius, z)] + lower + [
                (radius, z), (radius, z + thickness), (-radius, z + thickness), (-radius, z + thickness / 2.0)]
            plate.rounded_path(points, [rounding] + [0.0] * len(lower) + [rounding] * 3, element_length)
        return plate

    def add_rod(self, potential, radius, z_tip, z_top, element_length, name=None, **conductor) -> Boundary:
        """An axisymmetric rod of `radius` on the axis from z_tip up to z_top,
        both ends balls of the rod's radius (tangent to its side): from the
        axis at the tip, up the side, back to the axis at the top."""
        if self.geometry != 1:
            raise ValueError("add_rod draws an axisymmetric rod; a planar problem takes rounded_path")
        if not z_top - z_tip > 2.0 * radius:
            raise ValueError("add_rod: the rod from %g to %g m is shorter than its two ball ends" % (z_tip, z_top))
        rod = self.add_conductor(potential, name=name, **conductor)
        return rod.rounded_path([(0.0, z_tip), (radius, z_tip), (radius, z_top), (0.0, z_top)], radius,
                                element_length)

    def copy(self) -> "Problem":
        return copy.deepcopy(self)

    # ---- the files ----
    def to_text(self) -> str:
        """The problem as the text of norvex.in (one block a line)."""
        return self._text_and_sources()[0]

    def _text_and_sources(self) -> Tuple[str, Dict[int, str]]:
        """The text of norvex.in and, per line (from 1) of a boundary or a
        segment, where the builder made it, for messages."""
        ft = _integer(self.field_type, "field type")
        lines = ["%d %d 0 %s" % (ft, _integer(self.geometry, "geometry"), _number(self.external_field))]
        if ft == 2:
            lines.append(_number(self.frequency))
        lines.append(str(len(self.boundaries)))
        lines.append(" ".join(str(_integer(b.type, "boundary type")) for b in self.boundaries))
        sources = {}
        for k, b in enumerate(self.boundaries, start=1):
            head = ["1" if b.closed else "0", str(len(b.segments))]
            if b.type == CONDUCTOR:
                head.append(_number(b.potential))
                if ft != 0:
                    head.append(_number(b.phase))
            elif b.type == INTERFACE:
                head += [_number(b.permittivity1), _number(b.permittivity2)]
                if ft == 2:
                    head += [_number(b.resistivity1), _number(b.resistivity2)]
            lines.append(" ".join(head))
            where = "boundary %d" % k + (" (%r)" % b.name if b.name else "")
            sources[len(lines)] = where
            for j, seg in enumerate(b.segments, start=1):
                lines.append(" ".join(seg.values(b.type == INTERFACE and ft == 2)))
                sources[len(lines)] = "%s, segment %d" % (where, j) + (" (%s)" % seg.call if seg.call else "")
        return "\n".join(lines) + "\n", sources

    def locate(self, message: str, sources: Optional[Dict[int, str]] = None) -> str:
        """A message of the reader or the contour checks about the text of
        this problem, told by the boundary and segment of the builder
        instead of a line of a norvex.in that was never written."""
        if sources is None:
            sources = self._text_and_sources()[1]

        def replace(m):
            line = int(m.group(2))
            where = sources.get(line)
            if where is None:
                return "%sthe problem built in code (line %d of its text)%s" % (m.group(1), line, m.group(3))
            return "%sthe problem built in code, %s%s" % (m.group(1), where, m.group(3))

        text = re.sub(r"(Error in |^|\b)norvex\.in, line (\d+)(: )(?:boundary \d+(?:, segment \d+)?: )?",
                      replace, message, count=1)
        return text

    def _checked(self, call):
        """call(text) with the messages of a refusal told by the builder's calls."""
        text, sources = self._text_and_sources()
        try:
            return call(text)
        except _ferrin.ProblemError as error:
            raise _located_error(error, self.locate(str(error), sources)) from None

    def names_text(self) -> str:
        """The table names as the text of fnam.in: two words per boundary."""
        words = []
        for k, b in enumerate(self.boundaries, start=1):
            pair = b.names or ("b%ds1" % k, "b%ds2" % k)
            if len(pair) != 2 or any(not w or any(c.isspace() for c in w) for w in pair):
                raise ValueError("boundary %d: names must be two words without blanks, got %r" % (k, pair))
            words += list(pair)
        return " ".join(words) + "\n"

    def check(self) -> List[str]:
        """Reads the text back through the solver's reader and contour
        checks (what `ferrinl --check` does). Returns the reader's warnings;
        raises ProblemError with the located message."""
        text, sources = self._text_and_sources()
        warnings = self._checked(lambda t: _ferrin.parse(t, True))["warnings"]
        return [self.locate(w, sources) for w in warnings]

    def nodes(self) -> int:
        """The number of nodes the solver places."""
        return self._checked(lambda t: _ferrin.parse(t, False))["nodes"]

    @classmethod
    def from_text(cls, text: str, names: Optional[str] = None, check: bool = True) -> "Problem":
        """A problem from the text of norvex.in, read by the solver's reader
        (and, with check, its contour checks): ProblemError for what the
        command line refuses. names: the text of fnam.in (optional).
        The stored-results flag is not kept: a Problem is always solved."""
        parsed = _ferrin.parse(text, check)
        return cls._from_values(parsed, names)

    @classmethod
    def from_file(cls, path, names: Optional[str] = None, check: bool = True) -> "Problem":
        """A problem from a norvex.in file; the table names from the fnam.in
        beside it when there is one (or from the text `names`)."""
        path = os.fspath(path)
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
        if names is None:
            beside = os.path.join(os.path.dirname(path), "fnam.in")
            if os.path.isfile(beside):
                with open(beside, encoding="utf-8", errors="surrogateescape") as f:
                    names = f.read()
        return cls.from_text(text, names, check)

    @classmethod
    def _from_values(cls, parsed, names):
        # The values in file order, as the reader converted them (the
        # stored-results flag left out); the segments as the reader recorded them.
        v = parsed["values"]
        ft, geometry = int(v[0]), int(v[1])
        problem = cls(ft, geometry, v[2])
        i = 3
        if ft == 2:
            problem.frequency = v[3]
            i = 4
        count = int(v[i])
        i += 1 + count
        segments = iter(parsed["segments"])
        for b in range(count):
            kind = parsed["boundary_types"][b]
            boundary = Boundary(kind, parsed["closed"][b] == 1)
            i += 2
            if kind == CONDUCTOR:
                boundary.potential = v[i]
                i += 1
                if ft != 0:
                    boundary.phase = v[i]
                    i += 1
            elif kind == INTERFACE:
                boundary.permittivity1, boundary.permittivity2 = v[i], v[i + 1]
                i += 2
                if ft == 2:
                    boundary.resistivity1, boundary.resistivity2 = v[i], v[i + 1]
                    i += 2
            for _ in range(parsed["segment_counts"][b]):
                s = next(segments)
                with_rho = kind == INTERFACE and ft == 2
                fixed = tuple(s["fixed"][:FIXED_COUNT[s["kind"]]])
                boundary.segments.append(Segment(s["kind"], s["elements"], fixed, s["start"], s["end"],
                                                 s["surface_resistivity"] if with_rho else None))
                i += 4 + len(fixed) + (1 if with_rho else 0)
            problem.boundaries.append(boundary)
        if i != len(v):
            raise AssertionError("the reader's values and the problem's blocks disagree (%d of %d)" % (i, len(v)))
        if names is not None:
            words = names.split()
            for k, boundary in enumerate(problem.boundaries):
                if 2 * k + 1 < len(words):
                    boundary.names = (words[2 * k], words[2 * k + 1])
        return problem

    def __repr__(self):
        return "Problem(field_type=%r, geometry=%r, %d boundaries)" % (
            self.field_type, self.geometry, len(self.boundaries))
