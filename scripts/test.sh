#!/bin/sh
# Builds the project and runs every test. BUILD_DIR picks the build folder
# (default: build/ at the repository root); KELC_SANITIZE=ON builds with
# AddressSanitizer and UndefinedBehaviorSanitizer; KELC_BUILD_BENCH=ON builds
# the benchmarks too (without running them); KELC_UNITY_BUILD=OFF compiles
# the libraries' sources one by one; KELC_CHECK_HEADERS=ON compiles each
# library header on its own too.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
kelc_install_deps

build=${BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
# Let ccache share objects between clones of the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ "${KELC_SANITIZE:-OFF}" = ON ]; then
    build_type=${KELC_BUILD_TYPE:-Debug}
else
    build_type=${KELC_BUILD_TYPE:-RelWithDebInfo}
fi
generator=$(kelc_generator "$build")
cmake ${generator:+-G "$generator"} -S "$root" -B "$build" \
    -DCMAKE_BUILD_TYPE="$build_type" \
    -DKELC_SANITIZE="${KELC_SANITIZE:-OFF}" \
    -DKELC_BUILD_FUZZ="${KELC_BUILD_FUZZ:-OFF}" \
    -DKELC_BUILD_BENCH="${KELC_BUILD_BENCH:-OFF}" \
    -DKELC_UNITY_BUILD="${KELC_UNITY_BUILD:-ON}" \
    -DKELC_CHECK_HEADERS="${KELC_CHECK_HEADERS:-OFF}" \
    -DKELC_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs"
