#!/bin/sh
# Builds the program's library without sanitizers (the project's default optimised build),
# then times inserting and deleting question 1 through the functions the modify screen calls
# on banks of 1,000, 10,000 and 100,000 questions against a durable copy of the same file
# (cp, then a data sync) and prints the ratios (the aim is under 1.5); deleting subject 1 of
# 20 against unlink, renames and one folder sync (aim under 3); and reading a sparse
# catalogue of a gigabyte.
#
#   bench/record_moves.sh [build-folder] [rounds] [records...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${1:-$source_dir/build-bench}
rounds=${2:-5}
[ $# -ge 2 ] && shift 2 || shift $#
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if ! { cmake -S "$source_dir" -B "$build" -G Ninja -DSCHOLARKEEP_TESTS=OFF -DSCHOLARKEEP_SANITIZE=OFF \
             -DSCHOLARKEEP_BENCH=ON &&
       cmake --build "$build" --target record_moves_bench; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
"$build/record_moves_bench" "$rounds" "${TMPDIR:-/tmp}" "$@"
