#!/usr/bin/env bash
# The fault campaign at scale: runs N seeds (from FIRST, default 1) of
# build/bin/fwfaults in parallel on every core and prints the counts, then
# every failing seed with its findings.
#
#   bench/faults.sh N [FIRST]
#
# FAULTS_JOBS=J runs J processes instead of one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
n="${1:?usage: bench/faults.sh N [FIRST]}"
first="${2:-1}"
# Both are counts; anything else would be evaluated as shell arithmetic.
[[ "$n" =~ ^[0-9]+$ && "$first" =~ ^[0-9]+$ ]] || { echo "usage: bench/faults.sh N [FIRST] (decimal numbers)" >&2; exit 64; }
source tools/setup.sh
fwprog_install_packages
FWPROG_IMAGES_DIR="" fwprog_build >/dev/null

jobs="${FAULTS_JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "FAULTS_JOBS: a number of processes" >&2; exit 64; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# Contiguous slices, one process per core.
per=$(( (n + jobs - 1) / jobs ))
pids=()
for ((j = 0; j < jobs; j++)); do
  start=$(( first + j * per ))
  count=$(( n - j * per < per ? n - j * per : per ))
  [ "$count" -le 0 ] && break
  build/bin/fwfaults "$start" "$count" > "$dir/$j.out" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

cat "$dir"/*.out | awk '
  /^counts / {
    for (i = 2; i <= NF; i++) { split($i, kv, "="); sum[kv[1]] += kv[2] }
    next
  }
  /^seed [0-9]+: FAILED/ { failing = failing $0 "\n"; infail = 1; next }
  /^seed / { infail = 0; next }
  infail { failing = failing $0 "\n" }
  END {
    printf "runs %d, finished %d, violations %d, silent corruptions %d, lost factory marks %d, other findings %d, failing seeds %d\n",
           sum["runs"], sum["finished"], sum["violations"], sum["silent"], sum["lostmarks"], sum["other"], sum["failing"]
    if (failing != "") printf "\n%s", failing
    exit sum["failing"] > 0 || sum["runs"] != '"$n"'
  }'
