#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Quick when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format ccache git
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev libopencv-dev libpng-dev
  libsqlite3-dev sqlite3 libnode-dev zlib1g-dev nlohmann-json3-dev
  libcurl4-openssl-dev libcpp-httplib-dev qtkeychain-qt6-dev libpcre2-dev
  libcli11-dev libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool libx11-dev libxext-dev x11-utils
  libfreetype-dev fonts-dejavu-core fonts-noto-color-emoji libxml2-dev
  gnome-keyring libsecret-1-0 dbus-daemon curl python3
  locales
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# libnode-dev needs Debian's own nodejs; a newer nodejs from another source conflicts with it.
node_pin=()

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  if printf '%s\n' "${missing[@]}" | grep -qx libnode-dev; then
    # Debian's nodejs version, as the archive offers it (never hard-coded).
    debian_node=$(apt-cache madison nodejs | awk -F'|' '$3 ~ /debian/ {gsub(/ /, "", $2); print $2; exit}')
    if [ -n "$debian_node" ]; then node_pin=("nodejs=$debian_node"); fi
  fi
  $SUDO apt-get install -y --no-install-recommends --allow-downgrades "${missing[@]}" "${node_pin[@]}"
fi

# The locale test needs a German locale with a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not generate de_DE.UTF-8" >&2
fi
