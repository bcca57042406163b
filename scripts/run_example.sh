#!/usr/bin/env bash
# Builds the solver and solves the bundled sphere-plane example in a scratch
# copy (build/example_run), then shows the main results.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DFERRIN_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target ferrinl
rm -rf build/example_run
mkdir -p build/example_run
cp examples/sphere_plane/norvex.in examples/sphere_plane/fnam.in build/example_run/
cd build/example_run
../release/ferrinl -1
echo
echo "---- results in $(pwd) ----"
ls -1
if grep -q "Charge on Boundary" norvex.out 2>/dev/null; then
  echo
  grep -A1 "Charge on Boundary" norvex.out || true
  grep -A4 "Maximum stress in the system" norvex.out || true
else
  echo
  head -n 40 norvex.out 2>/dev/null || true
fi
