"""A problem maker in a module of the user's own, imported by the test from a
directory that the cluster's workers do not have on their path."""

import ferrin


def make_sphere(height, radius=1.0, voltage=100.0):
    problem = ferrin.Problem(field_type="dc", geometry="axisymmetric")
    problem.add_conductor(voltage).arc(0.0, height, radius, radius, -90.0, 90.0, 60)
    return problem
