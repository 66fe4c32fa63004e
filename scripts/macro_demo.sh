#!/usr/bin/env bash
# The IDE without a window on the bundled sample: `brisolt --batch` runs the shipped demo macro
# as it is - build, run to the breakpoint, assert a watch, step over a call, assert again, then
# program the image into a small-page chip - on a fresh system directory, so on the simulated
# Rariro52 that Brisolt starts itself.
#   scripts/macro_demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
source scripts/lib/sample_target.sh
sample_work_dir
prepare_sample_workspace
echo "== brisolt --batch demo.mac (the macro log and the output tabs follow)"
status=0
"$build_dir/bin/brisolt" --batch "${project}demo.mac" --timeout 300 --junit "$work/demo.xml" ||
  status=$?
echo "== brisolt exited with $status; JUnit report:"
cat "$work/demo.xml"
exit "$status"
