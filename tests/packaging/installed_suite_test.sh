#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses the suite from there only: KORVAN_ROOT
# unset, the prefix's bin/ first on PATH (reached through a link, as the package's /usr/bin
# links reach /opt/korvan/bin), no file of the build or source tree. It runs the README's
# headless demo (the simulator, a build of the bundled sample and a short macro at a
# breakpoint) and `kelvaspar --help`.
#   installed_suite_test.sh BUILD_DIR
set -euo pipefail
build_dir=$1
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
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

root="$work/root"
# What `cmake --install` runs, except that its list of installed files (install_manifest.txt)
# goes into $work: the build tree may belong to another user than the one running the tests.
build_abs=$(cd "$build_dir" && pwd)
sed "s|file(WRITE \"$build_abs/|file(WRITE \"$work/|" "$build_dir/cmake_install.cmake" \
  >"$work/cmake_install.cmake"
grep -q "file(WRITE \"$work/" "$work/cmake_install.cmake" ||
  fail "cmake_install.cmake no longer writes its manifest where expected"
cmake -DCMAKE_INSTALL_PREFIX="$root" -P "$work/cmake_install.cmake" >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install"
}
for f in bin/brisolt bin/kelvaspar bin/rariro-sim bin/new/rozod bin/new/asx8051 bin/new/aslink \
  bin/new/ar bin/new/ranlib include_new lib/build/small samples/demo/demo.tvp; do
  [[ -e "$root/$f" ]] || fail "$f is not installed"
done
# Nothing for the system: that is the package's part.
[[ ! -e "$root/usr" ]] || fail "a plain install wrote outside its prefix's root layout"

# The programs on PATH through links, as /usr/bin holds them.
mkdir -p "$work/links"
for p in brisolt kelvaspar rariro-sim; do
  ln -s "$root/bin/$p" "$work/links/$p"
done
unset KORVAN_ROOT
export PATH="$work/links:/usr/bin:/bin"
export KORVAN_SYSTEM_DIR="$work/system"
mkdir -p "$KORVAN_SYSTEM_DIR"
cd "$work"

kelvaspar --help >"$work/help.txt" || fail "kelvaspar --help exited with $?"
grep -q '^Usage: kelvaspar ' "$work/help.txt" || fail "kelvaspar --help: $(head -1 "$work/help.txt")"

rariro-sim --link "$work/rariro52" --device ZENVA21 >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  [[ -e "$work/rariro52" ]] && break
  sleep 0.1
done
[[ -e "$work/rariro52" ]] || fail "rariro-sim did not serve: $(cat "$work/sim.log")"

project="$work/demo/"
mkdir -p "$project"
cp "$root/samples/demo/main.c" "$root/samples/demo/demo.tvp" "$project"
line=$(grep -n 'put_hex(total);' "$project/main.c" | cut -d: -f1)
printf '[breakpoints]\r\ncount=1\r\n1=%s:%s\r\n' "${project}main.c" "$line" >>"$project/demo.tvp"
printf '[Option]\r\nCOM=%s\r\nBAUDRATE=57600\r\nCLOCKFINAL=0100E1C5C7\r\nEMULROM=0\r\nEMULRAM=0\r\nEMULCLOCK=0\r\nEMULRESET=0\r\n' \
  "$work/rariro52" >"$KORVAN_SYSTEM_DIR/option.ini"
# The demo macro's first part: build with the installed wrappers, run to the breakpoint, check
# a watch, close.
head -n 6 "$root/samples/demo/demo.mac" | sed "s|@DIR@|$project|g" >"$work/short.mac"
status=0
brisolt --batch "$work/short.mac" --timeout 120 >"$work/batch.log" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  cat "$work/batch.log"
  fail "brisolt --batch exited with $status"
fi
[[ -f "${project}demo.hex" ]] || fail "the sample was not built: $(cat "$work/batch.log")"
grep -q "$root/bin/new/rozod" "${project}comp.bat" || fail "comp.bat does not run the installed compiler"
echo "installed suite: the demo built and stopped at its breakpoint from $root"
