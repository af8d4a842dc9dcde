#!/bin/sh
# The memory model's fit against the reference optimiser, on the optimised build: 20 synthetic
# learners fitted by ours and by the reference (the FSRS project's optimiser, run with node
# through the npm package in bench/optimizer), judged on the last 20% of each question's
# reviews, then the time and peak memory of fits of 10,000 and 100,000 reviews on one core, by
# themselves and through `scholarkeep optimize --dry-run` over a REVIEWS.DB holding them. The
# table in the README's memory-model section comes from this command; it reports, never fails.
# Needs node and npm (the package is installed on the first run).
#
#   bench/fsrs_fit.sh [build-folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${1:-$source_dir/build-bench}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if ! { cmake -S "$source_dir" -B "$build" -G Ninja -DSCHOLARKEEP_TESTS=OFF -DSCHOLARKEEP_SANITIZE=OFF \
             -DSCHOLARKEEP_BENCH=ON &&
       cmake --build "$build" --target fsrs_fit_bench; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi

bench="$build/fsrs_fit_bench"
"$bench" learners "$build/fsrs_learners.txt"
reference="$build/fsrs_reference.txt"
if [ -d "$here/optimizer/node_modules" ] || (cd "$here/optimizer" && npm ci --no-audit --no-fund >"$log" 2>&1); then
    echo "== the reference optimiser"
    node "$here/optimizer/reference_fit.mjs" "$build/fsrs_learners.txt" >"$reference"
else
    echo "== no reference fit (npm ci failed in bench/optimizer)"
    : >"$reference"
fi
echo "== 20 synthetic learners, log-loss / RMSE (bins)"
"$bench" table "$reference"
echo "== one fit, one core"
taskset -c 0 "$bench" time 10000
taskset -c 0 "$bench" time 100000
folder=$(mktemp -d)
trap 'rm -f "$log"; rm -rf "$folder"' EXIT
taskset -c 0 "$bench" command 10000 "$folder"
taskset -c 0 "$bench" command 100000 "$folder"
