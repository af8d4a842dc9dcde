#!/usr/bin/env bash
# What the program costs while it sits at its main menu: processor time and bytes written
# to the terminal, measured over a window of seconds with the program alone in an 80x25
# tmux window. It reports the figures; it does not judge them.
#
#   bench/idle_menu.sh [BINARY] [SECONDS]
#
# BINARY defaults to $SCHOLARKEEP_BINARY, else build/scholarkeep; SECONDS to 10.
# Aims: under 0.5% of one core and under 40 bytes a second (only the clock's changed cells).
set -euo pipefail

binary=${1:-${SCHOLARKEEP_BINARY:-build/scholarkeep}}
seconds=${2:-10}

if ! command -v tmux >/dev/null; then
    echo "idle_menu: tmux is not installed; nothing measured"
    exit 0
fi
if [[ ! -x $binary ]]; then
    echo "idle_menu: no program at '$binary' (give its path as the first argument)" >&2
    exit 2
fi
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")

folder=$(mktemp -d)
socket=sk-bench-$$
export LC_ALL=C.UTF-8
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$folder"' EXIT
mkdir -p "$folder/c"

quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
tmux_ new-session -d -x 80 -y 25 -c "$folder" \
    "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=1 \
     HOME=$(quote "$folder") XDG_DATA_HOME=$(quote "$folder/data") \
     $(quote "$binary") --drive $(quote "C=$folder/c") '/C:\\'"

# Up to 10 seconds for the menu to appear.
for ((i = 0; i < 500; i++)); do
    if tmux_ capture-pane -p 2>/dev/null | grep -q "M A I N     M E N U"; then break; fi
    sleep 0.02
done
if ! tmux_ capture-pane -p | grep -q "M A I N     M E N U"; then
    echo "idle_menu: the main menu did not appear; the pane shows:" >&2
    tmux_ capture-pane -p >&2
    exit 1
fi
pid=$(tmux_ display-message -p '#{pane_pid}')
sleep 1  # let start-up settle; its drawing is not the idle cost

# utime and stime are fields 14 and 15 of /proc/PID/stat, counted after the name's ")".
cpuTicks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
written() { awk '/^wchar:/ { print $2 }' "/proc/$pid/io"; }
now() { date +%s.%N; }

ticks0=$(cpuTicks); bytes0=$(written); start=$(now)
sleep "$seconds"
ticks1=$(cpuTicks); bytes1=$(written); end=$(now)

hz=$(getconf CLK_TCK)
awk -v t0="$ticks0" -v t1="$ticks1" -v b0="$bytes0" -v b1="$bytes1" \
    -v s="$start" -v e="$end" -v hz="$hz" 'BEGIN {
    wall = e - s
    printf "idle main menu over %.1f s: processor %.2f%% of one core (aim < 0.5%%), ", wall, 100 * (t1 - t0) / hz / wall
    printf "%.1f bytes/s written (aim < 40)\n", (b1 - b0) / wall
}'
