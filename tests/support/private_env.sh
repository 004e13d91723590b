#!/bin/sh
# Runs one test in surroundings of its own, so that tests run side by side
# never meet in the user's files or each other's:
#   private_env.sh PROGRAM [ARGS...]
# HOME, the XDG folders (the runtime folder with mode 0700, as the program's
# single-instance socket and the session bus want it) and TMPDIR point into a
# fresh folder that is removed when the program ends. No display, Wayland
# socket or session bus of the caller's reaches the test: one that needs an X
# server starts its own Xvfb. The program's exit status is passed on.
set -u
root="$(mktemp -d "${TMPDIR:-/tmp}/vardant-test.XXXXXXXX")" || exit 1
cleanup() { rm -rf "$root"; }
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir "$root/home" "$root/config" "$root/cache" "$root/data" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" \
  XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XAUTHORITY
"$@"
