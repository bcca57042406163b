"""The problem builder's names, its usual shapes and its messages: boundaries
looked up by the name given in code, rounded outlines whose lines and arcs
meet without a kink, and refusals that point at the builder call instead of
a line of a norvex.in that was never written."""

import math
import unittest

from support import ferrin, np


def turns(solution, boundary):
    """The change of the normal's direction from node to node along a boundary (rad)."""
    b = solution.boundaries[boundary]
    angles = np.unwrap(solution.nodes["normal_angle"][b.first_node:b.last_node + 1])
    return np.abs(np.diff(angles))


class Names(unittest.TestCase):
    def test_results_are_looked_up_by_the_name_given_in_code(self):
        p = ferrin.Problem("dc", "axisymmetric")
        p.add_conductor(100.0, name="sphere", names=("table_a", "table_b")).arc(0.0, 2.0, 1.0, 1.0, -90.0, 90.0, 40)
        p.add_interface(1.0, 3.0, name="coating").arc(0.0, 2.0, 1.2, 1.2, -90.0, 90.0, 40)
        s = ferrin.solve(p)
        self.assertEqual(s.names, ["sphere", "coating"])
        self.assertIs(s.boundary("coating"), s.boundaries[1])
        self.assertEqual(s.index("sphere"), 0)
        self.assertIs(p.boundary("sphere"), p.boundaries[0])
        # The table names of fnam.in stay what they were.
        self.assertIn("table_a", s.files)
        self.assertIn(s.max_stress_boundary, ("sphere", "coating"))
        with self.assertRaisesRegex(KeyError, "no boundary named 'rod'"):
            s.boundary("rod")
        with self.assertRaisesRegex(ValueError, "exists already"):
            p.add_floating(name="sphere")


class Shapes(unittest.TestCase):
    CASES = [
        ("rod with ball ends", lambda p: p.add_rod(10e3, 0.002, 0.05, 0.3, 0.0005, name="rod")),
        ("rounded plate, a junction", lambda p: p.add_rounded_plate(100.0, 0.2, 0.3, 0.04, 0.005, junctions=(0.1,))),
        ("a corner filleted", lambda p: p.add_conductor(100.0).rounded_path(
            [(0.0, 0.2), (0.1, 0.2), (0.1, 0.5), (0.0, 0.5)], [0.01, 0.03], 0.0025)),
    ]

    def test_lines_and_arcs_meet_tangentially(self):
        for what, build in self.CASES:
            with self.subTest(what):
                p = ferrin.Problem("dc", "axisymmetric")
                build(p)
                self.assertTrue(all(s.kind in (4, 5) for s in p.boundaries[0].segments))
                s = ferrin.solve(p)
                # Along a tangent outline the normal turns by at most one arc
                # element's angle from node to node; a kink would turn it by 90 degrees.
                arcs = [seg for seg in p.boundaries[0].segments if seg.kind == 4]
                finest = max(abs(seg.end - seg.start) / seg.elements for seg in arcs)
                self.assertLess(float(turns(s, 0).max()), math.radians(finest) * 1.01)
                # The outline is where it was asked to be: its nodes span the shape.
                r = s.nodes["r"]
                self.assertAlmostEqual(float(r.min()), 0.0, places=12)

    def test_the_rod_field_is_that_of_its_ball_end(self):
        # A ball of radius a at the tip of a long rod far from the plane
        # carries a field of the order V / a near its tip (between V/a for a
        # lone sphere and the rod's lower value): a sanity bound on the shape.
        p = ferrin.Problem("dc", "axisymmetric")
        p.add_rod(1000.0, 0.002, 0.2, 0.4, 0.0005, name="rod")
        s = ferrin.solve(p)
        self.assertEqual(s.max_stress_boundary, "rod")
        self.assertLess(abs(s.max_stress.z - 0.2), 0.002)
        self.assertTrue(0.05 * 1000.0 / 0.002 < s.max_stress.value < 1000.0 / 0.002)

    def test_shapes_that_do_not_fit_are_refused(self):
        p = ferrin.Problem("dc", "axisymmetric")
        with self.assertRaisesRegex(ValueError, "does not fit"):
            p.add_conductor(1.0).rounded_path([(0.0, 0.1), (0.01, 0.1), (0.01, 0.2)], 0.05, 0.001)
        with self.assertRaisesRegex(ValueError, "shorter than its two ball ends"):
            p.add_rod(1.0, 0.01, 0.1, 0.11, 0.001)
        with self.assertRaisesRegex(ValueError, "radii"):
            p.add_conductor(1.0).rounded_path([(0.0, 0.1), (0.01, 0.1), (0.01, 0.2)], [0.001, 0.002], 0.001)


class Messages(unittest.TestCase):
    def test_refusals_name_the_boundary_and_the_segment_of_the_builder_call(self):
        p = ferrin.Problem("dc", "axisymmetric")
        p.add_conductor(100.0, name="low sphere").arc(0.0, 0.5, 1.0, 1.0, -90.0, 90.0, 60)
        for call in (ferrin.solve, lambda q: q.check(), ferrin.estimate_error):
            with self.subTest(call=call), self.assertRaises(ferrin.ProblemError) as caught:
                call(p)
            message = str(caught.exception)
            self.assertNotIn("norvex.in", message)
            self.assertIn("boundary 1 ('low sphere'), segment 1 (arc(0.0, 0.5, 1.0, 1.0, -90.0, 90.0, 60))", message)
            self.assertIn("below the plane", message)
        # A problem given as text keeps the lines of that text.
        with self.assertRaisesRegex(ferrin.ProblemError, "norvex.in, line 5"):
            ferrin.solve(p.to_text())


if __name__ == "__main__":
    unittest.main()
