#!/bin/sh
# Guest instructions per frame of the software scalers on 32-bit PowerPC:
# quorvel-scalerbench, cross-built for PowerPC, scales its two bench pictures
# under qemu-user with our counting plugin (insncount.c); each scaler runs 2
# and 6 frames and the difference divided by 4 leaves out start-up.
#
#   tools/framebench/ppcscalers.sh [--build DIR] [NAME ...]
#
# NAME is a scaler as quorvel-scalerbench lists it (default: every one); DIR
# is the PowerPC build (default build-cross/ppc-release, as ppcbench.sh's).
# It needs the cross tools (tools/cross-check.sh ppc installs them), so it is
# not part of the test run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-cross/ppc-release
if [ "${1:-}" = --build ]; then
  [ $# -ge 2 ] || { echo "usage: ppcscalers.sh [--build DIR] [NAME ...]" >&2; exit 2; }
  build=$2
  shift 2
fi
for p in powerpc-linux-gnu-g++ qemu-ppc cc; do
  command -v $p >/dev/null ||
    { echo "ppcscalers: $p not found (tools/cross-check.sh ppc installs g++-powerpc-linux-gnu and qemu-user)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{
  [ -f "$build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-ppc.cmake" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j"$(nproc)" --target quorvel-scalerbench
} >"$tmp/build.log" 2>&1 || { echo "ppcscalers: the PowerPC build failed:" >&2; cat "$tmp/build.log" >&2; exit 1; }
tool=$build/bin/quorvel-scalerbench
plugin=$build/insncount.so
if [ ! -f "$plugin" ] || [ "$here/insncount.c" -nt "$plugin" ]; then
  cc -O2 -shared -fPIC -o "$plugin" "$here/insncount.c"
fi
# The scalers in the order of the bench's table (name:guarded), from its source.
names=$(sed -n 's/^ *{"\([^"]*\)", Qvl[A-Za-z0-9]*, \(true\|false\)},$/\1:\2/p' "$root/tools/scalerbench/main.cpp")

count() {
  rm -f "$tmp/count"
  qemu-ppc -plugin "$plugin,out=$tmp/count" "$tool" --child "$1" "$2" "$3" >/dev/null 2>"$tmp/log" && [ -s "$tmp/count" ] ||
    { echo "ppcscalers: the run of scaler $1 failed:" >&2; cat "$tmp/log" >&2; exit 1; }
  cat "$tmp/count"
}
per_frame() {
  a=$(count "$1" "$2" 2)
  b=$(count "$1" "$2" 6)
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%12.2f", (b - a) / 4 / 1e6 }'
}

printf '%-14s %12s %12s\n' scaler "256x224 (M)" "512x448 (M)"
index=0
echo "$names" | while IFS=: read -r name guarded; do
  want=1
  if [ $# -gt 0 ]; then
    want=0
    for n in "$@"; do [ "$n" = "$name" ] && want=1; done
  fi
  if [ $want -eq 1 ]; then
    printf '%-14s' "$name"
    per_frame $index 256
    if [ "$guarded" = true ]; then printf ' %12s' -; else per_frame $index 512; fi
    printf '\n'
  fi
  index=$((index + 1))
done
