#!/bin/sh
# Runs one test binary on a virtual X screen of the given size, e.g.
#   run-on-screen.sh 1400x900 tst_x [arguments]
# with a home of its own (run-isolated.sh) and the xcb platform. The X
# server picks a free display itself and tells it through a pipe, so that
# runs side by side never race for one.
set -u
size=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelc-screen.XXXXXX") || exit 1
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
tries=0
while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 300 ]; then
        echo "no virtual X server of $size:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done
DISPLAY=":$(cat "$work/display")" KELC_TEST_PLATFORM=xcb "$here/run-isolated.sh" "$@"
status=$?
exit $status
