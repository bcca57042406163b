#!/usr/bin/env bash
# Builds the benchmark (the portable build; FERRIN_NATIVE=ON builds for this
# machine's instruction set, for comparison) and prints its table: every long stage on 1 thread and on all
# threads (OMP_NUM_THREADS limits "all"), peak memory, and OpenBLAS's zgesv
# on the same systems; then the large real problems against dgesv.
#   scripts/benchmark.sh [NODES ...]      (default 500 1000 2000 4000)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
native=${FERRIN_NATIVE:-OFF}
dir=build/benchmark-native-$native
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFERRIN_TESTS=OFF -DFERRIN_BENCHMARKS=ON -DFERRIN_NATIVE="$native" > /dev/null
cmake --build "$dir" -j "$(nproc)" --target ferrin_benchmark large_problem_benchmark
"$dir/benchmarks/ferrin_benchmark" "$@"
# The whole solve of a real (d.c.) problem, dense against compressed, with
# dgesv: one thread, then every core with the compressed solver alone at
# sizes the dense matrix would not reach quickly.
"$dir/benchmarks/large_problem_benchmark" --threads 1 1000 2000 4000
"$dir/benchmarks/large_problem_benchmark" --threads 0 --dense-up-to 8000 8000 32000
