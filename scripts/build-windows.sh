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
# (scripts/windows-deps.sh; a second run reuses it).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir="${1:-build-windows}"
[ "$#" -gt 0 ] && shift

bash scripts/windows-deps.sh

generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLSEP_TESTS=ON "$@"
cmake --build "$build_dir"

echo "build-windows.sh: the Windows build is in $build_dir:"
(cd "$build_dir" && ls -1 ./*.exe ./*.dll ./*.DLL)
