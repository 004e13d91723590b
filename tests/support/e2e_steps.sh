# Steps shared by the scripts that drive the real program signed in, under
# Xvfb, against the standalone fake service. Sourced after the script set
# `build`, `source_dir` and `shot` and defined `fail`; it makes `work`, a
# temporary folder, and `pids`, the processes ended (and the folder removed)
# on exit.

work="$(mktemp -d)"
pids=()
e2e_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap e2e_cleanup EXIT

# Runs "$@" until it succeeds, for at most E2E_WAIT seconds (45: a loaded
# machine, such as a build running beside the tests, can take that long).
wait_for() {
  local what="$1"; shift
  local end=$((SECONDS + ${E2E_WAIT:-45}))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# Stores the token "T" with every scope in the keyring; ends the script with
# 77 (skipped) when there is no keyring.
e2e_save_token() {
  local scopes="profile:read skills:read skills:write loadouts:read loadouts:write inventory:read inventory:write notifications:read notifications:write exchange:read exchange:write"
  local saved
  saved="$("$build/tests/auth/token_store_probe" save T R "$(date -u -d '+1 day' +%Y-%m-%dT%H:%M:%S)" "$scopes" || true)"
  if [ "$saved" != saved ]; then
    echo "keyring unavailable: the token could not be stored ($saved)" >&2
    exit 77
  fi
}

# A private 1920x1080 X server on a free display; exports DISPLAY.
e2e_start_xvfb() {
  local display="" n
  for n in $(seq 140 190); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || fail "no free display"
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY="$display"
  wait_for "Xvfb" xdotool getdisplaygeometry
}

# The standalone fake service on a free port, answering from FIXTURES and
# knowing the token "T"; sets `base` to its address.
e2e_start_fake() {
  "$build/tests/fake_service/vardant-fake-service" --port 0 --token T --fixtures "$1" >"$work/fake.log" 2>&1 &
  pids+=($!)
  wait_for "the fake service" grep -q "listening on 127.0.0.1:" "$work/fake.log"
  local port
  port="$(grep -o "listening on 127.0.0.1:[0-9]*" "$work/fake.log" | head -n 1 | cut -d: -f2)"
  base="http://127.0.0.1:$port"
}

# The requests the fake recorded, one "METHOD PATH" a line.
e2e_requests() {
  curl -sf "$base/__fake/requests" | python3 -c '
import json, sys
for r in json.load(sys.stdin):
    print(r["method"], r["path"])'
}

# The fake game window covering the whole screen, in front; sets `game` to its
# window id.
e2e_start_game() {
  "$build/tests/ocr/fake_game_window" --pos 0,0 --size 1920x1080 --color 285a28 >"$work/game.log" 2>&1 &
  pids+=($!)
  game_ready() { grep -q "^ready " "$work/game.log"; }
  wait_for "the game window" game_ready
  game="$(grep -o "^ready [0-9]*" "$work/game.log" | cut -d' ' -f2)"
}
