#!/bin/sh
# Every benchmark of the program in one run, on the optimised build without sanitizers: the
# record moves of banks of 1,000 to 100,000 questions against a durable copy of their file
# and deleting subject 1 of 20, start-up to the main menu and the peak memory there, what the
# waiting screens cost (main menu, editor, a Y/N prompt, a timed test), the flows at scale
# (merging, drawing a random order, print jobs on a terminal and as PDF, the peak memory of a
# 10,000-question merge and print), the review history (recording an answer, the stats of
# 100,000 reviews, start-up beside them), importing and exporting banks of up to 100,000
# questions, and what the running flash overview costs. They report; they do not fail. The
# figures in the README's Performance section come from this command.
#
#   bench/run.sh [build-folder] [idle-seconds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${1:-$source_dir/build-bench}
idle_seconds=${2:-60}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if ! { cmake -S "$source_dir" -B "$build" -G Ninja -DSCHOLARKEEP_TESTS=OFF -DSCHOLARKEEP_SANITIZE=OFF \
             -DSCHOLARKEEP_BENCH=ON &&
       cmake --build "$build" --target scholarkeep start_up_bench flows_at_scale_bench \
             review_history_bench exchange_at_scale_bench due_screens_bench; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi

echo "== machine: $(nproc) processors, $(uname -sr), data on $(df -T "${TMPDIR:-/tmp}" | awk 'NR == 2 { print $2 }')"
echo "== record moves"
"$here/record_moves.sh" "$build"
echo "== the review history"
history_db="$build/bench-REVIEWS.DB"
"$build/review_history_bench" "${TMPDIR:-/tmp}" 5 "$history_db"
echo "== start-up"
"$build/start_up_bench" "$build/scholarkeep" 20
"$build/start_up_bench" "$build/scholarkeep" 20 "$history_db"
rm -f "$history_db"
echo "== the due counts with the due-first order (20 subjects of 5,000 questions, 100,000 reviews)"
due_folder="$build/bench-due-folder"
"$build/due_screens_bench" "${TMPDIR:-/tmp}" 20 "$due_folder"
SCHOLARKEEP_ORDER=due "$build/start_up_bench" "$build/scholarkeep" 20 "$due_folder"
rm -rf "$due_folder"
echo "== waiting for the user"
"$here/waiting_screens.sh" "$build/scholarkeep" "$idle_seconds"
echo "== flows at scale"
flows="$build/flows_at_scale_bench"
"$flows" merge 5000 5 "${TMPDIR:-/tmp}"
"$flows" order 10000 5 "${TMPDIR:-/tmp}"
"$flows" print 260 5 "${TMPDIR:-/tmp}"
"$flows" print 1000 5 "${TMPDIR:-/tmp}"
"$flows" pdf 1000 5 "${TMPDIR:-/tmp}"
"$flows" test 1505 5 "${TMPDIR:-/tmp}"
"$flows" peak 10000 1 "${TMPDIR:-/tmp}"
echo "== banks in and out (import, a dry run and export of GIFT files, as the subcommands run)"
"$build/exchange_at_scale_bench" "$build/scholarkeep" 3 "${TMPDIR:-/tmp}" 1000 10000 100000
echo "== the flash overview running"
"$here/flash_overview.sh" "$build/scholarkeep" "$idle_seconds"
