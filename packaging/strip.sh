#!/bin/sh
# The strip of the package build (scripts/package.sh sets CMAKE_STRIP to
# it): strips as Debian's own packages are stripped, which also leaves out
# the compiler's .comment section and any .note section.
exec strip --remove-section=.comment --remove-section=.note "$@"
