#!/usr/bin/env bash
# The real program offline, from a private package folder that carries the
# script host and the loadout scripts: the weapon card's Calculator tab loads
# the scripts and shows its stats panel beside the card, the Details tab hides
# the panel and the Calculator tab brings it back, the Tier Calculator asks for
# the market's markups (and, signed out, not for the inventory), and closing
# the card takes the panel with it.
#   itemoverlay_calc_e2e.sh BUILD_DIR SOURCE_DIR SHOT_FILE
set -euo pipefail
build="$1"
source_dir="$2"
shot="$3"
e2e_name=itemoverlay_calc_e2e
[ -x "$build/vardant-js-host" ] || { echo "itemoverlay_calc_e2e: no $build/vardant-js-host" >&2; exit 1; }
# The package is laid out as the build folder, without js_utils_path: the
# scripts lie in the default folder beside the program file "vardant".
package_extra() {
  mkdir -p "$package/vardant-site/src/lib"
  cp -r "$source_dir/tests/fixtures/loadout/scripts/contract" "$package/vardant-site/src/lib/utils"
}
program_args=--verbose
source "$source_dir/tests/overlay/itemoverlay_e2e_start.sh"

# The card's left tab column, in window coordinates.
click_card() { xdotool mousemove $((400 + $1)) $((50 + $2)) click 1; }
panel_visible() { xdotool search --onlyvisible --name '^Vardant Item Stats$' >/dev/null; }
panel_hidden() { ! panel_visible; }

curl -sf -X DELETE "$base/__fake/requests" >/dev/null
open_long_blade

click_card 14 159
scripts_loaded() { grep -qF "[Vardant.JSBridge] Loaded 3 JS files from $package/vardant-site/src/lib/utils" "$work/vardant.log"; }
wait_for "the scripts' load line" scripts_loaded
expect_window "Vardant Item Stats" 744 50 200
# Loaded and evaluated: the form's cyan section titles fill the card's body,
# and the panel's value column holds numbers instead of its dashes.
calculated() {
  "$probe" grab "$work/screen.png" >/dev/null
  [ "$("$probe" count "$work/screen.png" 430 75 290 230 '#00ccff' 40)" -ge 100 ] &&
    [ "$("$probe" count "$work/screen.png" 844 85 90 175 '#e0e0e0' 40)" -ge 200 ]
}
wait_for "the calculator's form and figures" calculated
cp "$work/screen.png" "$shot"

click_card 14 39
wait_for "the stats panel to hide on Details" panel_hidden
click_card 14 159
wait_for "the stats panel to come back on Calculator" panel_visible

click_card 14 63
market_asked() { requests | grep -q '^GET /api/market/exchange'; }
wait_for "the market request" market_asked
# The inventory's fetch starts beside the market's; signed out it must not
# reach the service, now or by the time the program ends.
no_inventory_request() {
  if requests | grep -q '^[A-Z]* /api/users/inventory'; then fail "the inventory was asked for while signed out"; fi
}
no_inventory_request

click_card 327 12
card_gone() { ! xdotool search --onlyvisible --name '^Vardant Item$' >/dev/null && panel_hidden; }
wait_for "the card and its stats panel to close" card_gone
no_inventory_request

e2e_stop_program
echo "item detail calculator e2e passed"
