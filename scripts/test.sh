#!/usr/bin/env bash
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
# Builds quillsep with its tests in build-dir (default: build) and runs them
# all; the exit status is non-zero when the build or any test fails.
# Installs what it needs first (scripts/install-deps.sh says what that
# changes on the machine).
set -euo pipefail
prog=test.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$quill_root"

build_dir="${1:-build}"
[ "$#" -gt 0 ] && shift

bash scripts/install-deps.sh
configure_and_build "$build_dir" -DQUILLSEP_TESTS=ON "$@"
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j"$(nproc)"
