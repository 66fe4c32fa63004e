#!/usr/bin/env bash
# Set-up, build and the main job on the bundled sample: the simulated target runs it, kelvaspar
# programs it into the simulated Rariro52's chip (scripts/demo.sh), then Brisolt without a window
# runs the demo macro against the simulated emulator - build, breakpoint, watches, step, flash
# update (scripts/macro_demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=${BUILD_DIR:-build}
scripts/demo.sh "$build_dir"
exec scripts/macro_demo.sh "$build_dir"
