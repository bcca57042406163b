"""A solved problem: the summary of the run, the results at the nodes, the
potential and field anywhere, and the command line's result files."""

import dataclasses
import os
from typing import Dict, List, Optional

import numpy as np

from . import _ferrin

NODE_ARRAYS = ("potential", "er1", "ez1", "en1", "et1", "er2", "ez2", "en2", "et2", "charge_density")


@dataclasses.dataclass(frozen=True)
class Stress:
    """A highest stress: V/m (a.c.: the peak over a cycle), at node `node`
    (0-based over the whole problem, as in the result files) at (r, z), m."""
    value: float
    node: int
    r: float
    z: float


@dataclasses.dataclass(frozen=True)
class MaxStress(Stress):
    """The highest stress of the system, with the boundary (0-based, file
    order) and side it is on, the signed components er, ez (V/m) at the
    instant of the peak and that instant's time angle `phase` (rad; for
    d.c. the components are the values themselves)."""
    boundary: int = 0
    side: int = 1
    phase: float = 0.0
    er: float = 0.0
    ez: float = 0.0


@dataclasses.dataclass(frozen=True)
class BoundaryResult:
    """The results of one boundary. highest: for a conductor the resultant
    stress; for an interface, by name, side 1 and side 2 resultant, normal
    and tangential stresses. charge: total charge in pC (planar: pC/m),
    complex; free_charge: the conductor's free charge where the medium next
    to it is decided, else None."""
    type: int
    first_node: int
    last_node: int
    potential: complex
    charge: complex
    free_charge: Optional[complex]
    highest: Dict[str, Stress]


INTERFACE_STRESSES = ("resultant1", "normal1", "tangential1", "resultant2", "normal2", "tangential2")


class Solution:
    """What `ferrin.solve` returns.

    charges: one complex total charge per boundary in pC (planar: pC/m), in
    file order. max_stress: the system's highest stress (MaxStress);
    max_stress_in(permittivity): the highest in one medium.
    boundaries: a BoundaryResult per boundary. capacitance: F (planar: F/m)
    of a single live conductor, else None. nodes: dict of per-node arrays
    (r, z, boundary, normal_angle, potential, er1, ez1, en1, et1, er2, ...,
    charge_density in C/m^2); complex for a.c., float for d.c."""

    def __init__(self, solved, problem_text: str, names_text: str, threads: int):
        self._solved = solved
        self.problem_text = problem_text
        self.names_text = names_text
        self._threads = threads
        s = solved.summary()
        self.field_type = s["field_type"]
        self._complex = self.field_type != 0
        self.boundaries: List[BoundaryResult] = []
        for b in s["boundaries"]:
            stresses = [Stress(**h) for h in b["highest"]]
            highest = {"resultant": stresses[0]} if len(stresses) == 1 else dict(zip(INTERFACE_STRESSES, stresses))
            self.boundaries.append(BoundaryResult(b["type"], b["first_node"], b["last_node"], b["potential"],
                                                  b["charge_pc"], b["free_charge_pc"], highest))
        self.charges: List[complex] = [b.charge for b in self.boundaries]
        m = s["max_stress"]
        self.max_stress = MaxStress(m["value"], m["node"], m["r"], m["z"], m["boundary"], m["side"], m["phase"],
                                    m["er"], m["ez"])
        self._media = [(d["permittivity"], d["resistivity"],
                        MaxStress(d["value"], d["node"], d["r"], d["z"], d["boundary"], d["side"], d["phase"],
                                  d["er"], d["ez"])) for d in s["media"]]
        self.capacitance: Optional[float] = s["capacitance"]
        self.utilisation: Optional[float] = s["utilisation"]
        self._nodes = None
        self._files = None

    def max_stress_in(self, permittivity: float, resistivity: Optional[float] = None) -> MaxStress:
        """The highest stress on the faces that touch the medium of this
        relative permittivity (1 for the gas round the arrangement), as the
        record of max_stress: node, place, boundary and side of the result
        arrays. For a capacitive-resistive field two media of the same
        permittivity are told apart by their volume resistivity (Ohm m).
        Raises ValueError when no region holds such a medium."""
        for eps, rho, stress in self._media:
            if abs(eps - permittivity) <= 1e-9 * max(abs(eps), abs(permittivity)) and (
                    resistivity is None or abs(rho - resistivity) <= 1e-9 * max(abs(rho), abs(resistivity))):
                return stress
        known = ", ".join("%g" % eps for eps, _, _ in self._media)
        raise ValueError("no region of relative permittivity %g (the media are: %s)" % (permittivity, known))

    @property
    def nodes(self) -> Dict[str, np.ndarray]:
        if self._nodes is None:
            raw = self._solved.node_results()
            if not self._complex:
                for k in NODE_ARRAYS:
                    raw[k] = raw[k].real.copy()
            self._nodes = raw
        return self._nodes

    @property
    def files(self) -> Dict[str, bytes]:
        """Every file of the solving run, by its name relative to the
        problem's directory: norvex.in, fnam.in, the listings, the stored
        results and their fingerprint, the boundary tables."""
        if self._files is None:
            self._files = self._solved.files()
        return self._files

    @property
    def summary_text(self) -> str:
        return self.files.get("norvex.sum", b"").decode("utf-8", "replace")

    def _evaluate(self, r, z, threads):
        r, z = np.broadcast_arrays(np.asarray(r, dtype=float), np.asarray(z, dtype=float))
        shape = r.shape
        t = self._threads if threads is None else int(threads)
        pot, er, ez, peak = self._solved.evaluate(np.ravel(r), np.ravel(z), t)
        if not self._complex:
            pot, er, ez = pot.real, er.real, ez.real
        return pot.reshape(shape), er.reshape(shape), ez.reshape(shape), peak.reshape(shape)

    def potential(self, r, z, threads=None) -> np.ndarray:
        """The potential (V) at the points (r, z) (arrays of any shapes that
        broadcast, m): float for d.c., complex phasors for a.c. Evaluated
        in parallel over the points; the count of threads changes no digit."""
        return self._evaluate(r, z, threads)[0]

    def field(self, r, z, threads=None):
        """The field (Er, Ez) (V/m) at the points; on an interface the side-1
        value. Float for d.c., complex phasors for a.c."""
        _, er, ez, _ = self._evaluate(r, z, threads)
        return er, ez

    def stress(self, r, z, threads=None) -> np.ndarray:
        """The field magnitude (V/m; a.c.: the peak over a cycle) at the points."""
        return self._evaluate(r, z, threads)[3]

    def write_results(self, directory) -> None:
        """Writes norvex.in, fnam.in and every result file of the run into
        `directory` (created if missing), byte for byte as `ferrinl -1`
        would have written them there, so that the post-processing modes
        (ferrinl 1 to 6, --inception), the field map and the plotting
        command run on them."""
        directory = os.fspath(directory)
        os.makedirs(directory, exist_ok=True)
        for name, data in self.files.items():
            path = os.path.join(directory, *name.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)

    def __repr__(self):
        return "Solution(max_stress=%.6g V/m at node %d, charges=%r pC)" % (
            self.max_stress.value, self.max_stress.node, self.charges)
