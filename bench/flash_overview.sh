#!/usr/bin/env bash
# What the program costs while the flash overview runs (main-menu K): wake-ups (voluntary
# context switches), processor time and bytes written to the terminal over a window of
# seconds, with the program alone in an 80x25 tmux window, a bank of 200 questions and 10
# seconds a card, so that the window holds card changes as well as the seconds between them.
# It reports the figures; it does not judge them.
#
#   bench/flash_overview.sh [BINARY] [SECONDS]
#
# BINARY defaults to $SCHOLARKEEP_BINARY, else build/scholarkeep; SECONDS to 30.
set -euo pipefail

binary=${1:-${SCHOLARKEEP_BINARY:-build/scholarkeep}}
seconds=${2:-30}

benchName=flash_overview
# shellcheck source=bench/tmux_bench.sh
source "$(dirname "$0")/tmux_bench.sh"
prepareBench Overview
startProgram
tmux_ send-keys K
waitFor "<A>"
tmux_ send-keys A
waitFor "begin"
tmux_ send-keys 1 Enter
waitFor "How many Seconds"
tmux_ send-keys 10 Enter
waitFor "Flash OVERVIEW"
pid=$(programPid)
sleep 1  # the first card's drawing is part of starting, not of running

read -r ticks0 switches0 _ bytes0 _ start < <(costsOf "$pid")
sleep "$seconds"
read -r ticks1 switches1 _ bytes1 _ end < <(costsOf "$pid")
if ! tmux_ capture-pane -p | grep -q "Flash OVERVIEW"; then
    echo "flash_overview: the overview ended before the window did" >&2
    exit 1
fi

awk -v t0="$ticks0" -v t1="$ticks1" -v w0="$switches0" -v w1="$switches1" -v b0="$bytes0" \
    -v b1="$bytes1" -v s="$start" -v e="$end" -v hz="$hz" 'BEGIN {
    wall = e - s
    printf "flash overview over %.1f s (a card every 10 s, about %d card changes): ", wall, wall / 10
    printf "%.2f wake-ups a second (aim <= 2), ", (w1 - w0) / wall
    printf "processor %.3f%% of one core (aim < 0.05%%), ", 100 * (t1 - t0) / hz / wall
    printf "%.1f bytes/s written (aim < 40)\n", (b1 - b0) / wall
}'
