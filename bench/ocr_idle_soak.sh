#!/usr/bin/env bash
# Idle cost of the screen reader: the scanner program (ocr_harness, production
# timings) runs against the fake game window shown full-screen on a 1920x1080
# Xvfb, and the CPU time it uses, its own plus its children's (the xdotool
# runs), is measured over a window of SECONDS after it settled:
#   - "game in front, no Skills window": the wait for the panel;
#   - "Skills window open and unchanged": the monitor loop after page 1.
# Usage: bench/ocr_idle_soak.sh [SECONDS]   (default 30; build tree: build/,
# or VARDANT_BUILD_DIR)
set -euo pipefail

seconds="${1:-30}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
build="${VARDANT_BUILD_DIR:-$root/build}"
harness="$build/tests/ocr/ocr_harness"
tool="$build/tools/vardant-ocr-tool"
window_bin="$build/tests/ocr/fake_game_window"
for f in "$harness" "$tool" "$window_bin"; do
    [ -x "$f" ] || { echo "missing $f (build ocr_harness, vardant-ocr-tool, fake_game_window)" >&2; exit 1; }
done

T="$(mktemp -d)"
xvfb_pid=""
window_pid=""
cleanup() {
    set +e
    if [ -n "$window_pid" ]; then kill "$window_pid" 2>/dev/null; wait "$window_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$T"
}
trap cleanup EXIT

# Two full-screen scenes from the first page of the basic scenes: without and
# with the panel.
python3 - "$root/tests/fixtures/ocr/scenes/basic_p1.json" "$root/tests/fixtures/ocr/refdata" "$T" <<'EOF'
import json, sys
scene = json.load(open(sys.argv[1]))
scene["capture"] = [1920, 1080]
scene["refdata"] = sys.argv[2]
scene["name"] = "soak_open"
scene["panel"] = [500, 250]
json.dump(scene, open(sys.argv[3] + "/soak_open.json", "w"))
scene["name"] = "soak_idle"
scene["panel"] = None
scene["rows"] = []
scene.pop("total", None)
json.dump(scene, open(sys.argv[3] + "/soak_idle.json", "w"))
EOF
for name in soak_idle soak_open; do
    "$tool" scene render "$T/$name.json" --out "$T/$name" >/dev/null
done

mkfifo "$T/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$T/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$T/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"

soak() {
    local name="$1" label="$2" settled="$3"
    "$window_bin" --pos 0,0 --show "$T/$name/game.png" </dev/null >"$T/window_$name.log" 2>&1 &
    window_pid=$!
    timeout 20 xdotool search --sync --name "Entropia Universe Client" >/dev/null
    HOME="$T" python3 - "$harness" "$T/$name" "$T/work_$name" "$seconds" "$label" "$settled" <<'EOF'
import os, resource, subprocess, sys, time
harness, package, work, seconds, label, settled = sys.argv[1:]
seconds = float(seconds)
tick = os.sysconf("SC_CLK_TCK")
proc = subprocess.Popen([harness, "--package", package, "--work", work, "--timings", "production"],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

def cpu_seconds():
    # utime, stime, cutime, cstime: the process and its waited-for children.
    fields = open(f"/proc/{proc.pid}/stat").read().rsplit(")", 1)[1].split()
    return sum(int(f) for f in fields[11:15]) / tick

deadline = time.monotonic() + 120
for line in proc.stdout:
    if settled in line:
        break
    if time.monotonic() > deadline:
        sys.exit(f"{label}: the scanner did not settle")
else:
    sys.exit(f"{label}: the scanner ended before it settled")
# Keep reading the output so the scanner never blocks on a full pipe.
import threading
threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True).start()

start_cpu, start = cpu_seconds(), time.monotonic()
time.sleep(seconds)
used, elapsed = cpu_seconds() - start_cpu, time.monotonic() - start
proc.stdin.write("quit\n")
proc.stdin.close()
proc.wait(timeout=30)
total = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{label}: {used / elapsed:.3f} CPU-s per second over {elapsed:.1f} s "
      f"(self + children; whole run incl. start-up {total.ru_utime + total.ru_stime:.2f} CPU-s)")
EOF
    kill "$window_pid" 2>/dev/null || true
    wait "$window_pid" 2>/dev/null || true
    window_pid=""
}

soak soak_idle "game in front, no Skills window" "Waiting for skills window"
soak soak_open "Skills window open and unchanged" "Scan #1:"
