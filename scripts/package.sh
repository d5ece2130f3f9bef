#!/usr/bin/env bash
# Usage: scripts/package.sh [build-dir] [extra cmake arguments...]
# Builds the Debian package of quillsep in build-dir (default: build-package)
# with CMake's own packaging and leaves quillsep_<version>_<arch>.deb there.
# Install it with `sudo apt-get install ./build-package/quillsep_*.deb`.
# Installs what it needs first (scripts/install-deps.sh says what that
# changes on the machine).
set -euo pipefail
prog=package.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$quill_root"

build_dir="${1:-build-package}"
[ "$#" -gt 0 ] && shift

# cpack's Debian generator finds the binaries with file and their
# dependencies with dpkg-shlibdeps.
bash scripts/install-deps.sh dpkg-dev file

# The package installs into /usr; Release, without the tests.
configure_and_build "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQUILLSEP_TESTS=OFF "$@"
rm -f "$build_dir"/quillsep_*.deb
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/quillsep_*.deb
