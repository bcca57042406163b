"""Problems in code: boundaries and their segments, written as the text of
norvex.in (and the table names as fnam.in), or read from that text through
the solver's own reader and contour checks."""

import copy
import dataclasses
import operator
import os
from typing import List, Optional, Tuple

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
    b<k>s1 and b<k>s2."""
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

    def _add(self, kind, elements, fixed, start, end, surface_resistivity):
        self.segments.append(Segment(kind, elements, tuple(float(v) for v in fixed), float(start), float(end),
                                     surface_resistivity))
        return self

    # Each returns the boundary, so that segments can be chained.
    def line_r(self, z, r_start, r_end, elements, surface_resistivity=None):
        """Kind 1: a line parallel to the r axis at height z."""
        return self._add(1, elements, (z,), r_start, r_end, surface_resistivity)

    def line_z(self, r, z_start, z_end, elements, surface_resistivity=None):
        """Kind 2: a line perpendicular to the r axis at radius r."""
        return self._add(2, elements, (r,), z_start, z_end, surface_resistivity)

    def line_angled(self, r, alpha, z_start, z_end, elements, surface_resistivity=None):
        """Kind 3: a line through r at z_start, direction alpha (degrees)."""
        return self._add(3, elements, (r, alpha), z_start, z_end, surface_resistivity)

    def arc(self, rc, zc, a, b, start, end, elements, surface_resistivity=None):
        """Kind 4: an elliptic arc about (rc, zc), semi-axes a along r and b
        along z, from angle start to angle end (degrees, counter-clockwise
        from +r)."""
        return self._add(4, elements, (rc, zc, a, b), start, end, surface_resistivity)

    def line(self, r1, z1, r2, z2, elements, surface_resistivity=None):
        """Kind 5: the straight line from (r1, z1) to (r2, z2)."""
        return self._add(5, elements, (r1, z1), r2, z2, surface_resistivity)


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
    def add_conductor(self, potential, phase=0.0, closed=False, names=None) -> Boundary:
        return self._add(Boundary(CONDUCTOR, closed, potential=potential, phase=phase, names=names))

    def add_interface(self, permittivity1, permittivity2, resistivity1=NO_CONDUCTION,
                      resistivity2=NO_CONDUCTION, closed=False, names=None) -> Boundary:
        return self._add(Boundary(INTERFACE, closed, permittivity1=permittivity1, permittivity2=permittivity2,
                                  resistivity1=resistivity1, resistivity2=resistivity2, names=names))

    def add_floating(self, closed=False, names=None) -> Boundary:
        return self._add(Boundary(FLOATING, closed, names=names))

    def _add(self, boundary):
        self.boundaries.append(boundary)
        return boundary

    def copy(self) -> "Problem":
        return copy.deepcopy(self)

    # ---- the files ----
    def to_text(self) -> str:
        """The problem as the text of norvex.in (one block a line)."""
        ft = _integer(self.field_type, "field type")
        lines = ["%d %d 0 %s" % (ft, _integer(self.geometry, "geometry"), _number(self.external_field))]
        if ft == 2:
            lines.append(_number(self.frequency))
        lines.append(str(len(self.boundaries)))
        lines.append(" ".join(str(_integer(b.type, "boundary type")) for b in self.boundaries))
        for b in self.boundaries:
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
            for s in b.segments:
                lines.append(" ".join(s.values(b.type == INTERFACE and ft == 2)))
        return "\n".join(lines) + "\n"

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
        return _ferrin.parse(self.to_text(), True)["warnings"]

    def nodes(self) -> int:
        """The number of nodes the solver places."""
        return _ferrin.parse(self.to_text(), False)["nodes"]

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
