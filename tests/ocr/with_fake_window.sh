#!/usr/bin/env bash
# Runs a command against the fake game window on a private X server:
#   with_fake_window.sh --pos X,Y --show PNG -- command [args...]
# Xvfb picks a free display itself (-displayfd), so parallel runs never clash;
# no window manager runs, so the window sits exactly at --pos. The server and
# the window are stopped by their PIDs when the command ends.
set -euo pipefail

pos="0,0"
show=""
while [ $# -gt 0 ]; do
    case "$1" in
    --pos) pos="$2"; shift 2 ;;
    --show) show="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 --pos X,Y --show PNG -- command [args...]" >&2; exit 2 ;;
    esac
done
if [ -z "$show" ] || [ $# -eq 0 ]; then
    echo "usage: $0 --pos X,Y --show PNG -- command [args...]" >&2
    exit 2
fi

here="$(cd "$(dirname "$0")" && pwd)"
window_bin="${VARDANT_FAKE_WINDOW:-$here/../../build/tests/ocr/fake_game_window}"
work="$(mktemp -d)"
xvfb_pid=""
window_pid=""
cleanup() {
    local status=$?
    set +e
    if [ -n "$window_pid" ]; then kill "$window_pid" 2>/dev/null; wait "$window_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

mkfifo "$work/display" "$work/window"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
if ! read -r -t 20 number <"$work/display" || [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$number"

"$window_bin" --pos "$pos" --show "$show" </dev/null >"$work/window" &
window_pid=$!
if ! read -r -t 20 ready wid <"$work/window" || [ "$ready" != ready ]; then
    echo "the fake game window did not start" >&2
    exit 1
fi
timeout 20 xdotool search --sync --name "Entropia Universe Client" >/dev/null

status=0
"$@" || status=$?
exit "$status"
