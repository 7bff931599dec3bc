#!/bin/sh
# Builds the client and starts it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
kelc_install_deps

build=${BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" -DKELC_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs" --target kelc

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Run it under a virtual X server instead:"
    echo "    xvfb-run -a $0 $*"
    exit 1
fi
exec "$build/bin/kelc" "$@"
