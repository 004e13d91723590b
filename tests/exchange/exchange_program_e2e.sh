#!/usr/bin/env bash
# The real program over a fake game with the X11 overlay stand-in, against the
# standalone fake on the exchange fixtures.
#   signed-out: the Exchange page's button lights up; Ctrl+E shows the exchange
#     window at its place, at least 500 x 400; a title drag moves it and a grip
#     drag grows it, both saved; only the catalogue is asked for, once.
#   signed-in (run inside tests/auth/run_with_keyring.sh; exit 77 there:
#     skipped): the page loads the own orders and the favourites, whose file
#     then reads the account's copy; a trade request that arrives is fetched
#     when the window is wanted again and shows one toast.
#   exchange_program_e2e.sh BUILD_DIR SOURCE_DIR SHOT_FILE signed-out|signed-in
set -euo pipefail
build="$1"
source_dir="$2"
shot="$3"
mode="$4"
e2e_name="exchange_program_e2e ($mode)"
# Each mode keeps its own shots beside SHOT_FILE.
[ "$mode" = signed-out ] || shot="${shot%.png}-$mode.png"

source "$source_dir/tests/support/e2e_steps.sh"

[ "$mode" = signed-in ] && e2e_save_token
e2e_private_package
e2e_start_xvfb
e2e_start_fake "$source_dir/tests/fixtures/exchange/service"
e2e_start_game
e2e_write_config "$work" '"overlay_opacity": 1.0, "exchange_overlay_position": [1380, 80], "exchange_overlay_size": [300, 200]'

VARDANT_OVERLAY_STANDIN=x11 e2e_start_program "$work"
if [ "$mode" = signed-out ]; then
  bash "$source_dir/tests/ui/drive_windowed.sh" offline >/dev/null || fail "no splash"
fi
bash "$source_dir/tests/ui/drive_windowed.sh" wait-main >/dev/null || fail "no main window"

count() { e2e_requests | grep -cx "$1" || true; }
pixel_is() { [ "$("$probe" pixel - "$1" "$2")" = "$3" ]; }
exchange_id() { xdotool search --onlyvisible --name '^Vardant Exchange$' | head -n 1; }
exchange_at() {
  local id
  id="$(exchange_id)"
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  [ "$X,$Y ${WIDTH}x$HEIGHT" = "$1" ]
}
# Ctrl+E over the game until the window's visibility is `shown` (yes/no): the
# key filter comes with the overlay manager's first poll.
toggle_until() {
  local wanted="$1" end=$((SECONDS + 30))
  until { [ "$wanted" = yes ] && [ -n "$(exchange_id)" ]; } || { [ "$wanted" = no ] && [ -z "$(exchange_id)" ]; }; do
    [ "$SECONDS" -lt "$end" ] || fail "Ctrl+E never made the window shown=$wanted"
    xdotool windowfocus --sync "$game"
    xdotool key ctrl+e
    local settle=$((SECONDS + 3))
    until { [ "$wanted" = yes ] && [ -n "$(exchange_id)" ]; } || { [ "$wanted" = no ] && [ -z "$(exchange_id)" ]; } ||
      [ "$SECONDS" -ge "$settle" ]; do sleep 0.1; done
  done
}
saved_as() {
  python3 - "$work/c.json" "$1" "$2" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
sys.exit(0 if config.get(sys.argv[2]) == json.loads(sys.argv[3]) else 1)
PY
}

# The Exchange button of the sidebar; its indicator turns the accent colour.
xdotool mousemove 434 534 click 1
xdotool mousemove 0 0
wait_for "the Exchange button's indicator" pixel_is 411 534 '#60b0ff'

if [ "$mode" = signed-out ]; then
  bash "$source_dir/tests/ui/drive_windowed.sh" shot "$shot"
  toggle_until yes
  xdotool search --sync --onlyvisible --name '^Vardant Exchange$' >/dev/null
  wait_for "the window at its place and least size" exchange_at "1380,80 500x400"

  xdotool mousemove 1500 94 mousedown 1 mousemove 1480 94 mousemove 1440 94 mousemove 1400 94 mouseup 1
  wait_for "the dragged window" exchange_at "1280,80 500x400"
  xdotool mousemove 1770 470 mousedown 1 mousemove 1790 500 mousemove 1810 530 mousemove 1830 550 mouseup 1
  xdotool mousemove 0 0
  wait_for "the grown window" exchange_at "1280,80 560x480"
  wait_for "the saved place" saved_as exchange_overlay_position "[1280, 80]"
  wait_for "the saved size" saved_as exchange_overlay_size "[560, 480]"

  [ "$(count "GET /api/market/exchange")" = 1 ] || fail "catalogue fetched $(count "GET /api/market/exchange") times"
  [ "$(count "GET /api/market/exchange/orders")" = 0 ] || fail "own orders asked for while signed out"
  [ "$(count "GET /api/users/preferences")" = 0 ] || fail "preferences asked for while signed out"
else
  page_loaded() { [ "$(count "GET /api/market/exchange/orders")" -ge 1 ] && [ "$(count "GET /api/users/preferences")" -ge 1 ]; }
  wait_for "the page's loads" page_loaded
  favourites_file="$work/home/.vardant/exchange_favourites.json"
  expected='{"folders": [{"id": "8d2c6f1e-2b7a-4c51-9a4e-0f3b6d7c5a10", "name": "Ores & Deeds", "items": [1000301, 1000302], "order": 0}], "items": [2000101, 999999]}'
  favourites_merged() { [ -f "$favourites_file" ] && [ "$(cat "$favourites_file")" = "$expected" ]; }
  wait_for "the merged favourites file" favourites_merged

  toggle_until yes
  curl -sf -X POST -H 'Content-Type: application/json' \
    -d '{"partner_name": "Bob Doe", "partner_id": 77, "item_count": 1}' "$base/__fake/market/trade-requests" >/dev/null ||
    fail "the control route refused the trade request"
  posted_at="$(e2e_requests | wc -l)"
  toggle_until no
  toggle_until yes
  fetched_after() { e2e_requests | tail -n +"$((posted_at + 1))" | grep -qx "GET /api/market/trade-requests"; }
  wait_for "the trade requests fetched after the new one" fetched_after
  [ "$(count "GET /api/market/trade-requests")" -ge 2 ] || fail "trade requests fetched $(count "GET /api/market/trade-requests") times"
  one_toast() { [ "$(xdotool search --onlyvisible --name '^Vardant Toast$' | wc -l)" = 1 ]; }
  wait_for "one toast" one_toast
  bash "$source_dir/tests/ui/drive_windowed.sh" shot "$shot"
fi

e2e_stop_program
echo "exchange program e2e ($mode) passed"
