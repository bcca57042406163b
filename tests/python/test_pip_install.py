"""`pip install .` from the source tree, offline with Debian's build tools,
into a scratch prefix: the package imports from there (not from the build
tree) and solves. The CMake build of the test's own tree is reused
(FERRIN_BUILD_DIR), so the install builds nothing twice."""

import glob
import os
import subprocess
import sys
import tempfile
import unittest

from support import SOURCE_DIR

BUILD_DIR = os.environ.get("FERRIN_BUILD_DIR", "")


class PipInstall(unittest.TestCase):
    def test_install_into_a_scratch_prefix_and_import_from_there(self):
        try:
            import setuptools  # noqa: F401
            import pip  # noqa: F401
            import wheel  # noqa: F401
        except ImportError as missing:
            self.skipTest("Debian's python3-pip, python3-setuptools and python3-wheel are needed (%s)" % missing)
        with tempfile.TemporaryDirectory(prefix="ferrin-pip-") as prefix:
            env = dict(os.environ, PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
            env.pop("PYTHONPATH", None)
            if BUILD_DIR:
                env["FERRIN_BUILD_DIR"] = BUILD_DIR
            done = subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                                   "--prefix", prefix, SOURCE_DIR], capture_output=True, text=True, env=env,
                                  timeout=280)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            found = glob.glob(os.path.join(prefix, "**", "ferrin", "__init__.py"), recursive=True)
            self.assertEqual(len(found), 1, found)
            site = os.path.dirname(os.path.dirname(found[0]))
            self.assertTrue(glob.glob(os.path.join(site, "ferrin", "_ferrin*.so")))
            script = ("import ferrin\n"
                      "p = ferrin.Problem('dc', 'axisymmetric')\n"
                      "p.add_conductor(100.0).arc(0.0, 2.0, 1.0, 1.0, -90.0, 90.0, 40)\n"
                      "print(ferrin.__file__)\n"
                      "print(ferrin.solve(p).max_stress.value)\n")
            ran = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120,
                                 env=dict(env, PYTHONPATH=site), cwd=prefix)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            where, stress = ran.stdout.split()
            self.assertTrue(os.path.realpath(where).startswith(os.path.realpath(prefix)), where)
            self.assertAlmostEqual(float(stress), 177.0, delta=0.5)  # the sphere 1 m above the plane, 100 V


if __name__ == "__main__":
    unittest.main()
