#!/usr/bin/env bash
# Whole-process benchmark: orvelle headless and unpaced on the demo ROM's
# drawing loop (menu key 0: the pictures of every graphics mode drawn over
# and over into the shown screen) for a fixed number of fields. The loop makes
# no keyboard calls and /K keeps the emulator from asking the PC keyboard, so
# the frontend is polled once a field and ORVELLE_FIELDS counts fields.
# Prints one line a figure.
#   bash bench/demo_run.sh [BUILD_DIR]     (ORVELLE_FIELDS sets the fields, 20000 without it)
set -euo pipefail
build=$(realpath "${1:-build}")
fields=${ORVELLE_FIELDS:-20000}
cycles_per_field=17800   # the emulated machine's 0.89 MHz over a 50 Hz field
[ -x "$build/orvelle" ] && [ -f "$build/demo/dragrom.dgn" ] || {
  echo "demo_run.sh: build orvelle and the demo ROM in $build first" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/demo/dragrom.dgn" "$work/"
cd "$work"
start=$(date +%s.%N)
ORVELLE_FRONTEND=headless ORVELLE_SPEED=max ORVELLE_FIELDS=$fields ORVELLE_KEYS='{wait 20}0' \
  "$build/orvelle" /K >output.txt 2>&1 || { cat output.txt >&2; exit 1; }
end=$(date +%s.%N)
grep -q "Break" output.txt || { echo "demo_run.sh: the run did not end with F10" >&2; cat output.txt >&2; exit 1; }
awk -v fields="$fields" -v per_field="$cycles_per_field" -v start="$start" -v end="$end" 'BEGIN {
  seconds = end - start
  cycles = fields * per_field
  printf "fields: %d\n", fields
  printf "emulated cycles: %d\n", cycles
  printf "wall seconds: %.3f\n", seconds
  printf "emulated cycles per second: %.0f\n", cycles / seconds
  printf "times real time: %.1f\n", cycles / seconds / 890000
}'
