#!/usr/bin/env bash
# Builds and runs every test twice: in the optimised build and in a build
# with AddressSanitizer, UndefinedBehaviorSanitizer and the asserts; then runs each fuzz
# target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

run_ctest() {  # build directory, then the environment for the tests
  local dir=$1
  shift
  env "$@" ctest --test-dir "$dir" --output-on-failure -j "$jobs" | tee "$dir/ctest.log"
}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DFERRIN_TESTS=ON
cmake --build build/release -j "$jobs"
run_ctest build/release

# Optimised with debug information, and with the asserts on (RelWithDebInfo
# would define NDEBUG): the index invariants are checked here.
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
      -DFERRIN_SANITIZE=ON -DFERRIN_TESTS=ON
cmake --build build/sanitize -j "$jobs"
run_ctest build/sanitize ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

if [ -f fuzz/CMakeLists.txt ] && [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi

# One closing line for both test runs (any failure has ended the script above).
total=0
for dir in build/release build/sanitize; do
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$dir/ctest.log" | tail -n 1)
  total=$((total + ${n:-0}))
done
echo "tests: $total passed, 0 failed"
