#!/bin/sh
# How the fit grows with the reviews, against the reference optimiser, on the optimised build:
# 100,000 reviews as 10,000 questions of 10, 2,000 of 50, 1,000 of 100 and 100 of 1,000, each
# put in a REVIEWS.DB and fitted by `scholarkeep optimize --dry-run` (optimizeCommand, in a
# process of its own) and by the reference (the npm package in bench/optimizer, its
# computeParameters with `timeout: 1`) on the same reviews (the items of a history of more
# than 256 reviews left out of both); then 1,000,000 reviews (100,000
# questions of 10) by ours alone. Each row gives the wall and processor seconds of the fit
# and the peak resident memory of the process. It reports, never fails. Needs node and npm.
#
#   bench/fsrs_scaling.sh [build-folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${1:-$source_dir/build-bench}
log=$(mktemp)
folder=$(mktemp -d)
trap 'rm -f "$log"; rm -rf "$folder"' EXIT

if ! { cmake -S "$source_dir" -B "$build" -G Ninja -DSCHOLARKEEP_TESTS=OFF -DSCHOLARKEEP_SANITIZE=OFF \
             -DSCHOLARKEEP_BENCH=ON &&
       cmake --build "$build" --target fsrs_fit_bench; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
bench="$build/fsrs_fit_bench"
reference=yes
if [ ! -d "$here/optimizer/node_modules" ] && ! (cd "$here/optimizer" && npm ci --no-audit --no-fund >"$log" 2>&1); then
    echo "== no reference (npm ci failed in bench/optimizer)"
    reference=no
fi

echo "| reviews | questions x reviews | ours: wall / processor s, peak MB | reference: items, wall / processor s, peak MB (with building its items: wall / processor s) |"
echo "|---:|---|---|---|"
for shape in "10000 10" "2000 50" "1000 100" "100 1000" "100000 10"; do
    set -- $shape
    "$bench" shape "$1" "$2" "$folder"
    set -- "$@" $("$bench" dry-run "$folder")
    ours="$3 / $4 s, $5 MB"
    theirs="-"
    if [ "$reference" = yes ] && [ "$1" -le 10000 ] &&
       run=$(node "$here/optimizer/reference_time.mjs" "$folder/reviews.txt" 2>"$log"); then
        set -- "$@" $run
        theirs="$6 items, $7 / $8 s, ${11} MB ($9 / ${10} s)"
    fi
    echo "| $(($1 * $2)) | $1 x $2 | $ours | $theirs |"
done
