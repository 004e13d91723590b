#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it. Arguments go to the
# program. With --parse or --headless it runs that mode and nothing else;
# otherwise it starts the windowed program on the settings file run/config.json
# (or the one --config names), against the FAKE web service while the build has
# no real service address. Without a display it runs on a private Xvfb, accepts
# the terms and goes on offline by itself, saves run/screenshot.png and waits
# for Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target vardant vardant-js-host vardant-fake-service vardant-screen-probe

for arg in "$@"; do
  case "$arg" in --parse | --headless) exec build/vardant "$@" ;; esac
done

root="$PWD"
mkdir -p run
config="run/config.json"
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  [ "${args[$i]}" = "--config" ] && [ $((i + 1)) -lt ${#args[@]} ] && config="${args[$((i + 1))]}"
done
port="${VARDANT_FAKE_PORT:-8765}"
fake_base="http://127.0.0.1:$port"
site_url="$(sed -n 's/^VARDANT_SITE_URL:STRING=//p' build/CMakeCache.txt)"

if [ ! -f "$config" ]; then
  : > run/chat.log
  if [[ "$site_url" == *.invalid* ]]; then
    bases=",\n  \"vardant_base_url\": \"$fake_base\",\n  \"api_base_url\": \"$fake_base/pub\""
  else
    bases=""
  fi
  printf '{\n  "chat_log_path": "%s",\n  "database_path": "%s"%b\n}\n' \
    "$root/run/chat.log" "$root/run/vardant_client.db" "$bases" > "$config"
fi

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 0' INT TERM

if grep -q "\"vardant_base_url\": \"$fake_base\"" "$config"; then
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Port $port is taken: stop what listens there or set VARDANT_FAKE_PORT." >&2
    exit 1
  fi
  build/tests/fake_service/vardant-fake-service --port "$port" --fixtures tests/fixtures/service &
  pids+=($!)
  echo "Using the FAKE web service at $fake_base (test data; nothing reaches a real service)"
fi

if [ "${#args[@]}" -eq 0 ] || ! printf '%s\n' "${args[@]}" | grep -qx -- --config; then
  args+=(--config "$config")
fi

if [ -n "${DISPLAY:-}" ]; then
  build/vardant "${args[@]}" &
  pids+=($!)
  wait "${pids[-1]}"
  exit $?
fi

# Xvfb picks a free display itself and names it once it accepts connections.
xvfb_dir="$(mktemp -d)"
mkfifo "$xvfb_dir/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$xvfb_dir/display" >/dev/null 2>&1 &
pids+=($!)
number=""
read -r -t 30 number <"$xvfb_dir/display" || true
rm -rf "$xvfb_dir"
[ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$number"
export DISPLAY="$display"
build/vardant "${args[@]}" &
pids+=($!)
export VARDANT_PID="${pids[-1]}" VARDANT_SCREEN_PROBE="$root/build/tests/support/ui/vardant-screen-probe"
drive=tests/ui/drive_windowed.sh
if ! grep -q '"tos_accepted_version": "1.0"' "$config"; then bash "$drive" accept-terms; fi
# Stored tokens sign the user in without a splash: go on offline only when the splash shows.
for _ in $(seq 1 300); do
  if xdotool search --onlyvisible --pid "$VARDANT_PID" --name '^Vardant$' >/dev/null 2>&1; then
    w="$(xdotool search --onlyvisible --pid "$VARDANT_PID" --name '^Vardant$' | head -n 1)"
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -eq 400 ]; then bash "$drive" offline; fi
    break
  fi
  sleep 0.1
done
bash "$drive" wait-main
bash "$drive" shot run/screenshot.png
echo "Vardant runs on the private X display $display (no display was set); saved run/screenshot.png."
echo "Press Ctrl+C to stop."
wait "$VARDANT_PID"
