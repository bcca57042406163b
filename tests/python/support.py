"""What the Python tests share: the package from the build tree, the
command-line solver CTest names, and the image series of a sphere above the
grounded plane."""

import math
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import ferrin
except ImportError as missing:  # CTest counts 77 as skipped
    print("SKIPPED: %s (install python3-numpy python3-pybind11 pybind11-dev and build with FERRIN_PYTHON=ON)"
          % missing)
    sys.exit(77)

FERRINL = os.environ.get("FERRINL", "")
SOURCE_DIR = os.environ.get("FERRIN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
EXAMPLES = os.path.join(SOURCE_DIR, "examples")
EPS0 = 8.852e-12  # F/m, the solver's value


def sphere_problem(radius=1.0, height=2.0, voltage=100.0, elements=60):
    """A sphere of `radius` with its centre at `height` above the plane, at
    `voltage`, as one arc from the lowest point to the top."""
    problem = ferrin.Problem(field_type="dc", geometry="axisymmetric")
    problem.add_conductor(voltage).arc(0.0, height, radius, radius, -90.0, 90.0, elements)
    return problem


def sphere_images(radius, height, voltage, count=60):
    """The image series: the charge a V (over 4 pi eps0) at the centre, and
    for every charge Q at z its plane image -Q at -z, whose Kelvin image in
    the sphere is Q a / D at height - a^2 / D, D = height + z. Returns the
    charges and their heights."""
    q, z = [radius * voltage], [height]
    for _ in range(count):
        d = height + z[-1]
        q.append(q[-1] * radius / d)
        z.append(height - radius * radius / d)
    return np.array(q), np.array(z)


def image_potential(radius, height, voltage, r, z):
    q, zq = sphere_images(radius, height, voltage)
    r = np.asarray(r, dtype=float)[..., None]
    z = np.asarray(z, dtype=float)[..., None]
    return (q / np.hypot(r, z - zq) - q / np.hypot(r, z + zq)).sum(axis=-1)


def image_charge_pc(radius, height, voltage):
    """4 pi eps0 a sinh(alpha) sum 1/sinh(n alpha) V, cosh(alpha) = h / a."""
    alpha = math.acosh(height / radius)
    total = sum(1.0 / math.sinh(n * alpha) for n in range(1, 200))
    return 4.0 * math.pi * EPS0 * radius * math.sinh(alpha) * total * voltage * 1e12


def run_ferrinl(directory, *arguments, answers=None):
    if not FERRINL:
        raise RuntimeError("FERRINL (the path of the command-line solver) is not set")
    return subprocess.run([FERRINL, *arguments], cwd=directory, input=answers, capture_output=True, text=True,
                          timeout=120)


def files_of(directory):
    """Every file below directory, by relative path, as bytes."""
    out = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, directory).replace(os.sep, "/")] = f.read()
    return out


class ScratchDir:
    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="ferrin-py-test-")
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)
