# install_to BUILD_DIR PREFIX WORK: what `cmake --install` runs, except that its list of
# installed files (install_manifest.txt) goes into WORK: the build tree may belong to another user
# than the one running the tests. Sourced by the tests that run an installed tree.
install_to() {
  local build_abs
  build_abs=$(cd "$1" && pwd)
  sed "s|file(WRITE \"$build_abs/|file(WRITE \"$3/|" "$1/cmake_install.cmake" >"$3/cmake_install.cmake"
  if ! grep -q "file(WRITE \"$3/" "$3/cmake_install.cmake"; then
    echo "FAILED: cmake_install.cmake no longer writes its manifest where expected" >&2
    return 1
  fi
  if ! cmake -DCMAKE_INSTALL_PREFIX="$2" -P "$3/cmake_install.cmake" >"$3/install.log"; then
    cat "$3/install.log" >&2
    echo "FAILED: cmake --install" >&2
    return 1
  fi
}
