#!/usr/bin/env bash
# Drives the windowed program on an X server, as a person would, for tests,
# scripts/run.sh and the start-up timing. Each step waits with a deadline and
# fails with a message.
#   drive_windowed.sh accept-terms     click "I Accept" in the terms dialog
#   drive_windowed.sh decline-terms    press Escape in the terms dialog
#   drive_windowed.sh offline          once the splash's buttons show, click "Use offline"
#   drive_windowed.sh wait-main        wait for the main window, its title bar painted; prints id and geometry
#   drive_windowed.sh shot FILE        grab the screen into FILE
# Needs DISPLAY, VARDANT_PID (the program's own PID) and VARDANT_SCREEN_PROBE.
set -euo pipefail
: "${DISPLAY:?DISPLAY is not set}"
: "${VARDANT_SCREEN_PROBE:?VARDANT_SCREEN_PROBE is not set}"
deadline_s="${VARDANT_DRIVE_DEADLINE:-30}"

fail() { echo "drive_windowed.sh: $*" >&2; exit 1; }

# Runs "$@" until it succeeds or the deadline passes.
wait_for() {
  local what="$1"; shift
  local end=$((SECONDS + deadline_s))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}

park() { xdotool mousemove 0 0; }

# The one visible window of the program whose name matches, into $window.
find_window() {
  : "${VARDANT_PID:?VARDANT_PID is not set}"
  window="$(xdotool search --onlyvisible --pid "$VARDANT_PID" --name "$1" 2>/dev/null | head -n 1)"
  [ -n "$window" ]
}

geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
}

# The bounding box of #60b0ff pixels in the given area of the screen, into
# $box (x,y,w,h).
accent_box() {
  box="$("$VARDANT_SCREEN_PROBE" bbox - "$@" '#60b0ff')"
  [ "$box" != none ]
}

click_box() {
  local x y w h
  IFS=, read -r x y w h <<<"$box"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  park
}

case "${1:-}" in
  accept-terms)
    wait_for "the terms dialog" find_window '^Terms of Use & Privacy'
    geometry "$window"
    park
    wait_for "the accept button" accent_box $((X + WIDTH / 2)) $((Y + HEIGHT - 55)) $((WIDTH / 2)) 55
    click_box
    ;;
  decline-terms)
    wait_for "the terms dialog" find_window '^Terms of Use & Privacy'
    # Without a window manager the dialog gets the keyboard only once it is focused itself.
    focused() { xdotool windowfocus "$window" 2>/dev/null && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
    wait_for "the terms dialog to take the focus" focused
    xdotool key Escape
    ;;
  offline)
    wait_for "the splash" find_window '^Vardant$'
    geometry "$window"
    [ "$WIDTH" -eq 400 ] || fail "the visible window is not the splash (${WIDTH}x${HEIGHT})"
    park
    # The login button has faded in once a full-height accent run stands at x = 70.
    wait_for "the splash's buttons" accent_box $((X + 70)) "$Y" 1 "$HEIGHT"
    IFS=, read -r _ by _ bh <<<"$box"
    [ "$bh" -ge 36 ] || { sleep 0.1; exec "$0" offline; }
    # "Use offline" sits below the login button, at the splash's centre line.
    xdotool mousemove $((X + 200)) $((by + bh + 12 + 16)) click 1
    park
    ;;
  wait-main)
    main_ready() {
      find_window '^Vardant$' || return 1
      geometry "$window"
      [ "$WIDTH" -ge 900 ] || return 1
      [ "$("$VARDANT_SCREEN_PROBE" pixel - $((X + 200)) $((Y + 10)))" = "#1a1a1a" ]
    }
    park
    wait_for "the main window" main_ready
    echo "window $window ${WIDTH}x${HEIGHT} at $X,$Y"
    ;;
  shot)
    [ -n "${2:-}" ] || fail "shot needs a file"
    "$VARDANT_SCREEN_PROBE" grab "$2" >/dev/null || fail "could not grab the screen"
    ;;
  *)
    fail "unknown step '${1:-}' (accept-terms, decline-terms, offline, wait-main, shot FILE)"
    ;;
esac
