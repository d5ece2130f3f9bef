#!/usr/bin/env bash
# Builds quillsep, packs the sample functions of examples/functions into a
# library and splits that library again into build/sample-out. Installs
# what it needs first (scripts/install-deps.sh says what that changes on
# the machine).
set -euo pipefail
prog=sample.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$quill_root"

bash scripts/install-deps.sh
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

build/bin/quillpack build/sample.qfl examples/functions
# A fresh target directory, so that no overwrite question is asked.
rm -rf build/sample-out
build/bin/quillsep build/sample.qfl build/sample-out '*' /d </dev/null

echo "sample.sh: the extracted functions are in build/sample-out"
