#!/bin/sh
# Builds the libFuzzer targets with clang and runs each once over its seed
# corpus (a regression run). FUZZ_SECONDS=N fuzzes each target for N seconds
# instead. FUZZ_BUILD_DIR picks the build folder (default: build-fuzz/).
# An input that takes longer than FUZZ_TIMEOUT seconds (default 5) fails as
# a crash does: a reply that makes a window lay out for seconds freezes the
# client as surely.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
kelc_install_deps

build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if ! ls "$root"/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
    echo "no fuzz targets"
    exit 0
fi
# A folder already configured with the fuzz targets (CI's sanitizer build,
# which has them beside the tests) keeps its own settings.
if ! grep -qx 'KELC_BUILD_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    generator=$(kelc_generator "$build")
    CC=clang CXX=clang++ cmake ${generator:+-G "$generator"} -S "$root" -B "$build" -DKELC_BUILD_FUZZ=ON -DKELC_BUILD_TESTS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs" --target fuzzers
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
timeout=${FUZZ_TIMEOUT:-5}
failed=0
passed=0
# Each target keeps what it writes in a home of its own, named after its
# process, and removes it at the end: it runs here with an empty HOME that
# must stay empty, and leaves nothing in the scratch folders. Only the
# folders of this script's own runs count: other runs may be going on.
target_pids=
run_target() {
    HOME="$home" "$exe" -timeout="$timeout" "$@" &
    pid=$!
    target_pids="$target_pids $pid"
    wait "$pid"
}
leftovers() {
    for pid in $target_pids; do
        find /dev/shm "${TMPDIR:-/tmp}" -maxdepth 1 -name "kelc-fuzz-$pid-*" 2>/dev/null
    done
    find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'fuzz_*' 2>/dev/null | sort
}
for exe in "$build"/bin/fuzz/fuzz_*; do
    name=$(basename "$exe")
    corpus="$root/fuzz/corpus/$name"
    mkdir -p "$corpus"
    # Multi-row records and cache files need more than libFuzzer's default
    # 4096 bytes to reach their later rows.
    case $name in
        fuzz_listrecord|fuzz_tablecache) max_len=1048576 ;;
        *) max_len=65536 ;;
    esac
    home=$(mktemp -d)
    target_pids=
    before=$(leftovers)
    log=$(mktemp)
    if [ -n "${FUZZ_SECONDS:-}" ]; then
        work=$(mktemp -d)
        if run_target -max_len="$max_len" -max_total_time="$FUZZ_SECONDS" "$work" "$corpus" >"$log" 2>&1; then
            cat "$log"
            passed=$((passed + 1))
        else
            cat "$log"
            echo "FAILED: $name"
            failed=$((failed + 1))
        fi
        rm -rf "$work"
    else
        if run_target -runs=0 "$corpus" >"$log" 2>&1 || run_target -runs=0 "$corpus"; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "FAILED: $name"
        fi
    fi
    # libFuzzer scans for leaks after each input that ended with more
    # allocations than it freed, and gives its leak checks up for the rest
    # of the run after a thousand such inputs: a target that leaves
    # something behind each input (a window, a timer, an observer's entry)
    # is then fuzzed without them, and slowly.
    if grep -q 'disabled leak detection' "$log"; then
        echo "FAILED: $name gave up its leak checks:"
        grep 'disabled leak detection' "$log"
        failed=$((failed + 1))
    fi
    rm -f "$log"
    if [ -n "$(ls -A "$home")" ] || [ "$(leftovers)" != "$before" ]; then
        echo "FAILED: $name left files behind:"
        ls -A "$home"
        leftovers
        failed=$((failed + 1))
    fi
    rm -rf "$home"
    # A run that crashed could not remove its own home.
    for pid in $target_pids; do
        find /dev/shm "${TMPDIR:-/tmp}" -maxdepth 1 -name "kelc-fuzz-$pid-*" -exec rm -rf {} + 2>/dev/null || true
    done
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
