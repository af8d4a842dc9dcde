#!/bin/sh
# Builds the program's library without sanitizers (the project's default optimised build),
# then times makeRoom(1) and closeGap(1) on a bank of 10,000 questions against a durable copy
# of the same file (cp, then a data sync) and prints the ratios (the aim is under 1.5); then
# the time to read a catalogue of 10 MB of empty lines.
#
#   bench/record_moves.sh [build-folder] [records] [rounds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${1:-$source_dir/build-bench}
records=${2:-10000}
rounds=${3:-5}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if ! { cmake -S "$source_dir" -B "$build" -G Ninja -DSCHOLARKEEP_TESTS=OFF -DSCHOLARKEEP_SANITIZE=OFF &&
       cmake --build "$build" --target scholarkeep_core; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
${CXX:-c++} -std=c++20 -O2 -Wall -Wextra -Werror -I"$source_dir/src" "$here/record_moves.cpp" \
    "$build/libscholarkeep_core.a" $(pkg-config --libs ncursesw) -o "$build/record_moves_bench"
"$build/record_moves_bench" "$records" "$rounds" "${TMPDIR:-/tmp}"
