#!/usr/bin/env bash
# The real program finds an import saved offline in its database once the
# inventory page exists and the signed-in event arrives: over an empty server
# inventory it uploads the row without asking and marks it synced; over the
# fixture's seven rows it asks, and Escape leaves the row pending. The page
# checks its pending imports only on a signed-in event that reaches it, so
# each run starts signed out, opens the page, and then signs in from the
# Settings page through the browser sign-in (tests/auth/xdg-open stands in for
# the browser), storing the tokens in a private keyring. Run inside
# tests/auth/run_with_keyring.sh (exit 77 there: skipped).
#   inventory_import_e2e.sh BUILD_DIR SOURCE_DIR SHOT_FILE
set -euo pipefail
build="$1"
source_dir="$2"
shot="$3"
e2e_name=inventory_import_e2e

source "$source_dir/tests/support/e2e_steps.sh"

e2e_use_keyring
e2e_private_package
e2e_start_xvfb
expected="$source_dir/tests/fixtures/inventory/import/expected_import.json"

# One run of the program, signed out, over a database holding the expected
# import as a pending row; the fake answers from FIXTURES. The inventory page
# is opened, then the sign-in starts. Sets `vardant_pid`.
start_run() {
  local fixtures="$1" name="$2"
  e2e_start_fake "$fixtures" "$work/fake-$name.log"
  fake_pid="${pids[-1]}"
  run_dir="$work/$name"
  # The sign-in's loopback listener needs a port the settings name.
  e2e_write_config "$run_dir" "\"oauth_redirect_port\": $(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  (cd "$run_dir" && HOME="$work/home" "$program" --parse --config "$run_dir/c.json" >"$run_dir/parse.log" 2>&1) ||
    fail "the batch parse failed: $(tail -n 5 "$run_dir/parse.log")"
  python3 - "$expected" >"$run_dir/insert.sql" <<'PY'
import json, sys
expected = json.load(open(sys.argv[1]))
text = lambda value: "'" + json.dumps(value, separators=(",", ":")).replace("'", "''") + "'"
print("INSERT INTO pending_inventory_import (items, unresolved, raw_count, imported_at, synced) VALUES (%s, %s, 9, "
      "'2024-03-05T10:20:00.250000', 0);" % (text(expected["resolved"]), text(expected["unresolved"])))
PY
  sqlite3 "$run_dir/vardant.db" <"$run_dir/insert.sql"
  # Signed out at the start: the sign-in of an earlier run is gone.
  e2e_use_keyring
  # --verbose: info lines such as the sync reach the output.
  e2e_start_program "$run_dir" --verbose
  bash "$source_dir/tests/ui/drive_windowed.sh" offline >/dev/null || fail "no splash"
  local main x y
  main="$(bash "$source_dir/tests/ui/drive_windowed.sh" wait-main)" || fail "no main window: $main"
  main="$(grep -o "at [0-9]*,[0-9]*" <<<"$main" | head -n 1 | cut -d' ' -f2)"
  x="${main%,*}"
  y="${main#*,}"
  # The inventory page (built at its first showing), then the Settings page
  # (signed out, no avatar: the lowest button of the sidebar), whose "Login
  # with Vardant" button starts the sign-in once the page shows.
  xdotool mousemove $((x + 24)) $((y + 296)) click 1
  xdotool mousemove $((x + 26)) $((y + 654)) click 1
  xdotool mousemove 0 0
  settings_shown() {
    [ "$("$probe" pixel - $((x + 1)) $((y + 654)))" = '#60b0ff' ]
  }
  wait_for "the Settings page" settings_shown
  # The button is clicked where its caption is drawn, once it is: the
  # sidebar shows the page as active before a busy machine has drawn it.
  local button
  login_drawn() {
    "$probe" grab "$work/screen.png" >/dev/null
    button="$("$probe" bbox "$work/screen.png" $((x + 84)) $((y + 150)) 156 32 '#e0e0e0' 24)"
    [ "$button" != none ] && [ "$("$probe" count "$work/screen.png" $((x + 84)) $((y + 150)) 156 32 '#e0e0e0' 24)" -ge 100 ]
  }
  wait_for "the login button" login_drawn
  local bx by bw bh
  IFS=, read -r bx by bw bh <<<"$button"
  xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
  xdotool mousemove 0 0
  signed_in() { [ "$(e2e_requests | grep -c "^GET /api/oauth/userinfo$")" -ge 1 ]; }
  wait_for "the sign-in" signed_in
}

stop_run() {
  e2e_stop_program
  kill "$fake_pid" 2>/dev/null || true
}

synced() { sqlite3 "$run_dir/vardant.db" "SELECT synced FROM pending_inventory_import"; }
inventory_requests() { e2e_requests | grep -E "^(GET|PUT) /api/users/inventory$" || true; }

# 1. An empty server inventory takes the pending import without a question.
mkdir -p "$work/empty"
cp -r "$source_dir/tests/fixtures/inventory/service/." "$work/empty/"
echo '[]' >"$work/empty/site/inventory.json"
start_run "$work/empty" first
reloaded() { [ "$(inventory_requests | grep -A 100 "^PUT" | grep -c "^GET")" -ge 1 ]; }
wait_for "the upload and the reload after it" reloaded
[ "$(inventory_requests | grep -c '^PUT')" -eq 1 ] || fail "not one upload: $(inventory_requests)"
curl -sf "$base/__fake/requests" | python3 -c '
import json, sys
expected = json.load(open(sys.argv[1]))
puts = [r for r in json.load(sys.stdin) if r["method"] == "PUT" and r["path"] == "/api/users/inventory"]
body = json.loads(puts[0]["body"])
want = {"items": expected["resolved"] + expected["unresolved"], "sync": True}
sys.exit(0 if body == want and list(body) == ["items", "sync"] else "upload body differs: " + puts[0]["body"])
' "$expected" || fail "the upload was not the stored import"
if xdotool search --onlyvisible --name '^Inventory Conflict$' >/dev/null 2>&1; then fail "the conflict dialog opened"; fi
[ "$(synced)" = 1 ] || fail "the row is not synced: $(synced)"
stop_run  # the log reaches the file whole once the program ended
grep -q '\[Vardant.Inventory\] Synced offline import #1: ' "$run_dir/vardant.log" ||
  fail "no sync line: $(tail -n 20 "$run_dir/vardant.log")"

# 2. Seven rows on the server: the program asks, and Escape keeps the row.
start_run "$source_dir/tests/fixtures/inventory/service" second
conflict_shown() { xdotool search --onlyvisible --name '^Inventory Conflict$' >/dev/null 2>&1; }
wait_for "the conflict dialog" conflict_shown
bash "$source_dir/tests/ui/drive_windowed.sh" shot "$shot"
# The modal dialog has the keyboard focus.
xdotool key Escape
closed() { ! xdotool search --onlyvisible --name '^Inventory Conflict$' >/dev/null 2>&1; }
wait_for "the dialog to close" closed
[ -z "$(inventory_requests | grep '^PUT')" ] || fail "an upload after Escape"
[ "$(synced)" = 0 ] || fail "the row left pending: $(synced)"
stop_run

echo "inventory import e2e passed"
