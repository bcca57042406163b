"""Problems built in Python and read from norvex.in give, through
write_results, the very files of `ferrinl -1`; the options of the command
line run on them; a refused problem raises ferrin.ProblemError with the
command line's located message."""

import os
import shutil
import unittest

from support import EXAMPLES, ScratchDir, ferrin, files_of, run_ferrinl, sphere_problem


def post_insulator():
    problem = ferrin.Problem("dc", "axisymmetric")
    (problem.add_conductor(100.0, names=("electrode", "unused"))
        .line_r(0.3, 0.0, 0.1, 10).line_r(0.3, 0.1, 0.18, 8)
        .arc(0.18, 0.32, 0.02, 0.02, -90.0, 90.0, 12).line_r(0.34, 0.18, 0.0, 20))
    problem.add_interface(1.0, 4.0, names=("insulator_air", "insulator_solid")).line_z(0.1, 0.0, 0.3, 30)
    return problem


def coated_conductor():
    # Capacitive-resistive, planar: the phase, the resistivities and the
    # surface resistivity all appear in the text.
    problem = ferrin.Problem("ac_resistive", "planar", frequency=50.0)
    problem.add_conductor(100.0, 0.0, closed=True, names=("conductor", "unused")).arc(
        0.0, 3.0, 0.1, 0.1, 0.0, 360.0, 40)
    problem.add_interface(1.0, 4.0, 1e25, 2e7, closed=True, names=("coating_air", "coating_inside")).arc(
        0.0, 3.0, 0.2, 0.2, 0.0, 360.0, 40, surface_resistivity=1e12)
    return problem


# Every kind of boundary and segment, an external field and every
# resistivity: capacitive-resistive, planar.
EVERY_KIND_TEXT = """2 0 0 1000.0
50.0
3
1 2 3
1 1 100.0 30.0
4 40 0.0 3.0 0.2 0.2 0.0 360.0
0 4 1.0 3.0 1e25 1e10
5 10 1e12 1.0 0.5 1.5 1.0
3 10 2e12 1.5 45.0 1.0 1.5
2 10 3e12 2.0 1.5 2.0
1 10 4e12 2.0 2.0 2.5
1 1
4 30 -2.0 3.0 0.3 0.3 0.0 360.0
"""


def every_kind():
    problem = ferrin.Problem("ac_resistive", "planar", external_field=1000.0, frequency=50.0)
    problem.add_conductor(100.0, 30.0, closed=True).arc(0.0, 3.0, 0.2, 0.2, 0.0, 360.0, 40)
    (problem.add_interface(1.0, 3.0, 1e25, 1e10)
        .line(1.0, 0.5, 1.5, 1.0, 10, surface_resistivity=1e12)
        .line_angled(1.5, 45.0, 1.0, 1.5, 10, surface_resistivity=2e12)
        .line_z(2.0, 1.5, 2.0, 10, surface_resistivity=3e12)
        .line_r(2.0, 2.0, 2.5, 10, surface_resistivity=4e12))
    problem.add_floating(closed=True).arc(-2.0, 3.0, 0.3, 0.3, 0.0, 360.0, 30)
    return problem


BUILT = {
    "sphere_plane": lambda: sphere_problem(),
    "post_insulator": post_insulator,
    "coated_conductor": coated_conductor,
}
# The examples a solving run alone solves (the driver's example needs vferrin).
SOLVED_EXAMPLES = ("sphere_plane", "rod_plane", "post_insulator", "coated_conductor", "floating_shield",
                   "planar_conductors", "corona_wire")


def command_line_files(example, scratch):
    directory = os.path.join(scratch, "cli")
    os.mkdir(directory)
    for name in ("norvex.in", "fnam.in"):
        shutil.copy(os.path.join(EXAMPLES, example, name), directory)
    result = run_ferrinl(directory, "-1")
    assert result.returncode == 0, result.stderr
    return files_of(directory)


