#!/usr/bin/env bash
# What the program costs while it waits for the user, on each kind of waiting screen: the main
# menu (its clock runs), the question editor, a Y/N prompt (the editor's changes prompt) and a
# timed practice test (its minutes left run). For each, over a window of seconds with the
# program alone in an 80x25 tmux window: wake-ups a second (the voluntary context switches of
# /proc/PID/status: each is a sleep that ended; the involuntary ones, where a busy machine
# took the processor away from the program, are shown beside them), processor time, bytes and
# write calls to the terminal a second. It reports the figures; it does not judge them.
#
#   bench/waiting_screens.sh [BINARY] [SECONDS] [SCREEN ...]
#
# BINARY defaults to $SCHOLARKEEP_BINARY, else build/scholarkeep; SECONDS to 60; SCREEN is any
# of menu, editor, yes-no, timed-test (all four by default).
# Aims: at most 2 wake-ups a second, under 0.05% of one core, one write per screen update.
set -euo pipefail

binary=${1:-${SCHOLARKEEP_BINARY:-build/scholarkeep}}
seconds=${2:-60}
shift $(($# > 2 ? 2 : $#))
screens=("$@")
[[ ${#screens[@]} -gt 0 ]] || screens=(menu editor yes-no timed-test)

benchName=waiting_screens
# shellcheck source=bench/tmux_bench.sh
source "$(dirname "$0")/tmux_bench.sh"
prepareBench Waiting

# The keys from the main menu to each screen, and a text that shows it is up.
reach() {
    case $1 in
        menu) ;;
        editor)
            tmux_ send-keys F
            waitFor "<A>"
            tmux_ send-keys A
            waitFor "Question 201 of 201"
            ;;
        yes-no)
            tmux_ send-keys F
            waitFor "<A>"
            tmux_ send-keys A
            waitFor "Question 201 of 201"
            tmux_ send-keys -l "Which?"
            tmux_ send-keys Enter Enter
            tmux_ send-keys -l "A. this"
            tmux_ send-keys Enter
            tmux_ send-keys -l "B. that"
            tmux_ send-keys C-a
            waitFor "CORRECT ANSWER:"
            tmux_ send-keys a Enter
            waitFor "RANDOMIZED?"
            tmux_ send-keys y
            waitFor "Do you want to make any changes"
            ;;
        timed-test)
            tmux_ send-keys O
            waitFor "<A>"
            tmux_ send-keys A
            waitFor "NUMBER of questions"
            tmux_ send-keys 50 Enter
            waitFor "<T>imed"
            tmux_ send-keys T
            waitFor "Total Minutes"
            tmux_ send-keys 30 Enter
            waitFor "Min. Left"
            ;;
        *)
            echo "waiting_screens: no screen '$1' (menu, editor, yes-no, timed-test)" >&2
            exit 2
            ;;
    esac
}

for screen in "${screens[@]}"; do
    startProgram
    reach "$screen"
    pid=$(programPid)
    sleep 1  # the screen's drawing is part of reaching it, not of waiting there

    read -r ticks0 switches0 preempted0 bytes0 calls0 start < <(costsOf "$pid")
    sleep "$seconds"
    read -r ticks1 switches1 preempted1 bytes1 calls1 end < <(costsOf "$pid")

    awk -v screen="$screen" -v t0="$ticks0" -v t1="$ticks1" -v w0="$switches0" -v w1="$switches1" \
        -v p0="$preempted0" -v p1="$preempted1" -v b0="$bytes0" -v b1="$bytes1" -v c0="$calls0" \
        -v c1="$calls1" -v s="$start" -v e="$end" -v hz="$hz" 'BEGIN {
        wall = e - s
        printf "waiting at the %s over %.1f s: %.2f wake-ups a second (aim <= 2; ", screen, wall, (w1 - w0) / wall
        printf "%.2f preempted), ", (p1 - p0) / wall
        printf "processor %.3f%% of one core (aim < 0.05%%), ", 100 * (t1 - t0) / hz / wall
        printf "%.1f bytes and %.2f writes a second\n", (b1 - b0) / wall, (c1 - c0) / wall
    }'
done
