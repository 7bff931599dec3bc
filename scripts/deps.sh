#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need.
# Sourced by test.sh and run.sh; a warm machine spends no time here.

KELC_PACKAGES="cmake make ninja-build g++ pkg-config ccache clang libclang-rt-14-dev lld \
qtbase5-dev qtbase5-dev-tools qtmultimedia5-dev libqt5webkit5-dev qt5keychain-dev \
libbenchmark-dev zlib1g-dev libicu-dev libxcb-xtest0-dev tzdata xvfb xauth qttranslations5-l10n"

kelc_install_deps() {
    missing=""
    for pkg in $KELC_PACKAGES; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $pkg"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages:$missing (run as root, or install them first)" >&2
        return 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || return 1
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null || return 1
}

# Prints the generator for a new build folder: Ninja, which schedules the
# whole build as one graph instead of make's pass per target. A folder that
# already has a build keeps its own; CMAKE_GENERATOR wins.
kelc_generator() {
    if [ ! -e "$1/CMakeCache.txt" ] && [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then
        echo Ninja
    fi
}
