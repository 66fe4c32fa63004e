#!/usr/bin/env bash
# Set-up, build and every test: the command CI runs on a fresh clone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=${BUILD_DIR:-build}
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600
# The Debian package builds and lintian finds no error in it.
scripts/package.sh "$build_dir"
