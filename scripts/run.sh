#!/bin/sh
# Builds the client and the stand-in server, starts the server with the demo
# data on a free loopback port and the client against it; the server stops
# when the client exits. Demo login: demo / demo.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
kelc_install_deps

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Run the demo under a virtual X server instead:"
    echo "    xvfb-run -a -s '-screen 0 1400x900x24' $0 $*"
    exit 1
fi

build=${BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target kelc kels-standin

fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/bin/kels-standin" --port 0 --data "$root/standin/data/demo.json" >"$fifo" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$fifo"' EXIT INT TERM

read -r line <"$fifo" || true
case "$line" in
    "listening on "*) address=${line#listening on } ;;
    *) echo "the stand-in server did not start" >&2; exit 1 ;;
esac
echo "Stand-in server on $address; log in as demo / demo."
"$build/bin/kelc" --host="$address" "$@"
