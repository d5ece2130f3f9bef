#!/usr/bin/env bash
# Builds quillsep, packs the sample functions of examples/functions into a
# library and splits that library again into build/sample-out.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh

generator=()
[ -f build/CMakeCache.txt ] || generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

build/bin/quillpack build/sample.qfl examples/functions
# A fresh target directory, so that no overwrite question is asked.
rm -rf build/sample-out
build/bin/quillsep build/sample.qfl build/sample-out '*' /d </dev/null

echo "sample.sh: the extracted functions are in build/sample-out"
