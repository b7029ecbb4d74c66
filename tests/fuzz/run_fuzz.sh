#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for SECONDS seconds, starting
# from its seeds in tests/fuzz/corpus/<target>/. The inputs it finds go to
# build-fuzz/corpus/<target>/, anything that breaks a property or trips a
# sanitizer to build-fuzz/findings/<target>/. Exits non-zero on a finding.
#   tests/fuzz/run_fuzz.sh SECONDS [TARGET...]
# ORVELLE_FUZZ_BUILD names another build folder; ORVELLE_FUZZ_JOBS the
# number of compile jobs (2); ORVELLE_FUZZ_PARALLEL how many targets run at
# once (1).
set -euo pipefail

seconds=${1:?usage: tests/fuzz/run_fuzz.sh SECONDS [TARGET...]}
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVELLE_FUZZ_BUILD:-$root/build-fuzz}

command -v clang++ >/dev/null || { echo "clang is needed: apt-get install clang" >&2; exit 2; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DORVELLE_FUZZ=ON -DORVELLE_TESTS=OFF -DORVELLE_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Each line of the list: a target's name and the longest input worth trying.
declare -A max_length
targets=()
while read -r name length; do
  max_length[$name]=$length
  targets+=("$name")
done <"$build/fuzz_targets.txt"
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -n "${max_length[$name]:-}" ] || { echo "no fuzz target $name" >&2; exit 2; }
  done
  targets=("$@")
fi

cmake --build "$build" -j "${ORVELLE_FUZZ_JOBS:-2}" --target "${targets[@]/#/fuzz_}"

# Runs one target; its report goes to its findings folder, with a summary
# beside it for the caller to print.
fuzz_one() {
  local name=$1 corpus=$build/corpus/$1 findings=$build/findings/$1
  mkdir -p "$corpus" "$findings"
  # The targets' own messages (stdout) are dropped; libFuzzer reports on stderr.
  if "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="${max_length[$name]}" \
      -artifact_prefix="$findings/" -close_fd_mask=1 -print_final_stats=1 \
      "$corpus" "$root/tests/fuzz/corpus/$name" >"$findings/log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$findings/log" | sed 's/^/   /' >"$findings/summary"
  else
    { echo "   FOUND"; grep -E 'ERROR|property broken|SUMMARY|Test unit written' "$findings/log" | sed 's/^/   /'; } \
      >"$findings/summary" || true
    return 1
  fi
}

parallel=${ORVELLE_FUZZ_PARALLEL:-1}
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== $name: ${seconds}s"
  fuzz_one "$name" &
  running=$((running + 1))
done
wait || true

found=()
for name in "${targets[@]}"; do
  echo "== $name"
  cat "$build/findings/$name/summary"
  grep -q '^   FOUND' "$build/findings/$name/summary" && found+=("$name")
done

if [ ${#found[@]} -gt 0 ]; then
  echo "findings in: ${found[*]} (see $build/findings/)" >&2
  exit 1
fi
echo "no findings"
