#!/usr/bin/env bash
# The real program, signed in from the keyring, opens its inventory page
# against the standalone fake service: the page asks for the preferences and
# then, in order, the inventory, the catalogue and the markups, and paints its
# list. Run inside tests/auth/run_with_keyring.sh (exit 77 there: skipped).
#   inventory_page_e2e.sh BUILD_DIR SOURCE_DIR SHOT_FILE
set -euo pipefail
build="$1"
source_dir="$2"
shot="$3"
e2e_name=inventory_page_e2e

source "$source_dir/tests/support/e2e_steps.sh"

e2e_save_token
e2e_private_package
e2e_start_xvfb
e2e_start_fake "$source_dir/tests/fixtures/inventory/service"
e2e_write_config "$work"
e2e_start_program "$work"
main="$(bash "$source_dir/tests/ui/drive_windowed.sh" wait-main)" || fail "no main window: $main"
origin="$(grep -o "at [0-9]*,[0-9]*" <<<"$main" | head -n 1 | cut -d' ' -f2)"
wx="${origin%,*}"
wy="${origin#*,}"

curl -sf -X DELETE "$base/__fake/requests" >/dev/null
xdotool mousemove $((wx + 24)) $((wy + 296)) click 1
xdotool mousemove 0 0

markups_asked() { e2e_requests | grep -q "^GET /api/users/inventory/markups$"; }
wait_for "the inventory requests" markups_asked
order="$(e2e_requests | grep -E "^GET /api/users/(preferences|inventory|inventory/markups)$|^GET /api/market/exchange$")"
grep -q "^GET /api/users/preferences$" <<<"$order" || fail "no preferences request: $order"
loads="$(grep -v preferences <<<"$order" | tr '\n' ' ')"
[ "$loads" = "GET /api/users/inventory GET /api/market/exchange GET /api/users/inventory/markups " ] ||
  fail "requests out of order: $loads"

painted() {
  local count
  count="$("$VARDANT_SCREEN_PROBE" count - $((wx + 48)) $((wy + 32)) 1052 646 '#3a3a3a')"
  [ "$count" -ge 40000 ]
}
wait_for "the list's alternate rows" painted
bash "$source_dir/tests/ui/drive_windowed.sh" shot "$shot"

e2e_stop_program
echo "inventory page e2e passed"
