#!/usr/bin/env bash
# Packs the editor extension (editors/vscode) into a .vsix with the extension packager from the
# npm registry, fetched into a temporary directory (nothing is installed for good):
#   scripts/package_vsix.sh [OUTPUT.vsix]      (default: build/korvan-8051.vsix)
# Needs npm (Debian package npm). The test suite does not depend on it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/korvan-8051.vsix}")
if ! command -v npm >/dev/null; then
  echo "package_vsix.sh: npm is missing (apt-get install npm)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
npm install --prefix "$work/tools" --no-audit --no-fund --loglevel=error @vscode/vsce@2 >/dev/null
cp -r editors/vscode "$work/extension"
mkdir -p "$(dirname "$out")"
(cd "$work/extension" &&
  "$work/tools/node_modules/.bin/vsce" package --no-dependencies --allow-missing-repository \
    -o "$out")
