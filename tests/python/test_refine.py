"""ferrin.solve(problem, refine=TOL): the mesh refined as `ferrinl --refine`
does, then the refined problem solved; on the sphere above the plane the
highest stress meets the image series within the tolerance, and the
refined text solved on its own gives the same solution. A resistive field
refines with the compressed solver to the dense solver's mesh."""

import unittest

import numpy as np

from support import ferrin, sphere_images, sphere_problem

RADIUS, HEIGHT, VOLTAGE = 1.0, 2.0, 100.0


def bottom_stress():
    q, zq = sphere_images(RADIUS, HEIGHT, VOLTAGE)
    z = HEIGHT - RADIUS
    return float(np.sum(q / (zq - z) ** 2 + q / (zq + z) ** 2))


class RefineToTolerance(unittest.TestCase):
    def test_the_refined_sphere_meets_the_image_series_and_is_a_problem_of_its_own(self):
        problem = sphere_problem(RADIUS, HEIGHT, VOLTAGE, elements=20)
        solution = ferrin.solve(problem, refine=1e-6)
        exact = bottom_stress()
        self.assertLess(abs(solution.max_stress.value - exact) / exact, 1e-6)
        self.assertIn("Mesh refinement", solution.refinement)
        self.assertIn("below the tolerance", solution.refinement)
        again = ferrin.solve(solution.refined_problem)
        self.assertEqual(again.max_stress.value, solution.max_stress.value)
        self.assertEqual(list(again.charges), list(solution.charges))

    def test_refinements_after_solves_in_one_session_end_and_agree(self):
        # The steps are solved in this process: a child forked after the
        # parallel stages have run here could hang in their thread pool.
        problem = sphere_problem(RADIUS, HEIGHT, VOLTAGE, elements=20)
        ferrin.solve(problem, threads=4)
        first = ferrin.solve(problem, refine=1e-4, threads=4)
        second = ferrin.solve(problem, refine=1e-4, threads=4)
        self.assertEqual(first.refined_problem, second.refined_problem)
        self.assertEqual(first.max_stress.value, second.max_stress.value)

    def test_a_resistive_field_refines_with_the_compressed_solver(self):
        # Every step of a capacitive-resistive field (a complex system) is
        # solved compressed; the steps agree with the dense ones, so the
        # refinement takes the same decisions and ends on the same mesh.
        problem = ferrin.Problem(field_type=2, geometry="axisymmetric")
        problem.add_conductor(VOLTAGE).arc(0.0, HEIGHT, RADIUS, RADIUS, -90.0, 90.0, 20)
        dense = ferrin.solve(problem, refine=1e-3, solver="dense")
        compressed = ferrin.solve(problem, refine=1e-3, solver="compressed")
        self.assertEqual(compressed.refined_problem, dense.refined_problem)
        self.assertIn("Solution of the system in compressed form", compressed.files["norvex.out"].decode())
        expected = np.asarray(dense.nodes["charge_density"])
        got = np.asarray(compressed.nodes["charge_density"])
        self.assertLess(np.max(np.abs(got - expected)), 1e-8 * np.max(np.abs(expected)))

    def test_a_tolerance_outside_0_to_1_or_a_budget_below_2_is_refused(self):
        problem = sphere_problem(RADIUS, HEIGHT, VOLTAGE, elements=20)
        for tolerance in (0.0, 1.0, -1e-3, float("nan")):
            with self.assertRaises(ValueError):
                ferrin.solve(problem, refine=tolerance)
        with self.assertRaises(ValueError):
            ferrin.solve(problem, refine=1e-3, max_nodes=1)


if __name__ == "__main__":
    unittest.main()
