#!/usr/bin/env python3
"""The highest stress of a sphere electrode above the grounded plane as its
radius grows at a fixed gap: a sweep of twelve radii, each solved in a
process of its own (or on a Dask cluster), against the image series, with
a plot.

    PYTHONPATH=build/rel/python /usr/bin/python3 examples/python/sphere_radius/sphere_radius_sweep.py \
        [--out DIR] [--scheduler tcp://host:8786]
"""

import argparse
import os

import numpy as np

import ferrin

GAP = 0.1         # m, from the lowest point of the sphere to the plane
VOLTAGE = 100e3   # V
ELEMENTS = 120


def sphere(radius):
    """The sphere as one arc from its lowest point (on the axis, GAP above
    the plane) to its top: counter-clockwise, so its normal points out."""
    problem = ferrin.Problem("dc", "axisymmetric")
    problem.add_conductor(VOLTAGE).arc(0.0, GAP + radius, radius, radius, -90.0, 90.0, ELEMENTS)
    return problem


def image_series_stress(radius):
    """The field at the lowest point from the image charges: the charge
    a V (over 4 pi eps0) at the centre, and for every charge Q at z its
    plane image -Q at -z, whose image in the sphere is Q a / D at
    h - a^2 / D, D = h + z."""
    h = GAP + radius
    q, z = [radius * VOLTAGE], [h]
    for _ in range(400):
        d = h + z[-1]
        q.append(q[-1] * radius / d)
        z.append(h - radius * radius / d)
    q, z = np.array(q), np.array(z)
    return float(np.sum(q / (GAP - z) ** 2 + q / (GAP + z) ** 2))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=".", help="folder of the plot (default: here)")
    parser.add_argument("--scheduler", help="address of a Dask scheduler; default: processes of this machine")
    args = parser.parse_args()

    radii = np.geomspace(0.01, 1.0, 12)
    rows = ferrin.sweep(sphere, [{"radius": float(a)} for a in radii], client=args.scheduler)
    print("%9s %14s %14s %10s %12s" % ("radius m", "E max kV/cm", "images kV/cm", "error", "utilisation"))
    solved = []
    for row in rows:
        a = row["parameters"]["radius"]
        if row["error"]:
            print("%9.4f  failed: %s" % (a, row["error"]))
            continue
        e = row["max_stress"].value
        exact = image_series_stress(a)
        solved.append((a, e, exact))
        print("%9.4f %14.4f %14.4f %10.1e %12.3f" % (a, e / 1e5, exact / 1e5, e / exact - 1.0,
                                                      VOLTAGE / GAP / e))

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    a, e, exact = (np.array(v) for v in zip(*solved))
    fig, ax = plt.subplots(figsize=(6.4, 4.4))
    ax.loglog(a, e / 1e5, "o", label="ferrin, %d elements" % ELEMENTS)
    ax.loglog(a, exact / 1e5, "-", label="image series")
    ax.axhline(VOLTAGE / GAP / 1e5, color="grey", ls="--", label="mean field V / gap")
    ax.set_xlabel("sphere radius (m)")
    ax.set_ylabel("highest stress (kV/cm)")
    ax.set_title("Sphere %.0f kV, %.0f cm above the grounded plane" % (VOLTAGE / 1e3, GAP * 100))
    ax.grid(True, which="both", alpha=0.3)
    fig.legend(loc="lower center", ncol=3, fontsize="small")
    fig.tight_layout(rect=(0, 0.08, 1, 1))
    path = os.path.join(args.out, "sphere_radius_sweep.png")
    fig.savefig(path, dpi=120)
    print("plot:", path)


if __name__ == "__main__":
    main()
