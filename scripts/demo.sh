#!/usr/bin/env bash
# The main job on the bundled sample: compile it with SDCC, then run it on the simulated target
# until it reaches its idle loop and show the target's final state.
#   scripts/demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== compiling samples/demo/main.c with SDCC $(sdcc -v | grep -o '[0-9]*\.[0-9]*\.[0-9]*' | head -1)"
sdcc -mmcs51 --debug -o "$work/" samples/demo/main.c
echo "== running it on the simulated target"
"$build_dir/bin/rariro-sim" --exec "$work/main.ihx" --stop-on-idle --dump iram,xdata:0000-001F
