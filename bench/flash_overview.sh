#!/usr/bin/env bash
# What the program costs while the flash overview runs (main-menu K): wake-ups (voluntary
# context switches), processor time and bytes written to the terminal over a window of seconds, with the program alone in an 80x25
# tmux window, a bank of 200 questions and 10 seconds a card, so that the window holds card
# changes as well as the seconds between them. It reports the figures; it does not judge them.
#
#   bench/flash_overview.sh [BINARY] [SECONDS]
#
# BINARY defaults to $SCHOLARKEEP_BINARY, else build/scholarkeep; SECONDS to 30.
set -euo pipefail

binary=${1:-${SCHOLARKEEP_BINARY:-build/scholarkeep}}
seconds=${2:-30}

if ! command -v tmux >/dev/null; then
    echo "flash_overview: tmux is not installed; nothing measured"
    exit 0
fi
if [[ ! -x $binary ]]; then
    echo "flash_overview: no program at '$binary' (give its path as the first argument)" >&2
    exit 2
fi
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")

folder=$(mktemp -d)
socket=sk-bench-flash-$$
export LC_ALL=C.UTF-8
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$folder"' EXIT
mkdir -p "$folder/c"

# The bank: 736-byte records of eleven 65-character lines, the answer letter and the
# reference field; the catalogue lists it with its count.
questions=200
for ((n = 1; n <= questions; n++)); do
    printf '%-65s%-65s%-65s%-65s' "Question $n: which of the two is the right one?" "" "A. yes" "B. no"
    printf '%-65s' "" "" "" "" "" "" ""
    printf 'A%-19s ' "Ref $n"
done >"$folder/c/TEST.001"
printf '"Overview",%d\r\n" ",0\r\n' "$questions" >"$folder/c/SUBJECT.DAT"
printf '0\r\n' >"$folder/c/SCORE.CNT"

quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
tmux_ new-session -d -x 80 -y 25 -c "$folder" \
    "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=1 \
     HOME=$(quote "$folder") XDG_DATA_HOME=$(quote "$folder/data") \
     $(quote "$binary") --drive $(quote "C=$folder/c") '/C:\\'"

# Waits up to 10 seconds for a text on the screen.
waitFor() {
    for ((i = 0; i < 500; i++)); do
        if tmux_ capture-pane -p 2>/dev/null | grep -q "$1"; then return 0; fi
        sleep 0.02
    done
    echo "flash_overview: '$1' did not appear; the pane shows:" >&2
    tmux_ capture-pane -p >&2
    exit 1
}
waitFor "M A I N     M E N U"
tmux_ send-keys K
waitFor "<A>"
tmux_ send-keys A
waitFor "begin"
tmux_ send-keys 1 Enter
waitFor "How many Seconds"
tmux_ send-keys 10 Enter
waitFor "Flash OVERVIEW"
pid=$(tmux_ display-message -p '#{pane_pid}')
sleep 1  # the first card's drawing is part of starting, not of running

cpuTicks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
switches() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$pid/status"; }
written() { awk '/^wchar:/ { print $2 }' "/proc/$pid/io"; }
now() { date +%s.%N; }

ticks0=$(cpuTicks); switches0=$(switches); bytes0=$(written); start=$(now)
sleep "$seconds"
ticks1=$(cpuTicks); switches1=$(switches); bytes1=$(written); end=$(now)
if ! tmux_ capture-pane -p | grep -q "Flash OVERVIEW"; then
    echo "flash_overview: the overview ended before the window did" >&2
    exit 1
fi

hz=$(getconf CLK_TCK)
awk -v t0="$ticks0" -v t1="$ticks1" -v w0="$switches0" -v w1="$switches1" -v b0="$bytes0" \
    -v b1="$bytes1" -v s="$start" -v e="$end" -v hz="$hz" 'BEGIN {
    wall = e - s
    printf "flash overview over %.1f s (a card every 10 s, about %d card changes): ", wall, wall / 10
    printf "%.2f wake-ups a second (aim <= 2), ", (w1 - w0) / wall
    printf "processor %.3f%% of one core (aim < 0.05%%), ", 100 * (t1 - t0) / hz / wall
    printf "%.1f bytes/s written (aim < 40)\n", (b1 - b0) / wall
}'
