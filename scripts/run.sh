#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it. Arguments go to the
# program; without any, it follows the chat log in headless mode.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target vardant
if [ "$#" -eq 0 ]; then set -- --headless; fi
exec build/vardant "$@"
