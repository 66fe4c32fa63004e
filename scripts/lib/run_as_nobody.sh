#!/usr/bin/env bash
# Runs a command over a built tree as the ordinary user nobody (the caller is root), the way
# users run the suite: nothing of the tree is writable to it but the test logs.
#   scripts/lib/run_as_nobody.sh BUILD_DIR COMMAND...
# The working directory is the source tree. TMPDIR is a fresh directory with a long name (paths
# shown in dialogs and messages must fit). When a directory above the tree is closed to nobody
# (/root, say), the command runs in a mount namespace of its own where that directory is
# replaced by an open one leading to the tree alone; nothing outside changes.
set -euo pipefail
build_dir=$1
shift
tree=$(pwd -P)
build_abs=$(cd "$build_dir" && pwd -P)
case "$build_abs/" in
"$tree"/*) ;;
*)
  echo "run_as_nobody: the build directory must lie inside $tree" >&2
  exit 2
  ;;
esac

# Root does what needs writing in the build tree first: the test lists are discovered and the
# log directory is handed over.
ctest --test-dir "$build_abs" -N >/dev/null
mkdir -p "$build_abs/Testing"
chown -R nobody "$build_abs/Testing"

tmp=$(mktemp -d /tmp/korvan-suite-as-an-ordinary-user-XXXXXXXXXXXX)
chown nobody "$tmp"
trap 'rm -rf "$tmp"; [[ -z "${stage:-}" ]] || rmdir "$stage"' EXIT

# The highest directory above the tree that nobody may not enter, if any.
closed=
dir=$tree
while [[ "$dir" != / ]]; do
  dir=$(dirname "$dir")
  if ! setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -x "$dir"; then
    closed=$dir
  fi
done

as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
  env TMPDIR="$tmp" HOME="$tmp")
if [[ -z "$closed" ]]; then
  "${as_nobody[@]}" "$@"
  exit
fi
stage=$(mktemp -d /tmp/korvan-tree-XXXXXX)
export KORVAN_CLOSED="$closed" KORVAN_TREE="$tree" KORVAN_STAGE="$stage"
unshare --mount --propagation private bash -euc '
  mount --bind "$KORVAN_TREE" "$KORVAN_STAGE"
  mount -t tmpfs -o mode=0755 tmpfs "$KORVAN_CLOSED"
  mkdir -p "$KORVAN_TREE"
  mount --bind "$KORVAN_STAGE" "$KORVAN_TREE"
  cd "$KORVAN_TREE"
  exec "$@"' run_as_nobody "${as_nobody[@]}" "$@"
