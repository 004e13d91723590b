#!/usr/bin/env bash
# The real program, signed in from the keyring, over a fake game with the X11
# overlay stand-in: the in-game search opens Jane Doe's profile card with her
# picture, a click on its title bar folds and unfolds it, and her society link
# opens the society card. Run inside tests/auth/run_with_keyring.sh (exit 77
# there: skipped).
#   news_cards_e2e.sh BUILD_DIR SOURCE_DIR SHOT_FILE
set -euo pipefail
build="$1"
source_dir="$2"
shot="$3"
e2e_name=news_cards_e2e

source "$source_dir/tests/support/e2e_steps.sh"

e2e_save_token
e2e_private_package
e2e_start_xvfb
e2e_start_fake "$source_dir/tests/fixtures/news/service"
e2e_start_game
e2e_write_config "$work" '"overlay_opacity": 1.0, "search_overlay_position": [20, 600], "profile_overlay_position": [20, 50],
 "society_overlay_position": [500, 50], "main_window_screen_center": [1300, 700]'

VARDANT_OVERLAY_STANDIN=x11 e2e_start_program "$work"
bash "$source_dir/tests/ui/drive_windowed.sh" wait-main >/dev/null || fail "no main window"
xdotool windowfocus --sync "$game"
bar_shown() { xdotool search --onlyvisible --name '^Vardant Search$' >/dev/null; }
wait_for "the search bar over the game" bar_shown

curl -sf -X DELETE "$base/__fake/requests" >/dev/null
xdotool key ctrl+f
focused_bar() { [ "$(xdotool getwindowfocus getwindowname)" = "Vardant Search" ]; }
wait_for "the search bar's focus" focused_bar
xdotool type --delay 40 Jane
searched() { e2e_requests | grep -q "^GET /pub/search"; }
wait_for "the search" searched
xdotool key Down Return
wait_for "the profile card" visible_window "Vardant Profile"
card="$found_window"
geometry() { xdotool getwindowgeometry --shell "$card"; }
eval "$(geometry)"
[ "$X,$Y" = "20,50" ] || fail "the card is at $X,$Y"
[ "$WIDTH" = 460 ] || fail "the card is $WIDTH wide"
picture_asked() { e2e_requests | grep -q "^GET /api/image/user/7$"; }
wait_for "the picture request" picture_asked
order="$(e2e_requests | grep -E "^GET /api/(users/profiles/Jane~Doe|image/user/7)$" | tr '\n' ' ')"
[ "$order" = "GET /api/users/profiles/Jane~Doe GET /api/image/user/7 " ] || fail "requests out of order: $order"
# Jane's card opens on her preferred tab (Exchange Orders); her picture is on General, the strip's first button.
xdotool mousemove 34 89 click 1
picture_drawn() {
  [ "$("$probe" count - 20 50 460 444 '#d2691e' 6)" -ge 2000 ]
}
wait_for "Jane's picture" picture_drawn
bash "$source_dir/tests/ui/drive_windowed.sh" shot "$shot"

# A click on the title bar folds the card to it; another unfolds it.
height_is() { eval "$(geometry)"; [ "$HEIGHT" "$1" "$2" ]; }
xdotool mousemove 220 62 click 1
wait_for "the folded card" height_is -eq 24
xdotool mousemove 220 62 click 1
wait_for "the unfolded card" height_is -gt 24

# The society link: the accent text right of the picture, above the first caption.
box="$("$probe" bbox - 130 90 340 52 '#00ccff' 60)"
[ "$box" != none ] || fail "no society link on the card"
IFS=, read -r bx by bw bh <<<"$box"
xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
society_shown() { xdotool search --onlyvisible --name '^Vardant Society$' >/dev/null; }
wait_for "the society card" society_shown
society_asked() { e2e_requests | grep -q "^GET /api/societies/Iron~Wolves$"; }
wait_for "the society request" society_asked

e2e_stop_program
echo "news cards e2e passed"
