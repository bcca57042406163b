#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs each for a
# bounded time (FUZZ_SECONDS, 30 s by default; eight targets make about five
# minutes). Any crash, hang (10 s per input, 60 s for the dialogues), memory
# blow-up (2 GiB resident, 1 GiB in one allocation) or sanitizer report
# fails. The programs' own messages are silenced (-close_fd_mask=3);
# libFuzzer and the sanitizers still report on their own descriptor.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-30}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DFERRIN_FUZZ=ON -DFERRIN_TESTS=OFF
status=0
for source in "$root"/fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  name=${target%_fuzz}
  cmake --build "$build" -j "$(nproc)" --target "$target"
  # Work on a copy of the seeds so that the stored corpus stays small.
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$root/fuzz/corpus/$name" ]; then cp -n "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true; fi
  # A dialogue input can ask for many searches of an equipotential start,
  # each a walk over the nodes: its time per input is bounded, but not by 10 s.
  timeout=10
  if [ "$name" = console_dialogues ]; then timeout=60; fi
  echo "== fuzzing $target for ${seconds} s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -malloc_limit_mb=1024 -close_fd_mask=3 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus"; then
    echo "fuzz target $target failed; reproducer in $artifacts" >&2
    status=1
  fi
done
exit "$status"
