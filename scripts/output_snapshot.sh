#!/usr/bin/env bash
# Runs every bundled example through every stage that writes files (the
# solve, the six post-processing modes with the dialogues of the fuzz corpus,
# the error estimate, the inception, the field map, the driver) and keeps
# each run's directory, console output and exit status under OUT. Two
# snapshots of two builds compared with `diff -r` show whether a change
# altered any output:
#   scripts/output_snapshot.sh BUILD_DIR OUT
#   diff -r OUT_BEFORE OUT_AFTER && echo identical
set -uo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "$1" && pwd)
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
dialogues=$(pwd)/fuzz/corpus/console_dialogues
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-4}

run() {  # run LOG COMMAND...: console output and status into LOG
  local log=$1; shift
  "$@" > "$log.stdout" 2> "$log.stderr" < "${STDIN:-/dev/null}"
  echo $? > "$log.status"
}

for example in examples/*/; do
  [ -f "$example/norvex.in" ] || continue  # examples/python: scripts, no problem file
  name=$(basename "$example")
  dir=$out/$name
  mkdir -p "$dir/solve"
  cp -r "$example." "$dir/solve/"
  ( cd "$dir/solve"
    if [ -f vferrin.in ]; then run ../driver "$bin/vferrin"; else run ../solve "$bin/ferrinl" -1; fi )
  # Each option on a copy of the solved directory, so that none sees another's files.
  for dialogue in "$dialogues"/*.txt; do
    case_name=$(basename "$dialogue" .txt)
    mode=$(( 1 + $(head -c1 "$dialogue" | od -An -tu1) % 6 ))
    cp -r "$dir/solve" "$dir/$case_name"
    tail -c +2 "$dialogue" > "$dir/$case_name.answers"
    ( cd "$dir/$case_name" && STDIN="$dir/$case_name.answers" run "../$case_name" "$bin/ferrinl" "$mode" )
  done
  cp -r "$dir/solve" "$dir/estimate"
  ( cd "$dir/estimate" && run ../estimate "$bin/ferrinl" --estimate-error )
  cp -r "$dir/solve" "$dir/inception"
  ( cd "$dir/inception" && run ../inception "$bin/ferrinl" --inception air )
  cp -r "$dir/solve" "$dir/fieldmap"
  ( cd "$dir/fieldmap" && run ../fieldmap "$bin/tools/fieldmap/ferrin_fieldmap" . )
done
# Problem files the reader or the contour checks refuse, and odd ones it
# reads: the messages, the partial echo and the contour table.
for problem in fuzz/corpus/read_problem/*.in; do
  dir=$out/problems/$(basename "$problem" .in)
  mkdir -p "$dir"
  cp "$problem" "$dir/norvex.in"
  echo "b1s1 b1s2 b2s1 b2s2 b3s1 b3s2 b4s1 b4s2 b5s1 b5s2 b6s1 b6s2" > "$dir/fnam.in"
  ( cd "$dir" && run ../$(basename "$problem" .in) "$bin/ferrinl" -1 )
done
# The snapshot's own path is the one thing that differs between two snapshots.
grep -rl --null -F "$out" "$out" | xargs -0 -r sed -i "s|$out|OUT|g"
echo "snapshot in $out"