class ResultFiles(unittest.TestCase):
    def assert_same_results(self, solution, expected, scratch, label):
        directory = os.path.join(scratch, label)
        solution.write_results(directory)
        got = files_of(directory)
        self.assertEqual(sorted(got), sorted(expected))
        for name, data in expected.items():
            if name in ("norvex.in", "fnam.in"):
                continue  # the inputs: the same values, in the module's layout
            self.assertEqual(got[name], data, "%s differs (%s)" % (name, label))

    def test_built_and_read_problems_write_the_files_of_the_command_line(self):
        for example in SOLVED_EXAMPLES:
            with self.subTest(example), ScratchDir() as scratch:
                expected = command_line_files(example, scratch)
                read = ferrin.Problem.from_file(os.path.join(EXAMPLES, example, "norvex.in"))
                self.assert_same_results(ferrin.solve(read, threads=2), expected, scratch, "read")
                if example in BUILT:
                    built = BUILT[example]()
                    self.assertEqual(built.to_text(), read.to_text())
                    self.assert_same_results(ferrin.solve(built, threads=1), expected, scratch, "built")

    def test_every_kind_of_boundary_and_segment(self):
        built = every_kind()
        read = ferrin.Problem.from_text(EVERY_KIND_TEXT)
        self.assertEqual(read.to_text(), built.to_text())
        with ScratchDir() as scratch:
            cli = os.path.join(scratch, "cli")
            os.mkdir(cli)
            with open(os.path.join(cli, "norvex.in"), "w") as f:
                f.write(EVERY_KIND_TEXT)
            with open(os.path.join(cli, "fnam.in"), "w") as f:
                f.write(built.names_text())
            result = run_ferrinl(cli, "-1")
            self.assertEqual(result.returncode, 0, result.stderr)
            solution = ferrin.solve(built)
            self.assertEqual(len(solution.charges), 3)
            self.assertAlmostEqual(abs(solution.charges[2]), 0.0, delta=1e-6 * abs(solution.charges[0]))
            self.assert_same_results(solution, files_of(cli), scratch, "every_kind")

    def test_options_of_the_command_line_run_on_written_results(self):
        with ScratchDir() as scratch:
            ferrin.solve(sphere_problem()).write_results(scratch)
            # Field vectors at every second node, then the field along the axis.
            vectors = run_ferrinl(scratch, "4", answers="1\n2\n")
            self.assertEqual(vectors.returncode, 0, vectors.stderr)
            self.assertTrue(os.path.getsize(os.path.join(scratch, "norvex.vec")) > 0)
            point = run_ferrinl(scratch, "1", answers="0 0.5\nn\n")
            self.assertEqual(point.returncode, 0, point.stderr)
            self.assertIn("Pot =   38.86282", point.stdout)

    def test_text_reads_back_to_the_same_problem(self):
        for example in SOLVED_EXAMPLES + ("driver_volume_resistivity",):
            with self.subTest(example):
                problem = ferrin.Problem.from_file(os.path.join(EXAMPLES, example, "norvex.in"))
                again = ferrin.Problem.from_text(problem.to_text(), problem.names_text())
                self.assertEqual(again.to_text(), problem.to_text())
                self.assertEqual(again.names_text(), problem.names_text())
                self.assertEqual([b.__dict__ for b in again.boundaries], [b.__dict__ for b in problem.boundaries])


class RefusedProblems(unittest.TestCase):
    CASES = [
        # what, the text, what the message must say
        ("a missing segment count", "0 1 0 0.0\n1\n1 1\n",
         "Error in norvex.in, line 3: boundary 1: the file ends where number of segments"),
        ("a segment kind out of range", "0 1 0 0.0\n1\n1\n0 1 100.0\n7 60 0.0 2.0 1.0 1.0 -90.0 90.0\n",
         "Error in norvex.in, line 5: boundary 1, segment 1: expected segment kind (1 to 5)"),
        ("a word for a number", "0 1 0 0.0\n1\n1\n0 1 hundred\n4 60 0.0 2.0 1.0 1.0 -90.0 90.0\n",
         "Error in norvex.in, line 4: boundary 1: expected potential magnitude"),
        ("a conductor on the ground plane", "0 1 0 0.0\n1\n1\n0 1 100.0\n4 60 0.0 1.0 1.0 1.0 -90.0 90.0\n",
         "Error in norvex.in, line 5"),
    ]

    def test_every_refusal_names_the_line(self):
        for what, text, message in self.CASES:
            with self.subTest(what):
                for attempt in (lambda: ferrin.Problem.from_text(text), lambda: ferrin.solve(text)):
                    with self.assertRaises(ferrin.ProblemError) as caught:
                        attempt()
                    self.assertIn(message, str(caught.exception))

    def test_crossing_contours_are_refused_before_solving(self):
        problem = sphere_problem()
        problem.add_conductor(0.0).line(-0.0, 2.0, 3.0, 2.0, 10)  # through the sphere
        with self.assertRaises(ferrin.ProblemError) as caught:
            ferrin.solve(problem)
        self.assertIn("Error in norvex.in", str(caught.exception))
        self.assertIn("cross", str(caught.exception))

    def test_the_echo_of_the_reader_comes_with_the_error(self):
        with self.assertRaises(ferrin.ProblemError) as caught:
            ferrin.Problem.from_text(self.CASES[1][1])
        self.assertIn("Contour data for Boundary  1", caught.exception.echo)

    def test_values_the_builder_cannot_write(self):
        problem = ferrin.Problem()
        problem.add_conductor(1.0).arc(0.0, 2.0, 1.0, 1.0, -90.0, 90.0, 10.5)
        with self.assertRaises(TypeError):
            problem.to_text()
        with self.assertRaises(ValueError):
            ferrin.solve(sphere_problem(), threads=-1)
        with self.assertRaises(ValueError):
            ferrin.solve(sphere_problem()).potential([0.0, float("nan")], 1.0)


class HighestStressInEachMedium(unittest.TestCase):
    def test_max_stress_in_gives_the_record_of_max_stress_for_one_medium(self):
        solution = ferrin.solve(post_insulator())
        air = solution.max_stress_in(1.0)
        # In air the electrode's rounded edge, the system's highest stress.
        self.assertEqual(air, solution.max_stress)
        self.assertAlmostEqual(air.value, 1713.16, delta=0.01)
        solid = solution.max_stress_in(4.0)
        self.assertEqual((solid.boundary, solid.side), (1, 2))  # the interface's solid side
        self.assertLess(solid.value, air.value)
        self.assertEqual(solid.value, solution.boundaries[1].highest["resultant2"].value)
        with self.assertRaises(ValueError):
            solution.max_stress_in(2.5)


if __name__ == "__main__":
    unittest.main()
