#!/usr/bin/env bash
# Installs every Debian package KORVAN needs to build, test, fuzz and run, then the npm packages
# of the debug adapter's client tests into the build tree (setup_dap_client.sh). Idempotent:
# packages already present are not fetched again, and apt-get runs only when something is missing.
#   scripts/setup.sh          build, test and run dependencies
#   scripts/setup.sh --fuzz   also clang with libFuzzer for the fuzz targets
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqscintilla2-qt6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  sdcc sdcc-ucsim
  libqt6svg6 qt6-svg-dev  # the toolbar icons are SVG
  xvfb  # screenshots of the windows under a real X server
  libx11-dev  # the lock keys' states for the status bar under X11
  binutils-powerpc-linux-gnu  # its assembler makes the ELF/stabs test files
  python3-jsonschema  # checks the debug adapter's transcript against the protocol schema
  dpkg-dev file lintian  # the Debian package: its library dependencies, and its check
  groff-base  # the manual pages are checked with groff
  lcov  # genhtml draws the coverage report rariro-sim --exec writes
  ripgrep  # the Find in Files benchmark compares with it
)
if ! command -v npm >/dev/null; then
  packages+=(nodejs npm)  # the debug adapter's client test suite; packs the VS Code extension
fi
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exec "$(dirname "$0")/setup_dap_client.sh"
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
exec "$(dirname "$0")/setup_dap_client.sh"
