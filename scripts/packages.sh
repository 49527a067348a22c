#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when any is missing.
# Sourced by run.sh and test.sh; works as root and through sudo.
set -euo pipefail

KORDAL_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-translations-l10n qcoro-qt6-dev
    libsqlite3-dev nlohmann-json3-dev libsodium-dev libhttp-parser-dev openssl
    fonts-noto-core fonts-noto-color-emoji fonts-material-design-icons-iconfont
)

# Only the tests, the benchmarks and the checks of the CI script need these.
KORDAL_TEST_PACKAGES=(python3 qt6-httpserver-dev clang-14 clang-format-14 libclang-rt-14-dev xvfb)

install_packages() {
    local missing=()
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}
