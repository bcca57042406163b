"""The Python module goes through the solver's one run sequence: a fault
that the contour check finds is refused with the very message of
`ferrinl -1`; and its problem builder takes the segment kinds from the
solver's own table."""

import unittest

from support import ScratchDir, ferrin, run_ferrinl

CROSSING_ELECTRODES = ("0 0 0 0.0\n2\n1 1\n1 1 100.0\n4 40 0.0 2.0 0.5 0.5 0.0 360.0\n"
                       "1 1 0.0\n4 40 0.8 2.0 0.5 0.5 0.0 360.0\n")


class OneSequence(unittest.TestCase):
    def test_crossing_electrodes_are_refused_with_the_message_of_the_command_line(self):
        with ScratchDir() as scratch:
            with open(scratch + "/norvex.in", "w") as f:
                f.write(CROSSING_ELECTRODES)
            with open(scratch + "/fnam.in", "w") as f:
                f.write("a1 a2 b1 b2\n")
            command_line = run_ferrinl(scratch, "-1")
        self.assertEqual(command_line.returncode, 1)
        self.assertIn("boundary 2, segment 1 and boundary 1, segment 1 cross", command_line.stderr)
        with self.assertRaises(ferrin.ProblemError) as caught:
            ferrin.solve(CROSSING_ELECTRODES)
        # The exception carries the message without the line breaks around it.
        self.assertEqual(str(caught.exception), command_line.stderr.strip("\n"))


class SegmentKinds(unittest.TestCase):
    def test_the_builder_counts_the_fixed_values_of_the_solver_s_table(self):
        from ferrin import problem
        self.assertEqual(problem.FIXED_COUNT, {1: 1, 2: 1, 3: 2, 4: 4, 5: 2})
        self.assertEqual(problem.SEGMENT_KINDS[4]["name"], "Elliptic_Arc_Segment")

    def test_a_wrong_number_of_fixed_values_names_them(self):
        bad = ferrin.Segment(4, 10, (0.0, 2.0, 1.0), -90.0, 90.0)
        with self.assertRaises(ValueError) as caught:
            bad.values(False)
        message = str(caught.exception)
        self.assertIn("kind 4 (Elliptic_Arc_Segment) has 4 fixed values", message)
        self.assertIn("semi-axis along z (B)", message)


if __name__ == "__main__":
    unittest.main()
