#!/usr/bin/env bash
# The real program idle at its menu in an 80 x 25 tmux terminal for a while: the share of
# a core it uses, the bytes it sends to the terminal, and (under strace, in a run of its
# own) how often it wakes. Prints tab-separated rows (measure, figure, goal); fails when
# tmux or strace is missing or the program does not start.
set -euo pipefail
program=$(realpath "$1")
seconds=${IDLE_SECONDS:-10}
wake_seconds=${IDLE_WAKE_SECONDS:-30}

root=$(mktemp -d "${TMPDIR:-/tmp}/tavolin-idle.XXXXXX")
server="idle$$"
export TMUX_TMPDIR="$root"
unset TMUX
cleanup() {
    tmux -L "$server" kill-server 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

mkdir "$root/account"
: >"$root/account/Tavol1.DAT"
printf 'set -g status off\nset -g escape-time 0\n' >"$root/tmux.conf"
terminal=screen-256color
infocmp tmux-256color >/dev/null 2>&1 && terminal=tmux-256color
echo "set -g default-terminal $terminal" >>"$root/tmux.conf"

tmux -L "$server" -f "$root/tmux.conf" new-session -d -s idle -x 80 -y 25 -c "$root/account" \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 bash -c 'echo \$\$ >\"$root/pid\"; exec \"$program\"'"

wait_for_menu() {
    local session=${1:-idle} waited=0
    until tmux -L "$server" capture-pane -p -t "$session" 2>/dev/null | grep -qF "SELECT OPTION"; do
        sleep 0.1
        waited=$((waited + 1))
        if [ "$waited" -ge 200 ]; then
            echo "idle: the program did not show its menu" >&2
            exit 1
        fi
    done
}
wait_for_menu
pid=$(cat "$root/pid")
# Let the first full drawing pass before counting.
sleep 1

cpu_ticks() { sed 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
now() { date +%s.%N; }

tmux -L "$server" pipe-pane -t idle -o "cat >'$root/output'"
start_ticks=$(cpu_ticks)
start_time=$(now)
sleep "$seconds"
end_ticks=$(cpu_ticks)
end_time=$(now)
tmux -L "$server" pipe-pane -t idle
sleep 0.2
bytes=$(stat -c %s "$root/output" 2>/dev/null || echo 0)
tmux -L "$server" send-keys -t idle 7 y

awk -v ticks=$((end_ticks - start_ticks)) -v hz="$(getconf CLK_TCK)" -v bytes="$bytes" \
    -v start="$start_time" -v end="$end_time" 'BEGIN {
    wall = end - start
    cpu = 100 * ticks / hz / wall
    rate = bytes / wall
    printf "idle at the menu: CPU time over wall time\t%.2f%% of a core%s\tunder 1%% of a core\n", cpu, cpu < 1 ? "" : " (missed)"
    printf "idle at the menu: output to the terminal\t%.0f bytes a second%s\tunder 100 bytes a second\n", rate, rate < 100 ? "" : " (missed)"
}'

# The waits for a key, each a wake-up, over a longer stretch: every call of the calls that
# sleep, timed by strace, counted between two moments at the menu.
waits=poll,ppoll,select,pselect6,epoll_wait,epoll_pwait,nanosleep,clock_nanosleep
tmux -L "$server" new-session -d -s wake -x 80 -y 25 -c "$root/account" \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 strace -f -qq -ttt -e trace=$waits -o '$root/trace' '$program'"
wait_for_menu wake
sleep 1
wake_start=$(now)
sleep "$wake_seconds"
wake_end=$(now)
tmux -L "$server" send-keys -t wake 7 y
sleep 0.5
awk -v start="$wake_start" -v end="$wake_end" '
    # With -f a line starts with the process id, then the time.
    { at = $1 ~ /\./ ? $1 : $2 }
    # A wait begins once the clock is drawn: the first in each second tells how soon
    # after the second changed the new one was on the screen.
    at >= start && at < end {
        ++calls
        second = int(at)
        if (!(second in first) || at - second < first[second]) first[second] = at - second
    }
    END {
        rate = calls / (end - start)
        printf "idle at the menu: wake-ups (waits for a key, strace)\t%.2f a second%s\tabout 1 a second at most\n", rate, rate <= 1.1 ? "" : " (missed)"
        seconds = 0
        for (second in first) late[++seconds] = 1000 * first[second]
        for (i = 2; i <= seconds; ++i)
            for (j = i; j > 1 && late[j - 1] > late[j]; --j) { t = late[j]; late[j] = late[j - 1]; late[j - 1] = t }
        middle = seconds > 0 ? late[int((seconds + 1) / 2)] : 0
        printf "idle at the menu: clock drawn after its second changes (median)\t%.1f ms%s\twithin a frame (17 ms)\n", middle, middle <= 17 ? "" : " (missed)"
    }' "$root/trace"
