#!/bin/sh
# Builds the client and the stand-in server, starts the server with the demo
# data on a free loopback port and the client against it; the server stops
# when the client exits. Demo login: demo / demo. KELS_STANDIN_ARGS adds
# options of the server, e.g. KELS_STANDIN_ARGS="--terminals 20000 --status-rate 2000".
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
generator=$(kelc_generator "$build")
cmake ${generator:+-G "$generator"} -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target kelc kels-standin

fifo=$(mktemp -u)
mkfifo "$fifo"
# Word splitting of KELS_STANDIN_ARGS is intended: it holds several options.
# shellcheck disable=SC2086
"$build/bin/kels-standin" --port 0 --data "$root/standin/data/demo.json" ${KELS_STANDIN_ARGS:-} >"$fifo" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$fifo"' EXIT INT TERM

read -r line <"$fifo" || true
case "$line" in
    "listening on "*) address=${line#listening on } ;;
    *) echo "the stand-in server did not start" >&2; exit 1 ;;
esac
echo "Stand-in server on $address; log in as demo / demo."
"$build/bin/kelc" --host="$address" "$@"
