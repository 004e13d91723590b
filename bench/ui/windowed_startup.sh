#!/usr/bin/env bash
# Time from exec of the program (build/vardant, in a package folder of its
# own) to its main window shown and painted, signed in from stored tokens,
# against the standalone fake web service on a private 1920x1080 Xvfb. Five
# runs, then the median; target: median < 1000 ms.
# Usage: bench/ui/windowed_startup.sh   (build tree: build/, or VARDANT_BUILD_DIR)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
build="${VARDANT_BUILD_DIR:-$root/build}"
probe="$build/tests/support/ui/vardant-screen-probe"
fake="$build/tests/fake_service/vardant-fake-service"
store="$build/tests/auth/token_store_probe"
for f in "$build/vardant" "$probe" "$fake" "$store"; do
  [ -x "$f" ] || { echo "missing $f (build vardant, vardant-screen-probe, vardant-fake-service, token_store_probe)" >&2; exit 1; }
done

e2e_name=windowed_startup
source_dir="$root"
source "$root/tests/support/e2e_steps.sh"

keyring="$work/keyring"
mkdir -p "$keyring"
status=0
sh "$root/tests/auth/run_with_keyring.sh" "$keyring" "$store" save T bench-refresh \
  "2099-01-01T00:00:00" "read write" >/dev/null || status=$?
if [ "$status" -eq 77 ]; then
  echo "No keyring can start here (see the reason above): the program would stop at the splash. Not timed."
  exit 0
fi
[ "$status" -eq 0 ] || { echo "seeding the tokens failed ($status)" >&2; exit 1; }

e2e_private_package
e2e_start_fake "$root/tests/fixtures/service"
e2e_start_xvfb
export QT_QPA_PLATFORM=xcb
e2e_write_config "$work"

times=()
for run in 1 2 3 4 5; do
  start_ns="$(date +%s%N)"
  (cd "$work" && exec sh "$root/tests/auth/run_with_keyring.sh" "$keyring" "$program" --config "$work/c.json" \
    >"$work/run$run.log" 2>&1) &
  wrapper=$!
  # The program's own PID, not the wrapper's.
  program_pid=""
  for _ in $(seq 1 200); do
    program_pid="$(ps -eo pid=,args= | awk -v c="$work/c.json" '$2 ~ /vardant$/ && index($0, c) { print $1; exit }')"
    [ -n "$program_pid" ] && break
    sleep 0.05
  done
  [ -n "$program_pid" ] || { echo "run $run: the program did not start" >&2; exit 1; }
  VARDANT_PID="$program_pid" bash "$root/tests/ui/drive_windowed.sh" wait-main >/dev/null
  end_ns="$(date +%s%N)"
  ms=$(((end_ns - start_ns) / 1000000))
  times+=("$ms")
  echo "run $run: main window after $ms ms"
  kill -INT "$program_pid"
  wait "$wrapper" 2>/dev/null || true
done
median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)"
echo "median: $median ms (target < 1000 ms)"
