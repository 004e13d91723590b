#!/usr/bin/env bash
# Idle cost of the overlay layer: the overlay probe (vardant-overlay-probe, the
# program's manager with the X11 stand-in and production timings) over the
# fake game window shown full-screen on a 1920x1080 Xvfb. The probe's CPU time
# and the X server's are measured over a window of SECONDS in three states:
#   - "game in front": the overlay shown, the key filter installed;
#   - "game covered": another program's 400x400 window focused over it;
#   - "no game window": the game gone, the other program still in front.
# Usage: bench/overlay_idle_soak.sh [SECONDS]   (default 30; build tree: build/,
# or VARDANT_BUILD_DIR)
set -euo pipefail

seconds="${1:-30}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
build="${VARDANT_BUILD_DIR:-$root/build}"
probe="$build/tests/overlay/vardant-overlay-probe"
window_bin="$build/tests/ocr/fake_game_window"
for f in "$probe" "$window_bin"; do
    [ -x "$f" ] || { echo "missing $f (build vardant-overlay-probe, fake_game_window)" >&2; exit 1; }
done

T="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    set +e
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$T"
}
trap cleanup EXIT

mkfifo "$T/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$T/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$T/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
echo '{"search_overlay_position": [860, 490]}' >"$T/c.json"
mkdir -m 700 "$T/runtime"

HOME="$T" XDG_RUNTIME_DIR="$T/runtime" VARDANT_OVERLAY_STANDIN=x11 QT_QPA_PLATFORM=xcb \
python3 - "$probe" "$window_bin" "$T/c.json" "$seconds" "$xvfb_pid" <<'EOF'
import os, queue, subprocess, sys, threading, time
probe_bin, window_bin, config, seconds, xvfb_pid = sys.argv[1:]
seconds = float(seconds)

def cpu_seconds(pid):
    # Time on the CPU of every live thread, in nanoseconds: clock ticks are too
    # coarse for a process that wakes twice a second.
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        except OSError:
            pass  # a thread that just ended
    return total / 1e9

def window(*args):
    proc = subprocess.Popen([window_bin, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    if not line.startswith("ready "):
        sys.exit("the fake window did not start")
    return proc, line.split()[1]

def focus(wid):
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True, timeout=20)

game, game_id = window("--pos", "0,0", "--size", "1920x1080", "--color", "285a28")
focus(game_id)
probe = subprocess.Popen([probe_bin, "--config", config], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
lines = queue.Queue()
threading.Thread(target=lambda: [lines.put(l.strip()) for l in probe.stdout], daemon=True).start()

def await_line(wanted, deadline=30):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        try:
            if lines.get(timeout=max(0.0, end - time.monotonic())) == wanted:
                return
        except queue.Empty:
            break
    sys.exit(f"the probe never printed '{wanted}'")

def soak(label):
    probe_start, xvfb_start, start = cpu_seconds(probe.pid), cpu_seconds(int(xvfb_pid)), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    used = cpu_seconds(probe.pid) - probe_start
    server = cpu_seconds(int(xvfb_pid)) - xvfb_start
    print(f"{label}: probe {used / elapsed:.5f} CPU-s per second, Xvfb {server / elapsed:.5f} "
          f"CPU-s per second, over {elapsed:.1f} s")

await_line("polling true")
await_line("game_focus_changed true")
soak("game in front, overlay shown, key filter installed")

other, other_id = window("--pos", "760,340", "--size", "400x400", "--color", "3050a0", "--title", "Other App")
focus(other_id)
await_line("game_focus_changed false")
soak("game covered by a focused 400x400 window")

game.kill()
game.wait()
# One poll with the game gone; the manager answers no change, so wait for the window to vanish instead.
end = time.monotonic() + 20
while subprocess.run(["xdotool", "search", "--name", "^Entropia Universe Client"],
                     stdout=subprocess.DEVNULL).returncode == 0:
    if time.monotonic() > end:
        sys.exit("the game window did not go")
    time.sleep(0.1)
soak("no game window, another program in front")

probe.stdin.write("quit\n")
probe.stdin.close()
probe.wait(timeout=30)
other.kill()
other.wait()
EOF
