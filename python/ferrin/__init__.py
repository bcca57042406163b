"""ferrin: the surface-charge field solver from Python.

    import ferrin
    problem = ferrin.Problem.from_file("examples/sphere_plane/norvex.in")
    solution = ferrin.solve(problem)
    solution.charges, solution.max_stress.value
    solution.potential(r, z), solution.field(r, z)
    solution.write_results("run")          # then: cd run && ferrinl 3 < answers

Problems are built in code (Problem, add_conductor / add_interface /
add_floating and the segment methods of a Boundary) or read from norvex.in
text by the solver's own reader; `solve` runs every stage of `ferrinl -1`
on the problem; `sweep` solves one problem per parameter set, in processes
of this machine or on a Dask distributed cluster.
"""

import dataclasses
from typing import List, Optional, Union

from . import _ferrin
from ._ferrin import ProblemError
from .problem import (CONDUCTOR, FLOATING, INTERFACE, NO_CONDUCTION, Boundary, Problem, Segment)
from .solution import BoundaryResult, Inception, MaxStress, Solution, Stress, thread_count
from .sweep import SweepInterrupted, grid, solve_set, sweep

__version__ = _ferrin.__version__

__all__ = ["Problem", "Boundary", "Segment", "Solution", "BoundaryResult", "Stress", "MaxStress",
           "ProblemError", "Inception", "ErrorEstimate", "solve", "estimate_error", "sweep", "grid", "solve_set", "SweepInterrupted",
           "CONDUCTOR", "INTERFACE", "FLOATING", "NO_CONDUCTION"]


def _problem_texts(problem, names):
    """The texts of norvex.in and fnam.in of a Problem or a problem text."""
    if isinstance(problem, Problem):
        return problem.to_text(), names if names is not None else problem.names_text()
    text = str(problem)
    return text, names if names is not None else Problem.from_text(text, check=False).names_text()


def _thread_count(threads):
    return _ferrin.threads_from_environment() if threads is None else thread_count(threads)


def _solver_word(solver):
    if solver not in ("dense", "compressed", "auto"):
        raise ValueError('solver must be "dense", "compressed" or "auto", got %r' % (solver,))
    return solver


def solve(problem: Union[Problem, str], threads: Optional[int] = None, names: Optional[str] = None,
          solver: str = "auto", refine: Optional[float] = None, max_nodes: Optional[int] = None) -> Solution:
    """Solves a problem (a Problem, or the text of norvex.in) as `ferrinl -1`
    does, contour checks and the solution's self-check included, in a
    private temporary directory that is removed afterwards; the result
    files are kept in the Solution (write_results puts them on disk).

    threads: threads of the parallel stages, as FERRIN_THREADS takes them:
    0 for every core, else 1 to 1024; None takes FERRIN_THREADS, or every
    core. The results do not depend on it.
    solver: "dense" (Gaussian elimination), "compressed" (hierarchical
    matrix and GMRES, in real or complex arithmetic as the problem needs,
    capacitive-resistive fields included) or "auto" (compressed for large
    problems), as the command line's --solver.
    refine: a tolerance (0 < refine < 1): the mesh is first refined as
    `ferrinl --refine` does, until the estimated errors of every boundary's
    highest stress and charge and of the highest stress in each medium are
    below it or max_nodes (default 8000) is reached, and the refined problem
    is solved; every step solves with `solver`. Its text is in
    `solution.refined_problem` (the file norvex.refined.in), the summary
    with the refinement table and the singular points in
    `solution.refinement`.
    Raises ProblemError with the command line's message for a problem it
    refuses, ValueError for a thread count below 0 or above 1024."""
    text, names_text = _problem_texts(problem, names)
    count = _thread_count(threads)
    word = _solver_word(solver)
    built = isinstance(problem, Problem)
    call = problem._checked if built else (lambda work: work(text))
    boundary_names = problem.names() if built else None
    if refine is None:
        solved = call(lambda t: _ferrin.solve(t, names_text, count, word))
        return Solution(solved, text, names_text, count, boundary_names)
    tolerance = float(refine)
    if not 0.0 < tolerance < 1.0:
        raise ValueError("refine must be a tolerance above 0 and below 1, got %r" % (refine,))
    budget = _ferrin.default_refinement_nodes() if max_nodes is None else int(max_nodes)
    if budget < 2:
        raise ValueError("max_nodes must be at least 2, got %d" % budget)
    refined, report = call(lambda t: _ferrin.refine(t, names_text, tolerance, budget, count, word))
    # The refined text has the boundaries of the given one, in the same order.
    solution = Solution(_ferrin.solve(refined, names_text, count, word), refined, names_text, count,
                        boundary_names)
    solution.refined_problem = refined
    solution.refinement = report
    return solution


@dataclasses.dataclass(frozen=True)
class ErrorEstimate:
    """The error estimate of `ferrinl --estimate-error`: the problem solved
    as given and with every segment's element count doubled. text: the
    estimate as the command line appends it to norvex.sum (the change of
    every boundary's highest stress and charge, the Richardson estimate of
    the given mesh's error, whether the meshes agree within 1 %);
    summary_text: norvex.sum of the given mesh. Per mesh (given, doubled),
    per boundary in file order: the highest stress (V/m; interfaces: the
    higher side) and the magnitude of the total charge (C, planar C/m)."""
    text: str
    summary_text: str
    nodes: int
    doubled_nodes: int
    highest_stress: List[float]
    doubled_highest_stress: List[float]
    charge: List[float]
    doubled_charge: List[float]


def estimate_error(problem: Union[Problem, str], threads: Optional[int] = None,
                   names: Optional[str] = None, solver: str = "auto") -> ErrorEstimate:
    """The error estimate of a problem, the same as `ferrinl --estimate-error`
    on its norvex.in gives: solved as given and with every element count
    doubled, each in a private temporary directory; solver as solve's."""
    text, names_text = _problem_texts(problem, names)
    count = _thread_count(threads)
    word = _solver_word(solver)
    if isinstance(problem, Problem):
        e = problem._checked(lambda t: _ferrin.estimate_error(t, names_text, count, word))
    else:
        e = _ferrin.estimate_error(text, names_text, count, word)
    g, d = e["given"], e["doubled"]
    return ErrorEstimate(e["estimate"], e["summary"], g["nodes"], d["nodes"], list(g["highest_stress"]),
                         list(d["highest_stress"]), list(g["charge"]), list(d["charge"]))
