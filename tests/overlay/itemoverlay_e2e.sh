#!/usr/bin/env bash
# The real program offline, from a private package folder, over a fake game
# with the X11 overlay stand-in: the in-game search opens the item detail card
# of a weapon, its Acquisition tab asks for the sources, a location found by
# the search reuses the card, and its Map tab shows the planet.
#   itemoverlay_e2e.sh BUILD_DIR SOURCE_DIR SHOT_FILE
set -euo pipefail
build="$1"
source_dir="$2"
shot="$3"
fail() {
  echo "itemoverlay_e2e: $*" >&2
  if [ -f "$work/screen.png" ]; then cp "$work/screen.png" "${shot%.png}-failed.png"; fi
  if [ -f "$work/vardant.log" ]; then tail -n 20 "$work/vardant.log" >&2; fi
  if [ -f "$work/fake.log" ]; then tail -n 5 "$work/fake.log" >&2; fi
  exit 1
}

source "$source_dir/tests/support/e2e_steps.sh"

probe="$build/tests/support/ui/vardant-screen-probe"
export VARDANT_SCREEN_PROBE="$probe"
mkdir -p "$work/home" "$work/tmp" "$work/runtime" "$work/package/data"
chmod 700 "$work/runtime"
cp "$build/vardant" "$work/package/vardant"
if [ -d "$build/assets" ]; then cp -r "$build/assets" "$work/package/assets"; fi
if [ -x "$build/vardant-js-host" ]; then cp "$build/vardant-js-host" "$work/package/"; fi

e2e_start_xvfb
e2e_start_fake "$source_dir/tests/fixtures/itemoverlay/service"

"$build/tests/ocr/fake_game_window" --pos 0,0 --size 1920x1080 --color 285a28 >"$work/game.log" 2>&1 &
pids+=($!)
game_ready() { grep -q "^ready " "$work/game.log"; }
wait_for "the game window" game_ready
game="$(grep -o "^ready [0-9]*" "$work/game.log" | cut -d' ' -f2)"

: >"$work/chat.log"
cat >"$work/c.json" <<JSON
{"chat_log_path": "$work/chat.log", "database_path": "$work/vardant.db",
 "api_base_url": "$base/pub", "vardant_base_url": "$base", "tos_accepted_version": "1.0",
 "overlay_opacity": 1.0, "search_overlay_position": [20, 600], "detail_overlay_position": [400, 50],
 "main_window_screen_center": [1300, 700]}
JSON

requests() {
  { curl -sf "$base/__fake/requests" || echo "[]"; } | python3 -c '
import json, sys
for r in json.load(sys.stdin):
    print(r["method"], r["target"])'
}

env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
  VARDANT_OVERLAY_STANDIN=x11 QT_QPA_PLATFORM=xcb \
  "$work/package/vardant" --config "$work/c.json" >"$work/vardant.log" 2>&1 &
vardant_pid=$!
pids+=("$vardant_pid")
export VARDANT_PID="$vardant_pid"
bash "$source_dir/tests/ui/drive_windowed.sh" offline >/dev/null || fail "no splash"
bash "$source_dir/tests/ui/drive_windowed.sh" wait-main >/dev/null || fail "no main window"
xdotool windowfocus --sync "$game"
bar_shown() { xdotool search --onlyvisible --name '^Vardant Search$' >/dev/null; }
wait_for "the search bar over the game" bar_shown

search_and_open() {
  query="$2"
  xdotool key ctrl+f
  focused_bar() { [ "$(xdotool getwindowfocus getwindowname)" = "Vardant Search" ]; }
  wait_for "the search bar's focus" focused_bar
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 "$1"
  searched() { requests | grep -q "^GET /pub/search?query=$query"; }
  wait_for "the search for $1" searched
  xdotool key Down Return
}

curl -sf -X DELETE "$base/__fake/requests" >/dev/null
search_and_open "Long Blade" "Long%20Blade"
card_shown() { xdotool search --onlyvisible --name '^Vardant Item$' >/dev/null; }
wait_for "the item card" card_shown
card="$(xdotool search --onlyvisible --name '^Vardant Item$' | head -n 1)"
eval "$(xdotool getwindowgeometry --shell "$card")"
[ "$X,$Y" = "400,50" ] || fail "the card is at $X,$Y"
[ "$WIDTH" = 340 ] || fail "the card is $WIDTH wide"
weapons_asked() { [ "$(requests | grep -c '^GET /pub/weapons$')" -eq 1 ]; }
wait_for "one weapons request" weapons_asked
wiki_link() {
  "$probe" grab "$work/screen.png" >/dev/null
  [ "$("$probe" count "$work/screen.png" 400 $((50 + 304 - 26)) 340 26 '#00ccff' 20)" -ge 20 ]
}
wait_for "the Open in Wiki link" wiki_link

xdotool mousemove $((400 + 14)) $((50 + 87)) click 1
acquisition_asked() { requests | grep -q '^GET /pub/acquisition?items=Long%20Blade$'; }
wait_for "the acquisition request" acquisition_asked

search_and_open "Port Atlantis" "Port%20Atlantis"
location_loaded() {
  local log
  log="$(requests)"
  grep -q '^GET /pub/locations$' <<<"$log" && grep -q '^GET /pub/planets$' <<<"$log" &&
    grep -q '^GET /pub/locations?Planet=Calypso$' <<<"$log" && grep -q '^GET /pub/areas?Planet=Calypso$' <<<"$log" &&
    grep -q '^GET /pub/mobspawns?Planet=Calypso$' <<<"$log" && grep -q '^GET /calypso.jpg$' <<<"$log"
}
wait_for "the location and its map data" location_loaded
[ "$(xdotool search --onlyvisible --name '^Vardant Item$' | wc -l)" -eq 1 ] || fail "the unpinned card was not reused"

xdotool mousemove $((400 + 14)) $((50 + 63)) click 1
map_drawn() {
  "$probe" grab "$work/screen.png" >/dev/null
  [ "$("$probe" count "$work/screen.png" 400 50 340 304 '#2a4d69' 12)" -ge 1000 ]
}
wait_for "the planet on the Map tab" map_drawn
bash "$source_dir/tests/ui/drive_windowed.sh" shot "$shot"

kill -INT "$vardant_pid"
status=0
wait "$vardant_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status"
if find "$work/home" "$work/package" -iname 'vardant-crash-*' -type f | grep -q .; then fail "a crash report was written"; fi
echo "item detail card e2e passed"
