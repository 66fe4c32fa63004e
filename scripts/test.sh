#!/usr/bin/env bash
# Set-up, build and every test: the command CI runs on a fresh clone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=${BUILD_DIR:-build}
ctest_args=(--test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600)
if [[ $(id -u) -eq 0 && ${KORVAN_TEST_AS_ROOT:-0} != 1 ]]; then
  # Root (CI) runs the suite as the ordinary user nobody, as users run it, and then only the
  # tests that need root (a real full disk: a small tmpfs, named "FullTmpfs"), which skip as
  # nobody. KORVAN_TEST_AS_ROOT=1 runs everything as root instead.
  scripts/lib/run_as_nobody.sh "$build_dir" ctest "${ctest_args[@]}"
  ctest "${ctest_args[@]}" -R FullTmpfs
else
  ctest "${ctest_args[@]}"
fi
# The Debian package builds and lintian finds no error in it.
scripts/package.sh "$build_dir"
