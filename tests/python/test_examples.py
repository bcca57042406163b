"""The Python examples run as their READMEs say and print the results
their READMEs give."""

import importlib.util
import os
import re
import subprocess
import sys
import unittest

from support import SOURCE_DIR, ScratchDir

EXAMPLES = os.path.join(SOURCE_DIR, "examples", "python")


def missing(*modules):
    return [m for m in modules if importlib.util.find_spec(m) is None]


def run_example(folder, script, out):
    result = subprocess.run([sys.executable, os.path.join(EXAMPLES, folder, script), "--out", out],
                            capture_output=True, text=True, timeout=240)
    assert result.returncode == 0, result.stderr
    return result.stdout


class Examples(unittest.TestCase):
    def test_sphere_radius_sweep(self):
        if missing("matplotlib"):
            self.skipTest("needs python3-matplotlib")
        with ScratchDir() as out:
            text = run_example("sphere_radius", "sphere_radius_sweep.py", out)
            self.assertTrue(os.path.getsize(os.path.join(out, "sphere_radius_sweep.png")) > 0)
        rows = re.findall(r"^\s+([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s+(\S+)\s+([0-9.]+)$", text, re.M)
        self.assertEqual(len(rows), 12, text)
        first, last = rows[0], rows[-1]
        self.assertEqual(first[1], "105.4644")   # kV/cm at 1 cm radius (the README's table)
        self.assertEqual(last[1], "10.6795")     # and at 1 m
        for row in rows:  # within 4e-4 of the image series everywhere
            self.assertLess(abs(float(row[3])), 4e-4)

    def test_grading_ring_study(self):
        if missing("matplotlib", "scipy"):
            self.skipTest("needs python3-matplotlib and python3-scipy")
        with ScratchDir() as out:
            text = run_example("grading_ring", "grading_ring_study.py", out)
            self.assertTrue(os.path.isfile(os.path.join(out, "grading_ring_best", "norvex.q")))
        self.assertIn("without a ring: 419.96 V/m at node 111", text)
        best = re.search(r"best ring radius ([0-9.]+) m after \d+ solves: ([0-9.]+) V/m", text)
        self.assertIsNotNone(best, text)
        self.assertAlmostEqual(float(best.group(1)), 0.2885, delta=0.002)
        self.assertAlmostEqual(float(best.group(2)), 334.95, delta=0.1)


if __name__ == "__main__":
    unittest.main()
