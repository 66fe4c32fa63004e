#!/usr/bin/env bash
# The IDE without a window on the bundled sample: starts the simulated Rariro52 and runs
# samples/demo/demo.mac with `brisolt --batch` - build, run to a breakpoint, assert a watch,
# step over a call, assert again, then program the image into a small-page chip.
#   scripts/macro_demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
work=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n "$sim_pid" ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

project="$work/demo/"
mkdir -p "$project" "$work/system"
cp samples/demo/main.c samples/demo/demo.tvp "$project"
# The emulator's own memory, clock and reset, as the Hardware Configuration dialog would store
# them; the breakpoint the macro's Go stops at: a workspace keeps full paths.
line=$(grep -n 'put_hex(total);' "$project/main.c" | cut -d: -f1)
printf '[breakpoints]\r\ncount=1\r\n1=%s:%s\r\n' "${project}main.c" "$line" >> "$project/demo.tvp"
sed "s|@DIR@|$project|g" samples/demo/demo.mac > "$work/demo.mac"

"$build_dir/bin/rariro-sim" --link "$work/rariro52" --device ZENVA21 &
sim_pid=$!
for _ in $(seq 50); do
  [[ -e "$work/rariro52" ]] && break
  sleep 0.1
done
cat > "$work/system/option.ini" <<INI
[Option]
COM=$work/rariro52
BAUDRATE=57600
CLOCK=11.0592
CLOCKFINAL=0100E1C5C7
EMULROM=0
EMULRAM=0
EMULCLOCK=0
EMULRESET=0
SERIALRADIO=0
INI
export KORVAN_SYSTEM_DIR="$work/system"
echo "== brisolt --batch demo.mac (the macro log and the output tabs follow)"
status=0
"$build_dir/bin/brisolt" --batch "$work/demo.mac" --timeout 300 --junit "$work/demo.xml" || status=$?
echo "== brisolt exited with $status; JUnit report:"
cat "$work/demo.xml"
exit "$status"
