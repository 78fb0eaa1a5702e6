#!/usr/bin/env bash
# The real program idle at its menu in an 80 x 25 tmux terminal for a while: the share of
# a core it uses and the bytes it sends to the terminal. Prints tab-separated rows
# (measure, figure, goal); fails when tmux is missing or the program does not start.
set -euo pipefail
program=$(realpath "$1")
seconds=${IDLE_SECONDS:-10}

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
    local waited=0
    until tmux -L "$server" capture-pane -p -t idle 2>/dev/null | grep -qF "SELECT OPTION"; do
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
