#!/usr/bin/env python3
"""Fits the four-lane complete elliptic integrals of elliptic_integrals.h.

K(m1) ~ P(m1) - ln(m1) Q(m1) (and E likewise), P and Q of degree n, with
P(0), Q(0) fixed at the exact limits (K: ln 4, 1/2; E: 1, 0) so that the
relative error stays bounded as m1 -> 0. The other coefficients minimise the
largest relative error on a grid over (0, 1] (Chebyshev points, and powers of
ten down to 1e-39), by Lawson's iteratively reweighted least squares in
60-digit arithmetic (mpmath).

    python3 tools/fit_elliptic.py 10 K     (or E)     ~10 minutes each
"""
import sys

from mpmath import cos, ellipe, ellipk, fabs, log, lu_solve, matrix, mp, mpf, pi

mp.dps = 60
n = int(sys.argv[1])
which = sys.argv[2]
iterations = int(sys.argv[3]) if len(sys.argv) > 3 else 12

points = 500
grid = [(1 - cos(pi * (i + mpf(0.5)) / points)) / 2 for i in range(points)]
grid += [mpf(10) ** (-e) for e in range(3, 40)] + [mpf(1)]


def f(m1):
    return ellipk(1 - m1) if which == 'K' else ellipe(1 - m1)


p0 = log(4) if which == 'K' else mpf(1)
q0 = mpf(1) / 2 if which == 'K' else mpf(0)
values = [f(x) for x in grid]
rows, rhs = [], []
for x, v in zip(grid, values):
    lx = log(x)
    rows.append([x ** k for k in range(1, n + 1)] + [-lx * x ** k for k in range(1, n + 1)])
    rhs.append(v - (p0 - lx * q0))
weights = [1 / (v * v) for v in values]
size = 2 * n
for iteration in range(iterations):
    a, b = matrix(size, size), matrix(size, 1)
    for row, y, w in zip(rows, rhs, weights):
        for i in range(size):
            wi = w * row[i]
            b[i] += wi * y
            for j in range(i, size):
                a[i, j] += wi * row[j]
    for i in range(size):
        for j in range(i):
            a[i, j] = a[j, i]
    solution = lu_solve(a, b)
    errors = [fabs((sum(row[i] * solution[i] for i in range(size)) - y) / v)
              for row, y, v in zip(rows, rhs, values)]
    total = sum(w * e for w, e in zip(weights, errors))
    weights = [w * e / total for w, e in zip(weights, errors)]
    print(iteration, 'largest relative error', mp.nstr(max(errors), 5), file=sys.stderr)
print('regular (P):', [mp.nstr(c, 25) for c in [p0] + [solution[k] for k in range(n)]])
print('logarithmic (Q):', [mp.nstr(c, 25) for c in [q0] + [solution[n + k] for k in range(n)]])
