#!/usr/bin/env bash
# Brisolt's window on the bundled sample: starts the simulated Rariro52 and opens the sample
# workspace (with a breakpoint on its put_hex(total) line) in the IDE. Build with F7, start
# debugging with F5; the simulator stops when the window closes.
#   scripts/ide_demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
source scripts/lib/sample_target.sh
sample_work_dir
prepare_sample_workspace
start_simulator "$build_dir" ZENVA21
echo "== brisolt ${project}demo.tvp (the simulated emulator is on $work/rariro52)"
"$build_dir/bin/brisolt" "${project}demo.tvp"
