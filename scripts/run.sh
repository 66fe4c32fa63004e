#!/usr/bin/env bash
# Set-up, build and the main job on the bundled sample: the simulated target runs it, kelvaspar
# programs it into the simulated Rariro52's chip (scripts/demo.sh), then, with a display, Brisolt
# opens the sample workspace against the simulated emulator (scripts/ide_demo.sh); without one,
# Brisolt runs the demo macro headless - build, breakpoint, watches, step, flash update
# (scripts/macro_demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=${BUILD_DIR:-build}
scripts/demo.sh "$build_dir"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec scripts/ide_demo.sh "$build_dir"
fi
exec scripts/macro_demo.sh "$build_dir"
