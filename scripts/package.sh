#!/usr/bin/env bash
# Usage: scripts/package.sh [build-dir]
# Builds the Debian package of quillsep in build-dir (default: build-package)
# with CMake's own packaging and leaves quillsep_<version>_<arch>.deb there.
# Install it with `sudo apt-get install ./build-package/quillsep_*.deb`.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir="${1:-build-package}"
[ "$#" -gt 0 ] && shift

# cpack's Debian generator finds the binaries with file and their
# dependencies with dpkg-shlibdeps.
bash scripts/install-deps.sh dpkg-dev file

generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
# The package installs into /usr; Release, without the tests.
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUILLSEP_TESTS=OFF "$@"
cmake --build "$build_dir"
rm -f "$build_dir"/quillsep_*.deb
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/quillsep_*.deb
