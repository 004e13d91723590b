#!/usr/bin/env bash
# Time from exec of build/vardant to its main window shown and painted, signed
# in from stored tokens, against the standalone fake web service on a private
# 1920x1080 Xvfb. Five runs, then the median; target: median < 1000 ms.
# Usage: bench/ui/windowed_startup.sh   (build tree: build/, or VARDANT_BUILD_DIR)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
build="${VARDANT_BUILD_DIR:-$root/build}"
probe="$build/tests/support/ui/vardant-screen-probe"
fake="$build/tests/fake_service/vardant-fake-service"
store="$build/tests/auth/token_store_probe"
for f in "$build/vardant" "$probe" "$fake" "$store"; do
  [ -x "$f" ] || { echo "missing $f (build vardant, vardant-screen-probe, vardant-fake-service, token_store_probe)" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

keyring="$work/keyring"
mkdir -p "$keyring"
access="bench-access-token"
status=0
sh "$root/tests/auth/run_with_keyring.sh" "$keyring" "$store" save "$access" bench-refresh \
  "2099-01-01T00:00:00" "read write" >/dev/null || status=$?
if [ "$status" -eq 77 ]; then
  echo "No keyring can start here (see the reason above): the program would stop at the splash. Not timed."
  exit 0
fi
[ "$status" -eq 0 ] || { echo "seeding the tokens failed ($status)" >&2; exit 1; }

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$fake" --port "$port" --fixtures "$root/tests/fixtures/service" --token "$access" >/dev/null 2>&1 &
pids+=($!)
display=":$((200 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display" VARDANT_SCREEN_PROBE="$probe" QT_QPA_PLATFORM=xcb
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

: > "$work/chat.log"
cat > "$work/c.json" <<JSON
{
  "chat_log_path": "$work/chat.log",
  "database_path": "$work/db.sqlite",
  "vardant_base_url": "http://127.0.0.1:$port",
  "api_base_url": "http://127.0.0.1:$port/pub",
  "tos_accepted_version": "1.0"
}
JSON

times=()
for run in 1 2 3 4 5; do
  start_ns="$(date +%s%N)"
  sh "$root/tests/auth/run_with_keyring.sh" "$keyring" "$build/vardant" --config "$work/c.json" \
    >"$work/run$run.log" 2>&1 &
  wrapper=$!
  # The program's own PID, not the wrapper's.
  program=""
  for _ in $(seq 1 200); do
    program="$(ps -eo pid=,args= | awk -v c="$work/c.json" '$2 ~ /vardant$/ && index($0, c) { print $1; exit }')"
    [ -n "$program" ] && break
    sleep 0.05
  done
  [ -n "$program" ] || { echo "run $run: the program did not start" >&2; exit 1; }
  VARDANT_PID="$program" bash "$root/tests/ui/drive_windowed.sh" wait-main >/dev/null
  end_ns="$(date +%s%N)"
  ms=$(((end_ns - start_ns) / 1000000))
  times+=("$ms")
  echo "run $run: main window after $ms ms"
  kill -INT "$program"
  wait "$wrapper" 2>/dev/null || true
done
median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)"
echo "median: $median ms (target < 1000 ms)"
