#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses the suite from there only: KORVAN_ROOT
# unset, the prefix's bin/ first on PATH (reached through a link, as the package's /usr/bin
# links reach /opt/korvan/bin), no file of the build or source tree, a fresh system directory.
# It runs the installed demo macro as shipped, `kelvaspar --port simulator --auto` and
# `kelvaspar --help`.
#   installed_suite_test.sh BUILD_DIR
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

root="$work/root"
# shellcheck source=../support/sh/install_to.sh
source "$(dirname "$0")/../support/sh/install_to.sh"
install_to "$build_dir" "$root" "$work" || exit 1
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

# A new user: no option.ini, no simulator started by hand. The demo macro runs as installed,
# from another directory, twice, on the simulator Brisolt starts itself; kelvaspar programs and
# verifies through its own. Their simulators make their links under TMPDIR and go with them.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/elsewhere"
cd "$work/elsewhere"
for run in 1 2; do
  status=0
  brisolt --batch "$root/samples/demo/demo.mac" --timeout 240 >"$work/batch.log" 2>&1 || status=$?
  if [[ $status -ne 0 ]]; then
    cat "$work/batch.log"
    fail "brisolt --batch demo.mac (run $run) exited with $status"
  fi
done
[[ -f "$root/samples/demo/demo.hex" ]] || fail "the sample was not built: $(cat "$work/batch.log")"
grep -q "$root/bin/new/rozod" "$root/samples/demo/comp.bat" ||
  fail "comp.bat does not run the installed compiler"
grep -q "Target: simulated Rariro52" "$work/batch.log" || fail "the session did not say it is simulated"
kelvaspar --port simulator --auto "$root/samples/demo/demo.hex" >"$work/kelvaspar.log" 2>&1 ||
  fail "kelvaspar --port simulator --auto: $(cat "$work/kelvaspar.log")"
grep -q '^auto ok' "$work/kelvaspar.log" || fail "kelvaspar: $(cat "$work/kelvaspar.log")"
for cmdline in /proc/[0-9]*/cmdline; do
  if { tr '\0' ' ' <"$cmdline"; } 2>/dev/null | grep -q "rariro-sim .*$TMPDIR/"; then
    fail "a simulator was left running: $(tr '\0' ' ' <"$cmdline")"
  fi
done
[[ -z "$(ls -A "$TMPDIR")" ]] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
echo "installed suite: the shipped demo macro built, stopped at its breakpoint and programmed the chip from $root"
