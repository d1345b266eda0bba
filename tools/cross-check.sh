#!/bin/sh
# Byte-order and pointer-size check: builds the core, the tools and the tests
# for big-endian targets and runs them under qemu-user.
#   s390x   (big-endian, 64-bit): everything that needs no display;
#   powerpc (big-endian, 32-bit, the real target's processor): the core and
#           the step-test runners, which need no outside library.
# Usage: tools/cross-check.sh [s390x] [ppc]   (default: both)
# QVL_CROSS_DIR sets the build directory (default: build-cross). Warnings are
# not fatal here: the cross compilers raise false alarms of their own.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=${QVL_CROSS_DIR:-$ROOT/build-cross}
TARGETS=${*:-s390x ppc}
JOBS=$(nproc)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
mkdir -p "$OUT"

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Compilers and qemu for the build machine.
missing=""
for p in g++-s390x-linux-gnu g++-powerpc-linux-gnu qemu-user; do
  installed "$p" || missing="$missing $p"
done
updated=0
if ! dpkg --print-foreign-architectures | grep -qx s390x; then
  $SUDO dpkg --add-architecture s390x
  $SUDO apt-get update
  updated=1
fi
if [ -n "$missing" ]; then
  [ $updated -eq 1 ] || $SUDO apt-get update
  updated=1
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

# The s390x libraries are unpacked into a tree of their own rather than
# installed through multiarch: that needs no version match with the build
# machine's own copies (security updates reach the architectures apart).
SYSROOT="$OUT/sysroot-s390x"
S390X_DEBS="zlib1g zlib1g-dev liblzma5 liblzma-dev libminizip1 libminizip-dev libpng16-16 libpng-dev libgtest-dev libgmock-dev"
if [ ! -f "$SYSROOT/.complete" ]; then
  rm -rf "$SYSROOT" "$OUT/debs"
  mkdir -p "$SYSROOT" "$OUT/debs"
  pkgs=""
  for p in $S390X_DEBS; do pkgs="$pkgs $p:s390x"; done
  if ! (cd "$OUT/debs" && apt-get download $pkgs); then
    $SUDO apt-get update
    (cd "$OUT/debs" && apt-get download $pkgs)
  fi
  for deb in "$OUT"/debs/*.deb; do
    dpkg -x "$deb" "$SYSROOT"
  done
  # Programs are linked statically: keep only the archives.
  find "$SYSROOT" -name '*.so' -o -name '*.so.*' | xargs rm -f
  touch "$SYSROOT/.complete"
fi

status=0
for target in $TARGETS; do
  dir="$OUT/$target"
  echo "=== cross check: $target"
  case "$target" in
    s390x)
      extra="-DQVL_CROSS_SYSROOT=$SYSROOT"
      export PKG_CONFIG_LIBDIR="$SYSROOT/usr/lib/s390x-linux-gnu/pkgconfig"
      export PKG_CONFIG_SYSROOT_DIR="$SYSROOT"
      ;;
    ppc) extra="" ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$target.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo $extra
  cmake --build "$dir" -j"$JOBS"
  if ! ctest --test-dir "$dir" --output-on-failure -j"$JOBS" --timeout 600; then
    status=1
  fi
done
exit $status
