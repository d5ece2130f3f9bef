#!/usr/bin/env bash
# Usage: scripts/build-windows.sh [build-dir] [extra cmake arguments...]
# Builds quillsep for 64-bit Windows on Debian 12 and leaves in build-dir
# (default: build-windows) the set that runs as it is, on Windows or with
# wine: quillsep.exe, quillpack.exe, FuncDLL.DLL, qelkrnl.dll, pubKrnl.dll,
# QELUTILS.dll and qelpcre.dll (the compiler's runtime is linked into each,
# so nothing else is needed), and the unit tests in build-dir/tests.
#
# First installs the cross toolchain and wine and builds the third-party
# libraries from Debian's source packages into a cache outside the tree
# (scripts/windows-deps.sh, which says what that changes on the machine; a
# second run reuses the cache). QUILL_WINDOWS_CACHE names another cache.
set -euo pipefail
prog=build-windows.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$quill_root"

build_dir="${1:-build-windows}"
[ "$#" -gt 0 ] && shift

bash scripts/windows-deps.sh

configure_and_build "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DQUILL_WINDOWS_DEPS="$(windows_cache)/prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLSEP_TESTS=ON "$@"

echo "build-windows.sh: the Windows build is in $build_dir:"
(cd "$build_dir" && ls -1 ./*.exe ./*.dll ./*.DLL)
