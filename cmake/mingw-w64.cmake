# Cross-compiles quillsep for 64-bit Windows with Debian's mingw-w64
# (posix thread model) and runs the test programs under wine.
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=<this file> [-DQUILL_WINDOWS_DEPS=<prefix>]
#
# QUILL_WINDOWS_DEPS is the prefix (include/, lib/) into which
# scripts/windows-deps.sh installs PCRE2, SQLite and GoogleTest. It defaults to
# the environment variable of the same name, else to the prefix in the
# script's cache: $QUILL_WINDOWS_CACHE/prefix, where QUILL_WINDOWS_CACHE
# defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/quillsep-windows.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILL_MINGW_TRIPLET}-windres)

# Where the third-party libraries are. CMake reads this file again for every
# try_compile project; the list below hands the value on to those.
if(NOT QUILL_WINDOWS_DEPS)
  if(DEFINED ENV{QUILL_WINDOWS_DEPS})
    set(QUILL_WINDOWS_DEPS "$ENV{QUILL_WINDOWS_DEPS}")
  elseif(DEFINED ENV{QUILL_WINDOWS_CACHE})
    set(QUILL_WINDOWS_DEPS "$ENV{QUILL_WINDOWS_CACHE}/prefix")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(QUILL_WINDOWS_DEPS "$ENV{XDG_CACHE_HOME}/quillsep-windows/prefix")
  else()
    set(QUILL_WINDOWS_DEPS "$ENV{HOME}/.cache/quillsep-windows/prefix")
  endif()
endif()
set(QUILL_WINDOWS_DEPS "${QUILL_WINDOWS_DEPS}" CACHE PATH
    "Prefix holding the Windows builds of PCRE2, SQLite and GoogleTest")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILL_WINDOWS_DEPS)

# Headers, libraries and CMake packages come only from the mingw sysroot
# (the Windows API, zlib) and from the prefix; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILL_MINGW_TRIPLET} "${QUILL_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (used for SQLite and PCRE2) reads only the Windows .pc files,
# never the host's. Its results are absolute paths inside the roots above.
set(ENV{PKG_CONFIG_LIBDIR}
    "${QUILL_WINDOWS_DEPS}/lib/pkgconfig:/usr/${QUILL_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# zlib is linked statically: Debian's libz-mingw-w64-dev has both libz.a and
# the import library libz.dll.a, and FindZLIB would take the latter (and so
# zlib1.dll) unless told otherwise.
set(ZLIB_USE_STATIC_LIBS ON)

# ctest (and gtest_discover_tests) run the Windows programs through wine,
# by way of scripts/wine-start.sh, which starts a program again when wine
# never brought it to its start. Debian 12's wine64 package installs the
# loader as /usr/lib/wine/wine64 and nothing in PATH; a plain "wine" in
# PATH serves as well where there is one.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QUILL_WINE NAMES wine64 wine
               PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
  find_program(QUILL_BASH NAMES bash NO_CMAKE_FIND_ROOT_PATH)
  if(QUILL_WINE AND QUILL_BASH)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QUILL_BASH};${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-start.sh;${QUILL_WINE}")
  endif()
endif()
