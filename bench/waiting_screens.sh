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

if ! command -v tmux >/dev/null; then
    echo "waiting_screens: tmux is not installed; nothing measured"
    exit 0
fi
if [[ ! -x $binary ]]; then
    echo "waiting_screens: no program at '$binary' (give its path as the first argument)" >&2
    exit 2
fi
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")

folder=$(mktemp -d)
socket=sk-bench-wait-$$
export LC_ALL=C.UTF-8
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$folder"' EXIT
mkdir -p "$folder/c"

# A bank of 200 questions: 736-byte records of eleven 65-character lines, the answer letter
# and the reference field; the catalogue lists it with its count.
questions=200
for ((n = 1; n <= questions; n++)); do
    printf '%-65s%-65s%-65s%-65s' "Question $n: which of the two is the right one?" "" "A. yes" "B. no"
    printf '%-65s' "" "" "" "" "" "" ""
    printf 'A%-19s ' "Ref $n"
done >"$folder/c/TEST.001"
printf '"Waiting",%d\r\n" ",0\r\n' "$questions" >"$folder/c/SUBJECT.DAT"
printf '0\r\n' >"$folder/c/SCORE.CNT"

# Waits up to 10 seconds for a text on the screen.
waitFor() {
    for ((i = 0; i < 500; i++)); do
        if tmux_ capture-pane -p 2>/dev/null | grep -q "$1"; then return 0; fi
        sleep 0.02
    done
    echo "waiting_screens: '$1' did not appear; the pane shows:" >&2
    tmux_ capture-pane -p >&2
    exit 1
}

quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
start() {
    tmux_ kill-server 2>/dev/null || true
    tmux_ new-session -d -x 80 -y 25 -c "$folder" \
        "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=1 \
         HOME=$(quote "$folder") XDG_DATA_HOME=$(quote "$folder/data") \
         $(quote "$binary") --drive $(quote "C=$folder/c") '/C:\\'"
    waitFor "M A I N     M E N U"
}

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

hz=$(getconf CLK_TCK)
for screen in "${screens[@]}"; do
    start
    reach "$screen"
    pid=$(tmux_ display-message -p '#{pane_pid}')
    sleep 1  # the screen's drawing is part of reaching it, not of waiting there

    # utime and stime are fields 14 and 15 of /proc/PID/stat, counted after the name's ")".
    cpuTicks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
    switches() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$pid/status"; }
    preempted() { awk '/^nonvoluntary_ctxt_switches:/ { print $2 }' "/proc/$pid/status"; }
    written() { awk '/^wchar:/ { print $2 }' "/proc/$pid/io"; }
    writeCalls() { awk '/^syscw:/ { print $2 }' "/proc/$pid/io"; }
    now() { date +%s.%N; }

    ticks0=$(cpuTicks); switches0=$(switches); preempted0=$(preempted)
    bytes0=$(written); calls0=$(writeCalls); start=$(now)
    sleep "$seconds"
    ticks1=$(cpuTicks); switches1=$(switches); preempted1=$(preempted)
    bytes1=$(written); calls1=$(writeCalls); end=$(now)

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
