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

# Debian's own hardening, as dpkg-buildflags gives it to every package
# (stack protector, _FORTIFY_SOURCE, relro and bindnow; PIE is the
# compiler's default), in place of the CMake build's copy of it. The flags
# also map the checkout's path to "."; the build directory is mapped to one
# name as well (the last map that matches wins), so that no path of this
# machine, nor the build directory's name, is compiled into the debugging
# information from which the linker derives the build ID.
mkdir -p "$build_dir"
build_path=$(cd "$build_dir" && pwd)
buildflags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
path_map="-ffile-prefix-map=$build_path=build"
cxx_flags="$(buildflags CPPFLAGS) $(buildflags CXXFLAGS) $path_map"
c_flags="$(buildflags CPPFLAGS) $(buildflags CFLAGS) $path_map"
link_flags=$(buildflags LDFLAGS)

# The same commit gives the same package, byte for byte: every time stamp
# in it is the commit's (cpack and gzip take SOURCE_DATE_EPOCH).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$quill_root" rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git -C "$quill_root" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH

# The package installs into /usr; Release, without the tests.
configure_and_build "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQUILLSEP_TESTS=OFF \
  -DQUILLSEP_HARDEN=OFF -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_C_FLAGS="$c_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" \
  -DCMAKE_STRIP="$quill_root/packaging/strip.sh" "$@"
rm -f "$build_dir"/quillsep_*.deb
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/quillsep_*.deb
