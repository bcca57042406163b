"""The module checks what it is given before it starts any work: thread
counts as the command line takes them, points that are not finite or lie
far beyond the arrangement; points left of the axis and below the ground
plane are evaluated as the command line evaluates them (on the axis; the
field of the images)."""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

from support import FERRINL, ferrin, image_potential, sphere_problem

RADIUS, HEIGHT, VOLTAGE = 1.0, 2.0, 100.0


class Arguments(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.problem = sphere_problem(RADIUS, HEIGHT, VOLTAGE, elements=40)
        cls.solution = ferrin.solve(cls.problem, threads=1)

    def test_thread_counts_outside_the_command_lines_range_are_refused(self):
        for threads in (-1, -3, 1025, 100000, 1000000, 2.5):
            with self.subTest(threads=threads):
                with self.assertRaisesRegex(ValueError, "threads must be 0 \\(every core\\) or a count from 1 to 1024"):
                    ferrin.solve(self.problem, threads=threads)
                with self.assertRaisesRegex(ValueError, "threads must be 0"):
                    self.solution.potential(0.0, 0.5, threads=threads)
        # 0 is every core, 1024 the most: the same digits as one thread.
        for threads in (0, 1024):
            with self.subTest(threads=threads):
                self.assertEqual(ferrin.solve(self.problem, threads=threads).charges, self.solution.charges)
                self.assertEqual(self.solution.potential(0.0, 0.5, threads=threads),
                                 self.solution.potential(0.0, 0.5, threads=1))

    def test_points_that_are_not_finite_or_far_beyond_the_arrangement_are_refused(self):
        # The arrangement reaches 3 m (the top of the sphere): the reach is 3e6 m.
        for r, z in ((np.nan, 1.0), (1.0, np.inf), (-np.inf, 1.0), (1e300, 1e300), (3.1e6, 1.0), (1.0, -3.1e6)):
            with self.subTest(r=r, z=z):
                with self.assertRaises(ValueError) as refused:
                    self.solution.potential(np.array([0.5, r]), np.array([0.5, z]))
                self.assertIn("point 1", str(refused.exception))
        # Far out but within the reach: finite, and nearly nothing.
        far = self.solution.potential(2.9e6, 0.0)
        self.assertTrue(np.isfinite(far))
        self.assertLess(abs(self.solution.potential(0.0, 2.9e6)), 1e-3)

    def test_points_left_of_the_axis_and_below_the_plane_are_evaluated_as_the_command_line_does(self):
        r = np.array([0.3, 0.7, 1.5])
        z = np.array([0.5, 3.5, 2.0])
        # Left of the axis of rotation: on the axis.
        np.testing.assert_array_equal(self.solution.potential(-r, z), self.solution.potential(0.0 * r, z))
        # Below the plane: the field of the charges and their images, the
        # potential of the mirrored point with its sign changed.
        np.testing.assert_allclose(self.solution.potential(r, -z), -self.solution.potential(r, z), rtol=1e-12)
        np.testing.assert_allclose(self.solution.potential(r, -z), -image_potential(RADIUS, HEIGHT, VOLTAGE, r, z),
                                   rtol=1e-4)

    def test_mode_1_asks_again_for_points_it_cannot_evaluate(self):
        if not FERRINL:
            self.skipTest("FERRINL is not set")
        with tempfile.TemporaryDirectory() as directory:
            self.solution.write_results(directory)
            answers = "nan 0.5\ninf inf\n1e300 1e300\n0 0.5\nn\n"
            run = subprocess.run([FERRINL, "1"], cwd=directory, input=answers, capture_output=True, text=True,
                                 timeout=60)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stdout.count("Please type two numbers, r and z."), 2)
            self.assertIn("Please type a point nearer the arrangement", run.stdout)
            self.assertEqual(run.stdout.count("Results of point"), 1)
            self.assertIn("Pot =", run.stdout)


if __name__ == "__main__":
    unittest.main()
