#!/bin/sh
# Runs a program inside a private session bus with an unlocked Secret Service
# keyring (gnome-keyring), for tests of the real credential store:
#   run_with_keyring.sh KEYRING_HOME PROGRAM [ARGS...]
# KEYRING_HOME holds the keyring file, so runs that share it share the
# entries. Every step that starts the keyring is bounded in time, so a prompt
# can never hang a run; PROGRAM runs as long as its caller lets it (a test's
# own deadline), since how long it takes depends on the program and the load
# of the machine, not on the keyring.
# Exits 77, with the reason on stderr, when no keyring can be started here.
set -u
keyring_home="$1"
shift
for tool in dbus-run-session gnome-keyring-daemon dbus-send timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "keyring unavailable: $tool is not installed" >&2
    exit 77
  fi
done
runtime_dir="$(mktemp -d)"
chmod 700 "$runtime_dir"
export HOME="$keyring_home" XDG_RUNTIME_DIR="$runtime_dir"
dbus-run-session -- sh -c '
  secrets_on_bus() {
    timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
  }
  # The daemon may claim its name a moment after it returns.
  wait_for_secrets() {
    tries=0
    while ! secrets_on_bus; do
      tries=$((tries + 1))
      if [ "$tries" -ge 50 ]; then return 1; fi
      sleep 0.2
    done
  }
  printf "test" | timeout 10 gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1
  if ! wait_for_secrets; then
    timeout 10 gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
    if ! wait_for_secrets; then
      echo "keyring unavailable: nothing answers org.freedesktop.secrets on the session bus" >&2
      exit 77
    fi
  fi
  "$@"' sh "$@"
status=$?
rm -rf "$runtime_dir"
exit $status
