"""The build step of `pip install .`: CMake builds the compiled module
_ferrin (the solver's libraries linked in) for the interpreter that runs pip,
and it is placed in the package beside the pure-Python modules of
python/ferrin.

FERRIN_BUILD_DIR: an existing CMake build tree to build in (and reuse)
instead of a fresh one in pip's build directory; FERRIN_BUILD_JOBS: the
parallel jobs of the build (default: the processors)."""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = os.path.dirname(os.path.abspath(__file__))


def version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", f.read())
    return m.group(1) if m else "0"


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.environ.get("FERRIN_BUILD_DIR") or os.path.join(os.path.abspath(self.build_temp), "cmake")
        jobs = os.environ.get("FERRIN_BUILD_JOBS") or str(os.cpu_count() or 1)
        if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
            subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DFERRIN_TESTS=OFF",
                            "-DPython3_EXECUTABLE=" + sys.executable], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "ferrin_python", "-j", jobs], check=True)
        package = os.path.join(build, "python", "ferrin")
        built = [n for n in os.listdir(package) if n.startswith("_ferrin") and n.endswith(".so")]
        if not built:
            raise RuntimeError("the CMake build made no _ferrin module in %s (are pybind11-dev and python3-dev "
                               "installed? CMake says why it skipped the module)" % package)
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(package, built[0]), target)


setup(version=version(), ext_modules=[Extension("ferrin._ferrin", sources=[])], cmdclass={"build_ext": CMakeBuild})
