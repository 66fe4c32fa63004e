#!/usr/bin/env bash
# Brisolt's window on the bundled sample, as a new user meets it: a copy of the sample (its
# workspace has a breakpoint on the put_hex(total) line) and a fresh system directory, so the port
# is "Simulator" and Brisolt starts the simulated Rariro52 itself. F7 builds and runs to the
# breakpoint, F10/F11 step; the simulator stops when the window closes.
#   scripts/ide_demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
source scripts/lib/sample_target.sh
sample_work_dir
prepare_sample_workspace
echo "== brisolt ${project}demo.tvp (port: Simulator)"
"$build_dir/bin/brisolt" "${project}demo.tvp"
