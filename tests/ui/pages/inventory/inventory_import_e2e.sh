#!/usr/bin/env bash
# The real program, signed in from the keyring, finds an import saved offline
# in its database once the inventory page exists and the signed-in event
# arrives: over an empty server inventory it uploads the row without asking
# and marks it synced; over the fixture's seven rows it asks, and Escape
# leaves the row pending. Run inside tests/auth/run_with_keyring.sh (exit 77
# there: skipped).
#   inventory_import_e2e.sh BUILD_DIR SOURCE_DIR SHOT_FILE
set -euo pipefail
build="$1"
source_dir="$2"
shot="$3"
e2e_name=inventory_import_e2e

source "$source_dir/tests/support/e2e_steps.sh"

e2e_save_token
e2e_private_package
e2e_start_xvfb
expected="$source_dir/tests/fixtures/inventory/import/expected_import.json"

# One run of the program over a database holding the expected import as a
# pending row; the fake answers from FIXTURES. Sets `vardant_pid`.
start_run() {
  local fixtures="$1" name="$2"
  e2e_start_fake "$fixtures" "$work/fake-$name.log"
  fake_pid="${pids[-1]}"
  run_dir="$work/$name"
  e2e_write_config "$run_dir"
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
  # The signed-in event with its scopes must arrive after the page exists (the
  # page checks its pending imports on that event only): the fake holds the
  # user-info reply until the page has asked for the inventory.
  curl -sf -X POST "$base/__fake/faults" -H 'Content-Type: application/json' \
    -d '{"method": "GET", "path": "/api/oauth/userinfo", "times": 1, "delay_ms": 600000}' >/dev/null
  # --verbose: info lines such as the sync reach the output.
  e2e_start_program "$run_dir" --verbose
  local main origin
  main="$(bash "$source_dir/tests/ui/drive_windowed.sh" wait-main)" || fail "no main window: $main"
  origin="$(grep -o "at [0-9]*,[0-9]*" <<<"$main" | head -n 1 | cut -d' ' -f2)"
  xdotool mousemove $((${origin%,*} + 24)) $((${origin#*,} + 296)) click 1
  xdotool mousemove 0 0
  page_asked() {
    local asked
    asked="$(e2e_requests)"
    grep -qx "GET /api/users/inventory" <<<"$asked" && grep -qx "GET /api/oauth/userinfo" <<<"$asked"
  }
  wait_for "the inventory page's first request beside the held user info" page_asked
  curl -sf -X POST -d "" "$base/__fake/faults/release" >/dev/null || fail "the fake did not release the user info"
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
reloaded() { inventory_requests | grep -A 100 "^PUT" | grep -q "^GET"; }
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
timeout 30 xdotool search --sync --onlyvisible --name '^Inventory Conflict$' >/dev/null || fail "no conflict dialog"
bash "$source_dir/tests/ui/drive_windowed.sh" shot "$shot"
# The modal dialog has the keyboard focus.
xdotool key Escape
closed() { ! xdotool search --onlyvisible --name '^Inventory Conflict$' >/dev/null 2>&1; }
wait_for "the dialog to close" closed
[ -z "$(inventory_requests | grep '^PUT')" ] || fail "an upload after Escape"
[ "$(synced)" = 0 ] || fail "the row left pending: $(synced)"
stop_run

echo "inventory import e2e passed"
