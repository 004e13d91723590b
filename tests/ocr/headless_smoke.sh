#!/usr/bin/env bash
# The real program in headless mode reads two pages of the fake game window's
# Skills panel into its database:
#   Xvfb, the fake game window at (120,90) showing a rendered scene, and a copy
#   of build/vardant in a package folder with the scene's assets/ and data/.
# Paths come from CTest (VARDANT_BINARY, VARDANT_OCR_TOOL, VARDANT_FAKE_WINDOW);
# run by hand from the repository root they default to build/.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="${VARDANT_SOURCE_DIR:-$here/../..}"
binary="${VARDANT_BINARY:-$root/build/vardant}"
js_host="$(dirname "$binary")/vardant-js-host"
tool="${VARDANT_OCR_TOOL:-$root/build/tools/vardant-ocr-tool}"
window_bin="${VARDANT_FAKE_WINDOW:-$root/build/tests/ocr/fake_game_window}"
scenes="$root/tests/fixtures/ocr/scenes"
deadline_seconds=60

T="$(mktemp -d)"
S1="$T/scene_p1"
S2="$T/scene_p2"
P="$T/package"
W="$T/work"
log="$T/vardant.log"
xvfb_pid=""
window_pid=""
app_pid=""
window_fd=""

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$log" ]; then
        echo "---- program output ----" >&2
        cat "$log" >&2
    fi
    exit 1
}

cleanup() {
    local status=$?
    set +e
    if [ -n "$app_pid" ]; then kill -KILL "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
    if [ -n "$window_fd" ]; then exec 4>&-; fi
    if [ -n "$window_pid" ]; then kill "$window_pid" 2>/dev/null; wait "$window_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$T"
    exit "$status"
}
trap cleanup EXIT

# Waits until FILE holds the fixed line fragment TEXT, or fails at the deadline.
wait_for_text() {
    local file="$1" text="$2"
    local end=$((SECONDS + deadline_seconds))
    until grep -qF -- "$text" "$file" 2>/dev/null; do
        if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then fail "the program ended before: $text"; fi
        [ "$SECONDS" -lt "$end" ] || fail "no \"$text\" within ${deadline_seconds}s"
        sleep 0.1
    done
}

for f in "$binary" "$js_host" "$tool" "$window_bin"; do
    [ -x "$f" ] || fail "missing $f (build the vardant, vardant-js-host, vardant-ocr-tool and fake_game_window targets)"
done

"$tool" scene render "$scenes/basic_p1.json" --out "$S1" >/dev/null || fail "scene render basic_p1"
"$tool" scene render "$scenes/basic_p2.json" --out "$S2" >/dev/null || fail "scene render basic_p2"

# The package folder: the program and its script helper beside its assets and
# fresh reference caches, so that no request is made.
mkdir -p "$P" "$W" "$T/home"
cp "$binary" "$P/vardant"
cp "$js_host" "$P/vardant-js-host"
cp -r "$S1/assets" "$P/assets"
cp -r "$S1/data" "$P/data"
: >"$W/chat.log"
cat >"$W/cfg.json" <<EOF
{
  "chat_log_path": "$W/chat.log",
  "database_path": "$W/data/vardant_client.db"
}
EOF

# A private X server; it picks a free display itself.
mkfifo "$T/display" "$T/window_out" "$T/window_in"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$T/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$T/display" || fail "Xvfb did not start"
export DISPLAY=":$number"

# The fake game window; its commands go through a FIFO held open here.
"$window_bin" --pos 120,90 --show "$S1/game.png" <"$T/window_in" >"$T/window.log" 2>&1 &
window_pid=$!
exec 4>"$T/window_in"
window_fd=4
wait_for_text "$T/window.log" "ready "
timeout 20 xdotool search --sync --name "Entropia Universe Client" >/dev/null || fail "no game window"

cd "$W"
HOME="$T/home" "$P/vardant" --headless --verbose --config cfg.json >"$log" 2>&1 &
app_pid=$!

wait_for_text "$log" "[Vardant.App] OCR pipeline ready"
wait_for_text "$log" "[Vardant.OCR] Skills window found at (320,190) 906x555"
wait_for_text "$log" "[Vardant.OCR] Scan #1: 12/40 skills found"

echo "show $S2/game.png" >&4
wait_for_text "$T/window.log" "done show"
wait_for_text "$log" "[Vardant.OCR] Scan #2: 24/40 skills found"

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
grep -qxF "[Vardant.App] Goodbye" "$log" || fail "no Goodbye"
if ls "$W"/vardant-crash-*.txt >/dev/null 2>&1; then fail "a crash report was written"; fi
if grep -q "Crash report" "$log"; then fail "the program reported a crash"; fi

db="$W/data/vardant_client.db"
count="$(sqlite3 "$db" 'select count(*) from skill_snapshots')"
[ "$count" = 24 ] || fail "skill_snapshots holds $count rows, not 24"
bad="$(sqlite3 "$db" 'select scan_timestamp from skill_snapshots' |
    grep -Evc '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]{6})?$' || true)"
[ "$bad" = 0 ] || fail "$bad scan_timestamp values of another format"

captured="$W/data/captured_templates/skills"
pngs="$(find "$captured" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l)"
[ "$pngs" -eq 24 ] || fail "$captured holds $pngs PNGs, not 24"
[ -f "$captured/First_Aid.png" ] || fail "no First_Aid.png among the captured templates"

[ -f "$P/debug_output/detection.png" ] || fail "no debug_output/detection.png"
for i in $(seq -w 0 11); do
    [ -f "$P/debug_output/rows/row_$i.png" ] || fail "no debug_output/rows/row_$i.png"
done

echo "headless smoke: 24 skills read, stored and captured"
