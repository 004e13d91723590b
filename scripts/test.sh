#!/usr/bin/env bash
# Installs what is needed, builds the program and the tests, and runs every
# test. The benchmarks are not built here (they are never run as tests):
# configure with -DVARDANT_BUILD_BENCHMARKS=ON to build them. The concurrency tests also run under ThreadSanitizer,
# the database failure tests under AddressSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phases.sh
trap phases_done EXIT
phase "set-up"
bash scripts/setup-debian.sh
jobs=$(nproc)
# Every C++ file of the repository in its clang-format form; one that is not
# fails the run (clang-format -i FILE mends it).
if git rev-parse --git-dir >/dev/null 2>&1; then
  git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
else
  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
fi
# Three builds share the disk; what was free is in the log if one runs out.
df -h . | sed 's/^/disk: /'
# Cached compiles are found again from a clone in another folder (CI builds a
# fresh clone): ccache hashes paths below the checkout relative to it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Qt's test library defines the build and source folders of each compile that
# uses it; nothing here reads them, and they would keep those compiles from
# being found again from another clone.
export CCACHE_IGNOREOPTIONS="${CCACHE_IGNOREOPTIONS:-} -DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
# ccache leaves a compile out of its direct lookup (which needs no
# preprocessor run) when a file it includes is younger than the compile, and
# the moc files of a fresh build folder always are: they are written just
# before the compiles that include them. Nothing here edits a source while
# the build runs.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime}"

# The loadout scripts' helper runs beside the instrumented tests from the plain
# build: V8 is not built with the sanitizer, and the helper is a process apart.
phase "script host"
cmake -S . -B build -G Ninja -DVARDANT_WERROR=ON -DVARDANT_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$jobs" --target vardant-js-host

phase "ThreadSanitizer build"
cmake -S . -B build-tsan -G Ninja -DVARDANT_SANITIZE=thread -DVARDANT_WERROR=ON \
  -DVARDANT_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-tsan --parallel "$jobs" \
  --target core_concurrency_tests db_database_threads_tests db_database_held_rows_tests chat_line_source \
  web_data_client_threads \
  ocr_scan_threads \
  ui_app_signals ui_sidebar_status_bar ui_main_window_glue ui_splash overlay_hotkey_filter overlay_manager \
  ui_settings_page ui_notification_delivery \
  overlay_search_bar overlay_loadout overlay_wiring \
  loadout_calculator_threads loadout_page \
  hunt_tracker_threads \
  exchange_store exchange_favourites \
  inventory_page \
  maps_loading \
  skills_scan_completion skills_scan_summary_overlay skills_scan_highlight_overlay \
  itemoverlay_calc_tab \
  itemoverlay_tiers itemoverlay_construction
phase "ThreadSanitizer tests"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
HOME="$(mktemp -d)" QT_QPA_PLATFORM=offscreen build-tsan/tests/core/core_concurrency_tests
HOME="$(mktemp -d)" build-tsan/tests/core/database/db_database_threads_tests
# The batch owner reads on while a thread of the database writes its held rows.
HOME="$(mktemp -d)" build-tsan/tests/core/database/db_database_held_rows_tests
# A long read splits its lines on a thread of their own, ahead of the handling.
HOME="$(mktemp -d)" build-tsan/tests/chat_parser/chat_line_source
HOME="$(mktemp -d)" build-tsan/tests/hunt/hunt_tracker_threads
# cpp-httplib is not built with the sanitizer; its internals are suppressed.
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/fake_service/tsan.supp" \
  HOME="$(mktemp -d)" VARDANT_FIXTURES="$PWD/tests/fixtures" build-tsan/tests/api/web_data_client_threads
# OpenCV's image writers are not built with the sanitizer; their internals are suppressed.
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ocr/tsan.supp" \
  HOME="$(mktemp -d)" VARDANT_FIXTURES="$PWD/tests/fixtures" build-tsan/tests/ocr/ocr_scan_threads
# The signal bridge and the sidebar's picture downloads, with Qt's own worker pool suppressed.
for test in ui_app_signals ui_sidebar_status_bar; do
  TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
    VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
    "build-tsan/tests/ui/$test"
done
# The window's sign-in after the permission prompt runs on its own thread.
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
  VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/two_screens.json" \
  build-tsan/tests/ui/ui_main_window_glue
