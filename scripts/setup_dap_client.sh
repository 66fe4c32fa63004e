#!/usr/bin/env bash
# Installs the debug adapter's client test suite's npm packages (the protocol's client library,
# its type definitions and the type checker) into the build tree, from the lock file committed in
# tests/dap/client. Nothing is written into the source tree. Idempotent: a tree installed from
# the same lock file is kept.
#   scripts/setup_dap_client.sh [BUILD_DIR]     (default: $BUILD_DIR, else build/)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD/tests/dap/client
target=$(realpath -m "${1:-${BUILD_DIR:-build}}")/dap-client
if ! command -v npm >/dev/null; then
  echo "setup_dap_client.sh: npm is missing; the adapter's client tests will be skipped" >&2
  exit 0
fi
if [[ -d $target/node_modules ]] && cmp -s "$source_dir/package-lock.json" "$target/package-lock.json"; then
  exit 0
fi
mkdir -p "$target"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$target/"
echo "setup: installing the adapter's client test packages into $target"
(cd "$target" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
