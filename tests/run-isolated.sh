#!/bin/sh
# Runs one test binary with a home of its own, removed afterwards, on the
# offscreen platform unless KELC_TEST_PLATFORM names another.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/kelc-test.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/.config" "$home/runtime"
chmod 700 "$home/runtime"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" \
QT_QPA_PLATFORM=${KELC_TEST_PLATFORM:-offscreen} "$@"
