#!/usr/bin/env bash
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
# Builds quillsep with its tests in build-dir (default: build) and runs them
# all; the exit status is non-zero when the build or any test fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir="${1:-build}"
[ "$#" -gt 0 ] && shift

bash scripts/install-deps.sh

generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build_dir" "${generator[@]}" -DQUILLSEP_TESTS=ON "$@"
cmake --build "$build_dir"

ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j"$(nproc)"
