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
          solver: str = "auto") -> Solution:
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
    solved = _ferrin.solve(text, names_text, count, solver)
    return Solution(solved, text, names_text, count)
