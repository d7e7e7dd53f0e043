#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, if any is missing, then the
# node packages of the browser test (package-lock.json) when node_modules is missing or stale.
# Run by ./play and ./run-tests; safe to run again (it only checks when nothing is missing).
set -euo pipefail

gloop_packages=(
    build-essential cmake ninja-build pkg-config clang-format git
    clang libclang-rt-14-dev
    libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
    # Ready pictures are stored zstd-packed.
    libzstd-dev
    nlohmann-json3-dev libsimdjson-dev libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev
    librsvg2-bin fonts-comfortaa
    # The words in every language: the catalogues' check (msgfmt), the fonts of their scripts and
    # the tool that cuts those fonts to the characters used.
    gettext fonts-noto-core fonts-noto-cjk libharfbuzz-bin
    # The build measures its sounds' loudness and true peak (EBU R128).
    libebur128-dev
    # The include-graph check (tools/include-graph).
    python3
    xvfb xauth
    # The web build (docs/web.md): the compiler, the browser its test drives, oggenc for the sounds,
    # pyftsubset for the fonts (WOFF2 needs brotli).
    emscripten chromium vorbis-tools fonttools python3-brotli
)
# node and npm may come from elsewhere than Debian (a newer node ships its own npm).
command -v node >/dev/null 2>&1 || gloop_packages+=(nodejs)
command -v npm >/dev/null 2>&1 || gloop_packages+=(npm)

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

# The browser test's node packages, exactly as locked. Playwright drives Debian's chromium and never
# downloads a browser of its own. The copy of the lock file in node_modules says what is installed.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! cmp -s "$repo_root/package-lock.json" "$repo_root/node_modules/.gloop-installed-lock.json"; then
    echo "Installing the node packages of package-lock.json"
    (cd "$repo_root" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    cp "$repo_root/package-lock.json" "$repo_root/node_modules/.gloop-installed-lock.json"
fi
