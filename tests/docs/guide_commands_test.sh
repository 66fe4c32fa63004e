#!/usr/bin/env bash
# Runs every command the user guide shows, as a new user would: on an installed tree (the
# guide's /opt/korvan is a temporary prefix), with a fresh home and no settings, no display
# (windows save a picture and close, as under scripts/screenshots.sh). Each `sh` block of
# docs/*.md runs in order in one shell; the CI job's commands must be ones the blocks run; every
# picture the guide shows must be in docs/images.
#   guide_commands_test.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

root="$work/opt/korvan"
# shellcheck source=../support/sh/install_to.sh
source "$(dirname "$0")/../support/sh/install_to.sh"
install_to "$build_dir" "$root" "$work" || exit 1
mkdir -p "$work/links" "$work/home" "$work/tmp"
for p in brisolt kelvaspar rariro-sim; do
  ln -s "$root/bin/$p" "$work/links/$p"
done

# The sh blocks, and the CI job's script lines, of every guide page.
blocks="$work/blocks.sh"
: >"$blocks"
for page in "$source_dir"/docs/*.md; do
  awk '/^```sh$/ {on = 1; next} /^```/ {on = 0} on' "$page" >>"$blocks"
  awk '/^```yaml$/ {on = 1; next} /^```/ {on = 0} on && /^    - / {sub(/^    - /, ""); print}' \
    "$page" >>"$work/ci.txt"
  { grep -o '](images/[^)]*)' "$page" || true; } | sed 's/^](//; s/)$//' | while read -r image; do
    [[ -f "$source_dir/docs/$image" ]] || fail "$page shows $image, which docs/ lacks"
  done
done
[[ -s "$blocks" ]] || fail "the guide shows no commands"
while read -r line; do
  case "$line" in
  apt-get\ *) ;;  # the job's image set-up: the package under test is installed here already
  *) grep -qxF -- "$line" "$blocks" || fail "the CI job runs '$line', which no sh block shows" ;;
  esac
done <"$work/ci.txt"

sed "s|/opt/korvan|$root|g" "$blocks" >"$work/run.sh"
status=0
(
  cd "$work/home"
  env -i PATH="$work/links:/usr/bin:/bin" HOME="$work/home" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=offscreen KORVAN_SCREENSHOT="$work/window.png" \
    KELVASPAR_SCREENSHOTS="$work/shots" bash -euo pipefail -x "$work/run.sh"
) >"$work/run.log" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  tail -n 60 "$work/run.log"
  fail "a command of the guide failed (status $status)"
fi
grep -q 'Target: simulated Rariro52' "$work/run.log" ||
  fail "the guide's macro run did not use the simulated Rariro52"
for cmdline in /proc/[0-9]*/cmdline; do
  if { tr '\0' ' ' <"$cmdline"; } 2>/dev/null | grep -q "rariro-sim .*$work/"; then
    fail "a simulator was left running: $({ tr '\0' ' ' <"$cmdline"; } 2>/dev/null)"
  fi
done
echo "guide: every command ran ($(grep -c . "$blocks") lines)"
