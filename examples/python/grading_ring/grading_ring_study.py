#!/usr/bin/env python3
"""Where to put a grading ring: the post insulator of examples/post_insulator
(read from its norvex.in) with a ring at the electrode's potential round
the insulator, 8 cm below the electrode; scipy finds the ring's radius that
makes the highest stress on the insulator's surface (either side) least.

    PYTHONPATH=build/rel/python /usr/bin/python3 examples/python/grading_ring/grading_ring_study.py [--out DIR]
"""

import argparse
import os

import numpy as np
from scipy.optimize import minimize_scalar

import ferrin

HERE = os.path.dirname(os.path.abspath(__file__))
POST = os.path.join(HERE, "..", "..", "post_insulator", "norvex.in")
RING_Z = 0.22         # m, height of the ring's centre (the electrode's underside is at 0.3)
RING_RADIUS = 0.01    # m, radius of the ring's cross-section
SURFACE_ELEMENTS = 60  # the insulator's side: finer than the example's 30


def with_ring(base, ring_r):
    """The base problem with the insulator's side refined and a ring
    (a closed circle in the r-z plane, a torus once turned) at ring_r."""
    problem = base.copy()
    problem.boundaries[1].segments[0].elements = SURFACE_ELEMENTS
    if ring_r is not None:
        problem.add_conductor(problem.boundaries[0].potential, closed=True).arc(
            ring_r, RING_Z, RING_RADIUS, RING_RADIUS, 0.0, 360.0, 24)
    return problem


def surface_stress(solution):
    """The highest stress on the insulator's surface, air side or solid side."""
    highest = solution.boundaries[1].highest
    return max(highest["resultant1"], highest["resultant2"], key=lambda s: s.value)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=".", help="folder of the plot and the results (default: here)")
    args = parser.parse_args()

    base = ferrin.Problem.from_file(POST)
    bare = surface_stress(ferrin.solve(with_ring(base, None)))
    print("without a ring: %.2f V/m at node %d (r = %.3f, z = %.3f)" % (bare.value, bare.node, bare.r, bare.z))

    evaluations = []

    def objective(ring_r):
        value = surface_stress(ferrin.solve(with_ring(base, ring_r))).value
        evaluations.append((ring_r, value))
        return value

    # Bounded: from just outside the insulator (r = 0.1) to well beyond the electrode's edge.
    best = minimize_scalar(objective, bounds=(0.13, 0.45), method="bounded", options={"xatol": 1e-4})
    solution = ferrin.solve(with_ring(base, best.x))
    at = surface_stress(solution)
    print("best ring radius %.4f m after %d solves: %.2f V/m at node %d (r = %.3f, z = %.3f), %.1f %% below the bare"
          " insulator's" % (best.x, best.nfev, at.value, at.node, at.r, at.z, 100.0 * (1.0 - at.value / bare.value)))
    run = os.path.join(args.out, "grading_ring_best")
    solution.write_results(run)
    print("results of the best ring:", run, "(tools/ferrin_plot.py draws them)")

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    # The whole curve, for the picture: a sweep in processes of this machine.
    scan = np.linspace(0.13, 0.45, 33)
    rows = ferrin.sweep(lambda ring_r: with_ring(base, ring_r), [{"ring_r": float(r)} for r in scan],
                        extract=lambda s: surface_stress(s).value)
    values = [row["value"] for row in rows]
    fig, ax = plt.subplots(figsize=(6.4, 4.4))
    ax.plot(scan, values, "-", label="highest stress on the insulator")
    ax.plot(*zip(*evaluations), "x", label="the optimiser's solves")
    ax.axhline(bare.value, color="grey", ls="--", label="without a ring")
    ax.plot([best.x], [at.value], "o", color="red", label="best: r = %.3f m" % best.x)
    ax.set_xlabel("ring radius (m), ring at z = %.2f m" % RING_Z)
    ax.set_ylabel("highest stress on the insulator (V/m)")
    fig.legend(loc="lower center", ncol=2, fontsize="small")
    fig.tight_layout(rect=(0, 0.12, 1, 1))
    path = os.path.join(args.out, "grading_ring_study.png")
    fig.savefig(path, dpi=120)
    print("plot:", path)


if __name__ == "__main__":
    main()
