# What the benchmarks of the program waiting in tmux share (bench/waiting_screens.sh,
# bench/flash_overview.sh): a data folder with a bank of 200 questions, the program started in
# an 80x25 tmux window of its own, a wait for a text on the screen, and the program's costs
# read from /proc. Sourced by them, with benchName set to the script's name for its messages
# and binary to the program's path.

# Ends the script when tmux or the program is missing (with 0 and 2); else makes binary an
# absolute path and fills a new data folder: drive C holds one subject, named $1, of 200
# questions (736-byte records of eleven 65-character lines, the answer letter and the
# reference field; the catalogue lists it with its count).
prepareBench() {
    if ! command -v tmux >/dev/null; then
        echo "$benchName: tmux is not installed; nothing measured"
        exit 0
    fi
    if [[ ! -x $binary ]]; then
        echo "$benchName: no program at '$binary' (give its path as the first argument)" >&2
        exit 2
    fi
    binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")

    folder=$(mktemp -d)
    socket=sk-bench-$benchName-$$
    export LC_ALL=C.UTF-8
    trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$folder"' EXIT
    mkdir -p "$folder/c"

    local questions=200 n
    for ((n = 1; n <= questions; n++)); do
        printf '%-65s%-65s%-65s%-65s' "Question $n: which of the two is the right one?" "" "A. yes" "B. no"
        printf '%-65s' "" "" "" "" "" "" ""
        printf 'A%-19s ' "Ref $n"
    done >"$folder/c/TEST.001"
    printf '"%s",%d\r\n" ",0\r\n' "$1" "$questions" >"$folder/c/SUBJECT.DAT"
    printf '0\r\n' >"$folder/c/SCORE.CNT"
}

tmux_() { tmux -L "$socket" -f /dev/null "$@"; }

# Waits up to 10 seconds for a text on the screen.
waitFor() {
    local i
    for ((i = 0; i < 500; i++)); do
        if tmux_ capture-pane -p 2>/dev/null | grep -q "$1"; then return 0; fi
        sleep 0.02
    done
    echo "$benchName: '$1' did not appear; the pane shows:" >&2
    tmux_ capture-pane -p >&2
    exit 1
}

quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

# The program, afresh, in the window, up to its main menu.
startProgram() {
    tmux_ kill-server 2>/dev/null || true
    tmux_ new-session -d -x 80 -y 25 -c "$folder" \
        "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=1 \
         HOME=$(quote "$folder") XDG_DATA_HOME=$(quote "$folder/data") \
         $(quote "$binary") --drive $(quote "C=$folder/c") '/C:\\'"
    waitFor "M A I N     M E N U"
}

programPid() { tmux_ display-message -p '#{pane_pid}'; }

# What the program has cost so far, on one line: processor ticks (utime and stime, fields 14
# and 15 of /proc/PID/stat, counted after the name's ")"), wake-ups (voluntary context
# switches: each is a sleep that ended), preemptions (involuntary ones, where a busy machine
# took the processor away), bytes and write calls to the terminal, and the time of reading.
costsOf() {
    sed 's/.*) //' "/proc/$1/stat" | awk '{ printf "%d ", $12 + $13 }'
    awk '/^voluntary_ctxt_switches:/ { v = $2 } /^nonvoluntary_ctxt_switches:/ { n = $2 }
         END { printf "%d %d ", v, n }' "/proc/$1/status"
    awk '/^wchar:/ { b = $2 } /^syscw:/ { c = $2 } END { printf "%d %d ", b, c }' "/proc/$1/io"
    date +%s.%N
}

hz=$(getconf CLK_TCK)
