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
e2e_name=itemoverlay_e2e
source "$source_dir/tests/overlay/itemoverlay_e2e_start.sh"

curl -sf -X DELETE "$base/__fake/requests" >/dev/null
open_long_blade
weapons_asked() { [ "$(requests | grep -c '^GET /pub/weapons$')" -eq 1 ]; }
wait_for "one weapons request" weapons_asked
wiki_link() {
  [ "$("$probe" count - 400 $((50 + 304 - 26)) 340 26 '#00ccff' 20)" -ge 20 ]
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
  [ "$("$probe" count - 400 50 340 304 '#2a4d69' 12)" -ge 1000 ]
}
wait_for "the planet on the Map tab" map_drawn
bash "$source_dir/tests/ui/drive_windowed.sh" shot "$shot"

e2e_stop_program
echo "item detail card e2e passed"
