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

from typing import Optional, Union

from . import _ferrin
from ._ferrin import ProblemError
from .problem import (CONDUCTOR, FLOATING, INTERFACE, NO_CONDUCTION, Boundary, Problem, Segment)
from .solution import BoundaryResult, MaxStress, Solution, Stress
from .sweep import grid, solve_set, sweep

__version__ = _ferrin.__version__

__all__ = ["Problem", "Boundary", "Segment", "Solution", "BoundaryResult", "Stress", "MaxStress",
           "ProblemError", "solve", "sweep", "grid", "solve_set",
           "CONDUCTOR", "INTERFACE", "FLOATING", "NO_CONDUCTION"]


def solve(problem: Union[Problem, str], threads: Optional[int] = None, names: Optional[str] = None,
          solver: str = "auto", refine: Optional[float] = None, max_nodes: Optional[int] = None) -> Solution:
    """Solves a problem (a Problem, or the text of norvex.in) as `ferrinl -1`
    does, contour checks and the solution's self-check included, in a
    private temporary directory that is removed afterwards; the result
    files are kept in the Solution (write_results puts them on disk).

    threads: threads of the parallel stages; None takes FERRIN_THREADS, or
    every core. The results do not depend on it.
    solver: "dense" (Gaussian elimination), "compressed" (hierarchical
    matrix and GMRES, for d.c. and capacitive a.c. fields with insulating
    materials) or "auto" (compressed for large problems where it can), as
    the command line's --solver.
    refine: a tolerance (0 < refine < 1): the mesh is first refined as
    `ferrinl --refine` does, until the estimated errors of every boundary's
    highest stress and charge are below it or max_nodes (default 8000) is
    reached, and the refined problem is solved. Its text is in
    `solution.refined_problem` (the file norvex.refined.in), the summary
    with the refinement table and the singular points in
    `solution.refinement`.
    Raises ProblemError with the command line's message for a problem it
    refuses."""
    if isinstance(problem, Problem):
        text = problem.to_text()
        names_text = names if names is not None else problem.names_text()
    else:
        text = str(problem)
        names_text = names if names is not None else Problem.from_text(text, check=False).names_text()
    count = _ferrin.threads_from_environment() if threads is None else int(threads)
    if count < 0:
        raise ValueError("threads must be 0 (every core) or more, got %d" % count)
    if solver not in ("dense", "compressed", "auto"):
        raise ValueError('solver must be "dense", "compressed" or "auto", got %r' % (solver,))
    if refine is None:
        solved = _ferrin.solve(text, names_text, count, solver)
        return Solution(solved, text, names_text, count)
    tolerance = float(refine)
    if not 0.0 < tolerance < 1.0:
        raise ValueError("refine must be a tolerance above 0 and below 1, got %r" % (refine,))
    budget = _ferrin.default_refinement_nodes() if max_nodes is None else int(max_nodes)
    if budget < 2:
        raise ValueError("max_nodes must be at least 2, got %d" % budget)
    refined, report = _ferrin.refine(text, names_text, tolerance, budget, count)
    solution = Solution(_ferrin.solve(refined, names_text, count, solver), refined, names_text, count)
    solution.refined_problem = refined
    solution.refinement = report
    return solution
