#!/usr/bin/env bash
# Set-up, build and the main job. The main job grows with the suite: today it builds everything
# and shows the settings store, the device table and the Intel HEX tools at work on the bundled
# sample; as the debugger and the simulator's serial server land it starts the simulated
# emulator and the IDE on the sample project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=${BUILD_DIR:-build}
exec scripts/demo.sh "$build_dir"
