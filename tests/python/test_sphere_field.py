"""The potential and field of the sphere above the grounded plane at arrays
of points, against the image series; the same numbers on any count of
threads; an a.c. problem gives phasors."""

import unittest

import numpy as np

from support import ferrin, image_potential, sphere_images, sphere_problem

RADIUS, HEIGHT, VOLTAGE = 1.0, 2.0, 100.0


def image_field(r, z):
    q, zq = sphere_images(RADIUS, HEIGHT, VOLTAGE)
    r = np.asarray(r, dtype=float)[..., None]
    z = np.asarray(z, dtype=float)[..., None]
    er = ez = 0.0
    for sign in (1.0, -1.0):
        dz = z - sign * zq
        d3 = np.hypot(r, dz) ** 3
        er = er + (sign * q * r / d3).sum(axis=-1)
        ez = ez + (sign * q * dz / d3).sum(axis=-1)
    return er, ez


class SphereAbovePlane(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.solution = ferrin.solve(sphere_problem(RADIUS, HEIGHT, VOLTAGE, elements=60))
        # A grid in the r-z half-plane around the sphere, and rows of points
        # 1 to 5 cm off its surface all round it.
        r, z = np.meshgrid(np.linspace(0.0, 4.0, 21), np.linspace(0.05, 5.0, 23))
        outside = np.hypot(r, z - HEIGHT) > 1.05 * RADIUS
        cls.grid = (r, z, outside)
        angle = np.radians(np.linspace(-90.0, 90.0, 37))
        gap = np.array([1.01, 1.02, 1.05])[:, None]
        cls.near = (gap * RADIUS * np.cos(angle), HEIGHT + gap * RADIUS * np.sin(angle))

    def test_potential_at_arrays_of_points_matches_the_image_series(self):
        r, z, outside = self.grid
        got = self.solution.potential(r, z)
        self.assertEqual(got.shape, r.shape)
        self.assertEqual(got.dtype, np.float64)
        want = image_potential(RADIUS, HEIGHT, VOLTAGE, r, z)
        # Second order in the elements: at 60 the error is some 5e-7 of the
        # potential off the surface.
        np.testing.assert_allclose(got[outside], want[outside], rtol=1e-5)
        # Inside the conductor the potential is its own.
        np.testing.assert_allclose(got[~outside & (np.hypot(r, z - HEIGHT) < 0.95)], VOLTAGE, rtol=1e-5)
        near_r, near_z = self.near
        np.testing.assert_allclose(self.solution.potential(near_r, near_z),
                                   image_potential(RADIUS, HEIGHT, VOLTAGE, near_r, near_z), rtol=1e-5)

    def test_field_matches_the_image_series(self):
        for r, z in ((self.grid[0][self.grid[2]], self.grid[1][self.grid[2]]), self.near):
            er, ez = self.solution.field(r, z)
            want_er, want_ez = image_field(r, z)
            scale = np.hypot(want_er, want_ez)
            # Some 1e-5 of the field 1 cm off the surface, less farther out.
            np.testing.assert_array_less(np.abs(er - want_er), 5e-5 * scale + 1e-9)
            np.testing.assert_array_less(np.abs(ez - want_ez), 5e-5 * scale + 1e-9)
            np.testing.assert_allclose(self.solution.stress(r, z), np.hypot(er, ez), rtol=1e-12)

    def test_highest_stress_and_charge_match_the_image_series(self):
        m = self.solution.max_stress
        self.assertEqual((m.node, m.r, m.z), (0, m.r, HEIGHT - RADIUS))
        self.assertLess(abs(m.r), 1e-12)
        _, want_ez = image_field(0.0, HEIGHT - RADIUS - 1e-9)
        # 9e-5 at 60 elements, the error of the stress at the surface.
        self.assertLess(abs(m.value - abs(want_ez)) / abs(want_ez), 1.5e-4)
        self.assertAlmostEqual(m.ez, -m.value)
        nodes = self.solution.nodes
        self.assertEqual(len(nodes["r"]), 61)
        self.assertEqual(nodes["potential"].dtype, np.float64)

    def test_results_do_not_depend_on_the_thread_count(self):
        r, z, _ = self.grid
        one = self.solution.potential(r, z, threads=1), self.solution.field(r, z, threads=1)
        many = self.solution.potential(r, z, threads=7), self.solution.field(r, z, threads=7)
        np.testing.assert_array_equal(one[0], many[0])
        np.testing.assert_array_equal(one[1][0], many[1][0])
        np.testing.assert_array_equal(one[1][1], many[1][1])
        again = ferrin.solve(sphere_problem(RADIUS, HEIGHT, VOLTAGE, elements=60), threads=1)
        self.assertEqual(again.files, self.solution.files)

    def test_an_ac_problem_gives_phasors_turned_by_the_phase(self):
        problem = sphere_problem(RADIUS, HEIGHT, VOLTAGE, elements=60)
        problem.field_type = 1
        problem.boundaries[0].phase = 30.0
        solution = ferrin.solve(problem)
        turn = np.exp(1j * np.radians(30.0))
        r, z, _ = self.grid
        got = solution.potential(r, z)
        self.assertEqual(got.dtype, np.complex128)
        np.testing.assert_allclose(got, self.solution.potential(r, z) * turn, rtol=1e-9, atol=1e-9)
        self.assertAlmostEqual(abs(solution.charges[0] - self.solution.charges[0] * turn), 0.0, delta=1e-6)
        self.assertAlmostEqual(solution.max_stress.value, self.solution.max_stress.value, delta=1e-9)


if __name__ == "__main__":
    unittest.main()


class SolverChoice(unittest.TestCase):
    def test_the_compressed_solver_gives_the_dense_solvers_results(self):
        problem = sphere_problem(RADIUS, HEIGHT, VOLTAGE, elements=800)
        dense = ferrin.solve(problem, solver="dense")
        compressed = ferrin.solve(problem, solver="compressed")
        want = dense.nodes["charge_density"]
        got = compressed.nodes["charge_density"]
        np.testing.assert_array_less(np.abs(got - want), 1e-8 * np.abs(want).max())
        self.assertIn("Solution of the system in compressed form", compressed.files["norvex.out"].decode())
        self.assertNotIn("compressed form", dense.files["norvex.out"].decode())
        with self.assertRaises(ValueError):
            ferrin.solve(problem, solver="fast")
