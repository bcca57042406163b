"""The discharge inception and the error estimate from Python give what the
command line gives on the same problem: `Solution.inception` the numbers of
`ferrinl --inception` (norvex.inc), `ferrin.estimate_error` the norvex.sum
of `ferrinl --estimate-error`, byte for byte."""

import os
import re
import shutil
import unittest

from support import EXAMPLES, ScratchDir, ferrin, run_ferrinl

# (example, gas and options as the command line takes them, the same as keywords)
INCEPTION_CASES = [
    ("sphere_plane", ["air"], {"gas": "air"}),
    ("sphere_plane", ["SF6", "--pressure", "3", "--temperature", "40"],
     {"gas": "SF6", "pressure": 3.0, "temperature": 40.0}),
    ("rod_plane", ["air", "--pressure", "0.8", "--k", "10"], {"gas": "air", "pressure": 0.8, "k": 10.0}),
]


def inc_header(path):
    """The named values of norvex.inc: name -> list of words."""
    values = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"# (\S+) (.*)", line)
            if m and m.group(1) != "norvex.inc:":
                values.setdefault(m.group(1), []).append(m.group(2).split())
    return values


def copy_example(name, directory):
    for f in ("norvex.in", "fnam.in"):
        shutil.copy(os.path.join(EXAMPLES, name, f), directory)


class Inception(unittest.TestCase):
    def test_inception_equals_the_command_line(self):
        for example, words, keywords in INCEPTION_CASES:
            with self.subTest(example=example, words=words), ScratchDir() as d:
                copy_example(example, d)
                self.assertEqual(run_ferrinl(d, "-1").returncode, 0)
                done = run_ferrinl(d, "--inception", *words)
                self.assertEqual(done.returncode, 0, done.stderr)
                want = inc_header(os.path.join(d, "norvex.inc"))
                got = ferrin.solve(ferrin.Problem.from_file(os.path.join(d, "norvex.in"))).inception(**keywords)
                self.assertIsNotNone(got.factor)
                # The file carries 12 digits of the factor and 9 of the rest.
                self.assertEqual("%.12g" % got.factor, want["factor"][0][0])
                self.assertEqual("%.9g" % got.critical_field, want["critical_field_v_per_m"][0][0])
                self.assertEqual("%.9g" % got.streamer_constant, want["streamer_constant"][0][0])
                voltages = {int(w[0]) - 1: w[1] for w in want["inception_voltage_v"]}
                self.assertEqual({b: "%.9g" % v for b, v in got.voltages.items()}, voltages)
                start = want["start"][0]
                self.assertEqual((got.start["boundary"] + 1, got.start["node"]), (int(start[1]), int(start[2])))
                self.assertEqual("%.9g" % got.zone["length"], want["zone_length_m"][0][0])
                with open(os.path.join(d, "norvex.inc")) as f:
                    rows = [line.split() for line in f if not line.startswith("#")]
                self.assertEqual(len(rows), len(got.line["s"]))
                self.assertEqual(["%.9g" % v for v in got.line["field"]], [r[3] for r in rows])

    def test_refusals_are_the_command_lines(self):
        solution = ferrin.solve(ferrin.Problem.from_file(os.path.join(EXAMPLES, "sphere_plane", "norvex.in")))
        for keywords, message in (({"gas": "neon"}, "unknown gas"), ({"pressure": -1.0}, "--pressure"),
                                  ({"temperature": 5000.0}, "--temperature")):
            with self.subTest(keywords=keywords):
                with self.assertRaisesRegex(ferrin.ProblemError, message):
                    solution.inception(**keywords)


class EstimateError(unittest.TestCase):
    def test_estimate_equals_the_command_line(self):
        for example in ("sphere_plane", "post_insulator", "planar_conductors"):
            with self.subTest(example=example), ScratchDir() as d:
                copy_example(example, d)
                done = run_ferrinl(d, "--estimate-error")
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(os.path.join(d, "norvex.sum")) as f:
                    want = f.read()
                got = ferrin.estimate_error(ferrin.Problem.from_file(os.path.join(d, "norvex.in")))
                self.assertEqual(got.summary_text + got.text, want)
                self.assertEqual(got.doubled_nodes > got.nodes, True)
                # Second order: the stress changes little between the meshes.
                for s1, s2 in zip(got.highest_stress, got.doubled_highest_stress):
                    self.assertLess(abs(s2 - s1), 0.05 * abs(s2))


if __name__ == "__main__":
    unittest.main()
