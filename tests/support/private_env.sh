#!/bin/sh
# Runs one test in surroundings of its own, so that tests run side by side
# never meet in the user's files or each other's:
#   private_env.sh [--own-copy] PROGRAM [ARGS...]
# HOME, the XDG folders (the runtime folder with mode 0700, as the program's
# single-instance socket and the session bus want it), TMPDIR and the working
# folder (where the program's relative defaults, such as "config.json",
# "data/vardant_client.db" and its crash reports, land) lie in a fresh folder
# that is removed when the program ends. No display, Wayland socket or session
# bus of the caller's reaches the test: one that needs an X server starts its
# own Xvfb. The program's exit status is passed on.
#
# --own-copy: PROGRAM, a test program, runs as a hard link in a fresh folder
# beside it, removed afterwards. Code run in-process takes the program's
# folder as its package folder and keeps its data cache, markup stores,
# loadout cache and debug output there; every test program of one build folder
# would share them otherwise.
set -u
own=""
copy=""
if [ "${1:-}" = --own-copy ]; then
  copy=1
  shift
fi
# A program named by a relative path is found from here, before the change of
# working folder.
case "${1:-}" in
  /*) ;;
  */*) program="$PWD/$1"; shift; set -- "$program" "$@" ;;
esac
if [ -n "$copy" ]; then
  own="$(mktemp -d "$(dirname "$1")/.private-XXXXXXXX")" || exit 1
  ln "$1" "$own/" 2>/dev/null || cp "$1" "$own/" || { rm -rf "$own"; exit 1; }
  program="$own/$(basename "$1")"
  shift
  set -- "$program" "$@"
fi
root="$(mktemp -d "${TMPDIR:-/tmp}/vardant-test.XXXXXXXX")" || { rm -rf "$own"; exit 1; }
cleanup() { rm -rf "$root" ${own:+"$own"}; }
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir "$root/home" "$root/config" "$root/cache" "$root/data" "$root/runtime" "$root/tmp" "$root/work"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" \
  XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XAUTHORITY
cd "$root/work" || exit 1
"$@"
