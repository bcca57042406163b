#!/usr/bin/env bash
# Builds the solver, the iteration driver, the field map and the Python
# package ferrin (one build, build/release, for everything), and solves one
# bundled example (default sphere_plane) in a scratch copy
# (build/example_run/NAME), then shows its summary.
#   bash scripts/run_example.sh [EXAMPLE]      e.g. post_insulator
set -euo pipefail
cd "$(dirname "$0")/.."
example="${1:-sphere_plane}"
if [ ! -f "examples/$example/norvex.in" ]; then
  echo "No example '$example'. The examples are:" >&2
  ls -1 examples >&2
  exit 1
fi
bash scripts/setup.sh
# A build tree configured before (with the tests, say) keeps its settings.
if [ -f build/release/CMakeCache.txt ]; then
  cmake -S . -B build/release
else
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DFERRIN_TESTS=OFF
fi
# Everything the examples' READMEs run: the solver, the driver, the field map,
# and the Python package (when pybind11 and the Python headers are there).
targets=(ferrinl vferrin ferrin_fieldmap)
if cmake --build build/release --target help | grep -q ferrin_python; then
  targets+=(ferrin_python)
fi
cmake --build build/release -j "$(nproc)" --target "${targets[@]}"
bin="$(pwd)/build/release"
run="build/example_run/$example"
rm -rf "$run"
mkdir -p "$run"
cp -r "examples/$example/." "$run/"
cd "$run"
if [ -f vferrin.in ]; then
  "$bin/vferrin"
else
  "$bin/ferrinl" -1
fi
echo
echo "---- results in $(pwd) ----"
ls -1
echo
echo "Next, in $(pwd):"
echo "  $bin/ferrinl --estimate-error        how accurate the mesh is"
echo "  $bin/tools/fieldmap/ferrin_fieldmap .   the field map (norvex.map)"
echo "  $(cd ../../.. && pwd)/tools/ferrin_plot.py .   the pictures"
if [ -d "$bin/python/ferrin" ]; then
  echo "  PYTHONPATH=$bin/python /usr/bin/python3     the Python package: import ferrin"
fi
