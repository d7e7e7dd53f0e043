#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, if any is missing.
# Sourced by ./play and ./run-tests; safe to run again (it only checks when nothing is missing).
set -euo pipefail

gloop_packages=(
    build-essential cmake ninja-build pkg-config clang-format git
    clang libclang-rt-14-dev
    libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
    nlohmann-json3-dev libsimdjson-dev libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev
    librsvg2-bin fonts-comfortaa
    xvfb xauth
)

missing=()
for pkg in "${gloop_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "Installing missing packages: ${missing[*]}"
    if [[ $(id -u) -ne 0 ]]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo apt-get update -qq
            sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
        else
            echo "Please run as root:" >&2
            echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
            exit 1
        fi
    else
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    fi
fi
