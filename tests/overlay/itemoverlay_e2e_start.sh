# The real program offline from a private package folder, over a fake game with
# the X11 overlay stand-in, answered by the standalone fake on the detail
# card's fixtures. Sourced by the card's e2e scripts after they set `build`,
# `source_dir`, `shot` and `e2e_name` (the prefix of failure messages). Before
# sourcing, a script may set `package_extra` (a function run once the package
# folder holds the program) and `program_args` (extra command-line arguments).
# Afterwards `work`, `package`, `base`, `game` and `vardant_pid` are set, the
# main window is up and the game has the focus.

source "$source_dir/tests/support/e2e_steps.sh"

e2e_private_package
if declare -F package_extra >/dev/null; then package_extra; fi

e2e_start_xvfb
e2e_start_fake "$source_dir/tests/fixtures/itemoverlay/service"
e2e_start_game
e2e_write_config "$work" '"overlay_opacity": 1.0, "search_overlay_position": [20, 600], "detail_overlay_position": [400, 50],
 "main_window_screen_center": [1300, 700]'

# The requests the fake recorded, one "METHOD TARGET" (with the query) a line.
requests() { e2e_requests target || true; }

VARDANT_OVERLAY_STANDIN=x11 e2e_start_program "$work" ${program_args:-}
bash "$source_dir/tests/ui/drive_windowed.sh" offline >/dev/null || fail "no splash"
bash "$source_dir/tests/ui/drive_windowed.sh" wait-main >/dev/null || fail "no main window"
xdotool windowfocus --sync "$game"
bar_shown() { xdotool search --onlyvisible --name '^Vardant Search$' >/dev/null; }
wait_for "the search bar over the game" bar_shown

# Types $1 into the in-game search (Ctrl+F) and opens the first result once
# the search for $2 (the query as sent) reached the fake.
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

# Waits for the visible window titled exactly $1 and checks that it lies at
# $2,$3 and is $4 wide.
expect_window() {
  wait_for "the window \"$1\"" visible_window "$1"
  eval "$(xdotool getwindowgeometry --shell "$found_window")"
  [ "$X,$Y" = "$2,$3" ] || fail "\"$1\" is at $X,$Y"
  [ "$WIDTH" = "$4" ] || fail "\"$1\" is $WIDTH wide"
}

# Opens "Long Blade"; its card shows at 400,50, 340 wide.
open_long_blade() {
  search_and_open "Long Blade" "Long%20Blade"
  expect_window "Vardant Item" 400 50 340
}

