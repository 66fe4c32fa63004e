#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers into ${FUZZ_BUILD_DIR:-fuzz-build}
# and runs one of them for SECONDS (default 300) on a corpus kept in that build directory.
#   scripts/fuzz.sh                 list the targets
#   scripts/fuzz.sh hex_reader 300  run one
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --fuzz
dir=${FUZZ_BUILD_DIR:-fuzz-build}
if [[ ! -f "$dir/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKORVAN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$dir" -j "$(nproc)"
if [[ $# -eq 0 ]]; then
  ls "$dir/fuzz"
  exit 0
fi
target=$1
seconds=${2:-300}
corpus="$dir/corpus/$target"
mkdir -p "$corpus"
seeds=()
if [[ -d "fuzz/seeds/$target" ]]; then
  seeds=("fuzz/seeds/$target")
fi
"$dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}"
