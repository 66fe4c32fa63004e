#!/usr/bin/env bash
# Builds the Debian package from ${BUILD_DIR:-build} (already built) and checks it with lintian:
# exit status 1 when lintian reports an error; its warnings are printed. The package lands in
# the build directory; dpkg-deb shows its control fields and its files.
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
rm -f "$build_dir"/korvan_*.deb
# The VS Code extension goes into the package (editors/korvan-8051.vsix) when npm can pack it.
if command -v npm >/dev/null; then
  scripts/package_vsix.sh "$build_dir/korvan-8051.vsix" >"$build_dir/vsix.log" 2>&1 || {
    cat "$build_dir/vsix.log"
    exit 1
  }
else
  echo "package: npm is missing, so the package has no VS Code extension" >&2
fi
(cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake >cpack.log) || {
  cat "$build_dir/cpack.log"
  exit 1
}
deb=$(ls "$build_dir"/korvan_*.deb)
# The data archive lists ./opt/ itself, which would make the package own /opt (dpkg -r then
# warns that /opt is not empty): it is repacked without that one directory entry.
repack=$(mktemp -d)
trap 'rm -rf "$repack"' EXIT
(
  cd "$repack"
  ar x "$deb"
  mkdir data
  tar -xzf data.tar.gz -C data
  tar -tzf data.tar.gz | grep -vx './opt/' >list
  tar -czf data.tar.gz --no-recursion --owner=root --group=root --numeric-owner -C data -T list
  rm "$deb"
  ar rc "$deb" debian-binary control.tar.gz data.tar.gz
)
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
if grep -qx './opt/' <<<"$contents"; then
  echo "package: the package still owns /opt" >&2
  exit 1
fi
for f in ./usr/share/doc/korvan/user-guide.md ./usr/share/doc/korvan/images/brisolt_session.png; do
  grep -qx "$f" <<<"$contents" || {
    echo "package: $f is missing" >&2
    exit 1
  }
done
if command -v npm >/dev/null && ! grep -qx './opt/korvan/editors/korvan-8051.vsix' <<<"$contents"; then
  echo "package: the VS Code extension is missing" >&2
  exit 1
fi
echo "package: $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
# lintian exits non-zero on an error tag (or when it cannot check the package at all).
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$build_dir/lintian.log" 2>&1; then
  cat "$build_dir/lintian.log"
  echo "package: lintian reports errors" >&2
  exit 1
fi
cat "$build_dir/lintian.log"
echo "package: lintian reports no error ($(grep -c '^W: ' "$build_dir/lintian.log" || true) warning(s))"
