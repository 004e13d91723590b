# Steps shared by the scripts that drive the real program under Xvfb against
# the standalone fake service. Sourced after the script set `build`,
# `source_dir`, `e2e_name` (the prefix of failure messages) and, for a test,
# `shot` (a PNG in a folder of the test's own); it makes `work`, a temporary
# folder, and `pids`, the processes ended (last started first) on exit, before
# the folder is removed.
#
# Everything a run writes stays in `work`: the X server picks its own display,
# the fake its own port, and the program runs from a package folder of the
# run's own with HOME, TMPDIR and the XDG folders inside `work`, so runs side
# by side share nothing.

work="$(mktemp -d)"
pids=()
e2e_cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null || true
    wait "${pids[$i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap e2e_cleanup EXIT
if [ -n "${shot:-}" ]; then mkdir -p "$(dirname "$shot")"; fi
mkdir -p "$work/home" "$work/tmp" "$work/config" "$work/cache" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
probe="$build/tests/support/ui/vardant-screen-probe"
export VARDANT_SCREEN_PROBE="$probe"

# Ends the script with a message; the screen as it was stays beside the shot,
# with the ends of the program's and the fake's logs on stderr.
fail() {
  echo "$e2e_name: $*" >&2
  if [ -n "${DISPLAY:-}" ] && [ -n "${shot:-}" ]; then "$probe" grab "${shot%.png}-failed.png" >/dev/null 2>&1 || true; fi
  local log
  for log in "$work"/vardant.log "$work"/*/vardant.log; do
    if [ -f "$log" ]; then echo "---- $log" >&2; tail -n 20 "$log" >&2; fi
  done
  for log in "$work"/fake*.log; do
    if [ -f "$log" ]; then echo "---- $log" >&2; tail -n 5 "$log" >&2; fi
  done
  exit 1
}

# Sets `found_window` to the first visible window titled exactly $1; fails
# while there is none. A search walks every window, and one that goes
# meanwhile (a popup closing) fails it with BadWindow: that counts as "not yet".
found_window=""
visible_window() {
  found_window="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)" || true
  [ -n "$found_window" ]
}

# Runs "$@" until it succeeds, for at most E2E_WAIT seconds (45: a loaded
# machine, such as a build running beside the tests, can take that long).
# A wait of more than 5 s is told on stderr (CTest shows it when the test
# fails), so a run that ran out of time says where the time went.
wait_for() {
  local what="$1"; shift
  local start=$SECONDS
  local end=$((start + ${E2E_WAIT:-45}))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
    sleep 0.1
  done
  if [ $((SECONDS - start)) -gt 5 ]; then echo "$e2e_name: waited $((SECONDS - start)) s for $what" >&2; fi
}

# Empties the keyring (no stored sign-in); ends the script with 77 (skipped)
# when there is no keyring. The program started later keeps the session bus
# that reaches the keyring.
e2e_use_keyring() {
  local cleared
  cleared="$("$build/tests/auth/token_store_probe" clear || true)"
  if [ "$cleared" != cleared ]; then
    echo "keyring unavailable: the keyring could not be emptied ($cleared)" >&2
    exit 77
  fi
  e2e_keyring=1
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
  e2e_keyring=1
}

# A private X server, 1920x1080 unless SCREEN ("WxHxD") is given; exports
# DISPLAY. Xvfb picks a free display itself and writes its number once it
# accepts connections (-displayfd), so servers started together never take the
# same one. -noreset: the server stays up between clients, instead of
# refusing connections while it resets after the last one left.
e2e_start_xvfb() {
  local fifo="$work/display" number=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1:-1920x1080x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r -t "${E2E_WAIT:-45}" number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || fail "Xvfb did not start"
  export DISPLAY=":$number"
}

# The lines of FILE written whole so far (a line still being written has no
# line end yet).
e2e_whole_lines() { head -n "$(wc -l <"$1")" "$1"; }

# The standalone fake service on a port of its own choosing, answering from
# FIXTURES, knowing the token "T" and serving the browser sign-in; sets `base`
# to its address. Its log is `$work/fake.log`, or LOG when given.
e2e_start_fake() {
  local log="${2:-$work/fake.log}"
  "$build/tests/fake_service/vardant-fake-service" --port 0 --token T --oauth --fixtures "$1" >"$log" 2>&1 &
  pids+=($!)
  listening() { e2e_whole_lines "$log" | grep -q "^listening on 127\.0\.0\.1:[0-9]*$"; }
  wait_for "the fake service" listening
  base="http://127.0.0.1:$(e2e_whole_lines "$log" | awk -F: '/^listening on / && !port { port = $2 } END { print port }')"
}

# The requests the fake recorded, one "METHOD PATH" a line; with `target`, the
# query comes too ("METHOD TARGET"). A reader that stops early (grep -q) is no
# failure: with pipefail it would make a check fail that found its line.
e2e_requests() {
  curl -sf "$base/__fake/requests" | python3 -c '
import json, os, sys
try:
    for r in json.load(sys.stdin):
        print(r["method"], r[sys.argv[1]])
    sys.stdout.flush()
except BrokenPipeError:
    os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())' "${1:-path}"
}

# The fake game window covering the whole screen, in front; sets `game` to its
# window id.
e2e_start_game() {
  "$build/tests/ocr/fake_game_window" --pos 0,0 --size 1920x1080 --color 285a28 >"$work/game.log" 2>&1 &
  pids+=($!)
  game_ready() { e2e_whole_lines "$work/game.log" | grep -q "^ready [0-9]*$"; }
  wait_for "the game window" game_ready
  game="$(e2e_whole_lines "$work/game.log" | awk '/^ready [0-9]+$/ && !id { id = $2 } END { print id }')"
}

# The package folder of this run, `$work/package`: the program keeps its data
# cache, markup stores and debug output beside itself, so a shared one would
# let one run's files answer for another's service. It holds the program (as
# NAME, "vardant" unless given) and its assets as hard links where the file
# system allows (the program only reads them), else as copies, with copies of
# VERSION, the changelog and the script host. Sets `package` and `program`.
e2e_private_package() {
  package="$work/package"
  program="$package/${1:-vardant}"
  mkdir -p "$package/data"
  cp -l "$build/vardant" "$program" 2>/dev/null || cp "$build/vardant" "$program"
  if [ -d "$build/assets" ]; then
    cp -rl "$build/assets" "$package/assets" 2>/dev/null || { rm -rf "$package/assets"; cp -r "$build/assets" "$package/assets"; }
  fi
  if [ -f "$build/VERSION" ]; then cp "$build/VERSION" "$package/VERSION"; fi
  if [ -f "$build/data/changelog.json" ]; then cp "$build/data/changelog.json" "$package/data/changelog.json"; fi
  if [ -x "$build/vardant-js-host" ]; then cp "$build/vardant-js-host" "$package/vardant-js-host"; fi
}

# The settings file FOLDER/c.json, with an empty chat log and a database in
# FOLDER, the fake's addresses and the terms accepted, plus MEMBERS (JSON
# members such as '"overlay_opacity": 1.0') when given.
e2e_write_config() {
  local folder="$1" members="${2:-}"
  mkdir -p "$folder"
  : >"$folder/chat.log"
  cat >"$folder/c.json" <<JSON
{"chat_log_path": "$folder/chat.log", "database_path": "$folder/vardant.db",
 "api_base_url": "$base/pub", "vardant_base_url": "$base", "tos_accepted_version": "1.0"${members:+,
 $members}}
JSON
}

# Starts the program of the private package on the display with FOLDER/c.json
# and ARGS, in FOLDER (where crash reports and captured templates land), its
# output in FOLDER/vardant.log; sets `vardant_pid` and exports VARDANT_PID for
# drive_windowed.sh. It reaches the session bus only after e2e_use_keyring or
# e2e_save_token, so an offline run never meets a keyring, and it opens web
# addresses with tests/auth/xdg-open, which follows the sign-in's redirect as
# a browser would, so no test ever starts a real browser.
e2e_start_program() {
  local folder="$1"; shift
  local bus=(-u DBUS_SESSION_BUS_ADDRESS)
  if [ -n "${e2e_keyring:-}" ]; then bus=(); fi
  (cd "$folder" && exec env "${bus[@]}" HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
    PATH="$source_dir/tests/auth:$PATH" QT_QPA_PLATFORM=xcb \
    "$program" --config "$folder/c.json" "$@" >"$folder/vardant.log" 2>&1) &
  vardant_pid=$!
  pids+=("$vardant_pid")
  export VARDANT_PID="$vardant_pid"
}

# SIGINT ends the program with status 0 and no crash report; its log is then
# whole.
e2e_stop_program() {
  kill -INT "$vardant_pid"
  local status=0
  wait "$vardant_pid" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with $status"
  if find "$work" -iname 'vardant-crash-*' -type f | grep -q .; then fail "a crash report was written"; fi
}