# The overlay hotkeys' decision on the key filter's thread while registrations change.
HOME="$(mktemp -d)" build-tsan/tests/overlay/overlay_hotkey_filter
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
  QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" build-tsan/tests/overlay/overlay_manager
# The search bar's workers and the loadout creation's worker hand their results to the GUI thread.
for test in overlay_search_bar overlay_loadout overlay_wiring; do
  TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
    VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/two_screens.json" \
    "build-tsan/tests/overlay/$test"
done
# The splash's sign-in runs on its own thread and reports back through the event loop.
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
  VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
  build-tsan/tests/ui/ui_splash
# The settings page's sign-in thread and the notification polls' threads.
for test in ui_settings_page ui_notification_delivery; do
  TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
    VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
    "build-tsan/tests/ui/$test"
done
# One loadout calculator shared by threads, its helper killed under load.
HOME="$(mktemp -d)" VARDANT_JS_HOST="$PWD/build/vardant-js-host" VARDANT_FIXTURES="$PWD/tests/fixtures" \
  build-tsan/tests/loadout/loadout_calculator_threads
# The loadout page's reference-data, evaluation, save, poll and share workers hand their results to the
# GUI thread.
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
  VARDANT_JS_HOST="$PWD/build/vardant-js-host" VARDANT_FIXTURES="$PWD/tests/fixtures" \
  QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" build-tsan/tests/loadout/loadout_page
# The exchange stores' workers and the favourites uploads hand their results to the GUI thread.
for test in exchange_store exchange_favourites; do
  TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" TZ=UTC \
    VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
    "build-tsan/tests/exchange/$test"
done
# The inventory's loading thread values the rows it hands the page.
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
  VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
  build-tsan/tests/ui/pages/inventory/inventory_page
# Mark Complete's load and upload workers, and the scan overlays' bus callbacks from other threads.
for test in skills_scan_completion skills_scan_summary_overlay skills_scan_highlight_overlay; do
  TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
    VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
    "build-tsan/tests/skills/$test"
done
# The planet loads and concurrent writers of one cached map picture.
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
  VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
  build-tsan/tests/ui/maps/maps_loading
# The weapon calculator's loading thread and evaluation worker, also past the end of their tab.
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
  VARDANT_JS_HOST="$PWD/build/vardant-js-host" VARDANT_FIXTURES="$PWD/tests/fixtures" \
  QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" build-tsan/tests/overlay/itemoverlay_calc_tab
# The detail card's cost calculators read and save their markups on workers.
for test in itemoverlay_tiers itemoverlay_construction; do
  TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/ui/tsan.supp" HOME="$(mktemp -d)" \
    VARDANT_FIXTURES="$PWD/tests/fixtures" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
    "build-tsan/tests/overlay/$test"
done
unset TSAN_OPTIONS

phase "AddressSanitizer build"
cmake -S . -B build-asan -G Ninja -DVARDANT_SANITIZE=address -DVARDANT_WERROR=ON \
  -DVARDANT_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-asan --parallel "$jobs" \
  --target db_database_failures_tests inventory_threads news_dashboard_page inventory_import_threads
phase "AddressSanitizer tests"
# Use after close and failure paths of the database.
HOME="$(mktemp -d)" build-asan/tests/core/database/db_database_failures_tests
# Inventory pages and history dialogs destroyed while their workers wait.
HOME="$(mktemp -d)" VARDANT_FIXTURES="$PWD/tests/fixtures" \
  QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
  build-asan/tests/ui/pages/inventory/inventory_threads
# Dashboard pages cleaned up or destroyed while their fetches, article loads and pictures are under way.
HOME="$(mktemp -d)" VARDANT_FIXTURES="$PWD/tests/fixtures" \
  QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
  build-asan/tests/ui/pages/dashboard/news_dashboard_page
# Import wizards and pages destroyed while their uploads and checks wait.
HOME="$(mktemp -d)" VARDANT_FIXTURES="$PWD/tests/fixtures" \
  QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/qpa/one_screen.json" \
  build-asan/tests/ui/pages/inventory/inventory_import_threads

phase "build"
cmake -S . -B build -G Ninja -DVARDANT_WERROR=ON -DVARDANT_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$jobs"
df -h . | sed 's/^/disk: /'
phase "tests"
ctest --test-dir build --output-on-failure -j "$jobs"
