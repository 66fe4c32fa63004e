#!/usr/bin/env bash
# The main job on the bundled sample: compile it with SDCC, run it on the simulated target until
# it reaches its idle loop and show the target's final state, then program it with kelvaspar:
# once on the simulator kelvaspar starts itself, once on a simulator started by hand that two
# kelvaspar runs share (write, then read back).
#   scripts/demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
source scripts/lib/sample_target.sh
sample_work_dir

echo "== compiling samples/demo/main.c with SDCC $(sdcc -v | grep -o '[0-9]*\.[0-9]*\.[0-9]*' | head -1)"
sdcc -mmcs51 --debug -o "$work/" samples/demo/main.c
echo "== running it on the simulated target"
"$build_dir/bin/rariro-sim" --exec "$work/main.ihx" --stop-on-idle --dump iram,xdata:0000-001F
echo "== programming it with kelvaspar on a simulated Rariro52 of its own (--port simulator)"
export KORVAN_SYSTEM_DIR="$work/system"
"$build_dir/bin/kelvaspar" --port simulator --device ZENVA2.0 --auto "$work/main.ihx"
echo "== programming it into a shared simulated Rariro52's chip with kelvaspar, then reading it back"
start_simulator "$build_dir" ZENVA2.0
"$build_dir/bin/kelvaspar" --port "$work/rariro52" --device ZENVA2.0 --erase --blank --write \
  "$work/main.ihx"
"$build_dir/bin/kelvaspar" --port "$work/rariro52" --device ZENVA2.0 --read "$work/readback.hex"
echo "== first records read back from the chip"
head -3 "$work/readback.hex"
