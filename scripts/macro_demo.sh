#!/usr/bin/env bash
# The IDE without a window on the bundled sample: starts the simulated Rariro52 and runs
# samples/demo/demo.mac with `brisolt --batch` - build, run to a breakpoint, assert a watch,
# step over a call, assert again, then program the image into a small-page chip.
#   scripts/macro_demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
source scripts/lib/sample_target.sh
sample_work_dir
prepare_sample_workspace
sed "s|@DIR@|$project|g" samples/demo/demo.mac > "$work/demo.mac"
start_simulator "$build_dir" ZENVA21
echo "== brisolt --batch demo.mac (the macro log and the output tabs follow)"
status=0
"$build_dir/bin/brisolt" --batch "$work/demo.mac" --timeout 300 --junit "$work/demo.xml" || status=$?
echo "== brisolt exited with $status; JUnit report:"
cat "$work/demo.xml"
exit "$status"
