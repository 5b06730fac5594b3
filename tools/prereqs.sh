#!/bin/sh
# Checks what building (and, with --tests, testing) needs and installs what is
# missing with the system's package manager. Nothing is installed when all is
# present, and nothing is fetched from anywhere but the system's own packages.
#   tools/prereqs.sh [--tests] [--fuzz] [--dry-run]
# --fuzz adds clang 14 with its sanitizer and libFuzzer libraries (for CI's
# sanitizer build and fuzz targets). --dry-run prints the packages that
# would be installed and changes nothing.
set -u

tests=0
fuzz=0
dry=0
for arg in "$@"; do
  case "$arg" in
    --tests) tests=1 ;;
    --fuzz) fuzz=1 ;;
    --dry-run) dry=1 ;;
    *) echo "prereqs.sh: unknown argument '$arg'" >&2; exit 2 ;;
  esac
done

missing=""
why=""
need() { # package, what is missing
  missing="$missing $1"
  why="${why:+$why, }$2"
}

cxx=""
for c in "${CXX:-}" c++ g++ clang++; do
  if [ -n "$c" ] && command -v "$c" >/dev/null 2>&1; then cxx=$c; break; fi
done
[ -n "$cxx" ] || need g++ "a C++17 compiler"
command -v make >/dev/null 2>&1 || need make "make"

if command -v cmake >/dev/null 2>&1; then
  ver=$(cmake --version 2>/dev/null | sed -n '1s/[^0-9]*\([0-9][0-9]*\)\.\([0-9][0-9]*\).*/\1 \2/p')
  set -- $ver
  if [ $# -ne 2 ] || [ "$1" -lt 3 ] || { [ "$1" -eq 3 ] && [ "$2" -lt 16 ]; }; then
    need cmake "CMake 3.16 or later (found ${1:-?}.${2:-?})"
  fi
else
  need cmake "CMake 3.16 or later"
fi

# A header counts as present when the compiler finds it (jpeglib.h needs
# <cstdio> before it).
has_header() {
  [ -n "$cxx" ] && printf '#include <cstdio>\n#include <%s>\n' "$1" | "$cxx" -E -x c++ - >/dev/null 2>&1
}
if [ $tests -eq 1 ]; then
  has_header gtest/gtest.h || need libgtest-dev "GoogleTest"
  has_header zlib.h || need zlib1g-dev "zlib's development files"
  has_header jpeglib.h || need libjpeg-dev "libjpeg's development files"
  # The collection converter's test runs its jobs through GNU parallel
  # (moreutils has another program of that name).
  parallel --version 2>/dev/null | grep -q 'GNU parallel' || need parallel "GNU parallel"
fi

# libFuzzer's library is packaged apart from the compiler.
if [ $fuzz -eq 1 ]; then
  command -v clang++-14 >/dev/null 2>&1 || need clang-14 "clang 14"
  ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    need libclang-rt-14-dev "clang 14's libFuzzer"
fi

[ -n "$missing" ] || exit 0
missing=${missing# }

if [ $dry -eq 1 ]; then
  echo "would install: $missing ($why)"
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing: $why. Install these packages (Debian names: $missing) with your system's package manager, then run the command again." >&2
  exit 1
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing: $why. Install as root: apt-get install $missing" >&2
    exit 1
  fi
  sudo=sudo
fi
echo "Installing $missing with apt-get: needed for $why."
$sudo apt-get update -q >/dev/null || true
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing >/dev/null || {
  echo "Could not install $missing; install them by hand and run the command again." >&2
  exit 1
}
