#!/bin/sh
# Guest instructions per emulated frame on 32-bit PowerPC: quorvel-headless,
# cross-built for PowerPC, runs under qemu-user with a plugin of ours
# (insncount.c) that counts every guest instruction executed; each ROM runs
# N and 2N frames and the difference divided by N leaves out start-up.
#
#   tools/framebench/ppcbench.sh [--build DIR] [--frames N] [--superfx-speed P] [ROM ...]
#
# DIR is the PowerPC build (default build-cross/ppc-release: a Release build,
# configured and built as far as needed with cmake/toolchain-ppc.cmake;
# tools/cross-check.sh ppc installs the cross compiler and qemu-user). The set, the options, the
# per-ROM lines and the table are framebench.sh's, with "PowerPC" in place of
# "host". It needs the cross tools, so it is not part of the test run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-cross/ppc-release
frames=60
fxspeed=-
. "$here/benchset.sh"
bench_options ppcbench 2,13p "$0" "$@"
shift "$nopts"
for p in powerpc-linux-gnu-g++ qemu-ppc cc; do
  command -v $p >/dev/null ||
    { echo "ppcbench: $p not found (tools/cross-check.sh ppc installs g++-powerpc-linux-gnu and qemu-user)" >&2; exit 1; }
done
for rom in "$@"; do
  [ -f "$rom" ] || { echo "ppcbench: $rom not found" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The PowerPC headless runner and the test ROMs (assembled on this machine).
{
  [ -f "$build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-ppc.cmake" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j"$(nproc)" --target quorvel-headless test-roms
} >"$tmp/build.log" 2>&1 || { echo "ppcbench: the PowerPC build failed:" >&2; cat "$tmp/build.log" >&2; exit 1; }
tool=$build/bin/quorvel-headless
plugin=$build/insncount.so
if [ ! -f "$plugin" ] || [ "$here/insncount.c" -nt "$plugin" ]; then
  cc -O2 -shared -fPIC -o "$plugin" "$here/insncount.c"
fi

# Guest instructions of one run of n frames.
count() {
  set -- "$1" --frames "$2"
  [ -z "$speed" ] || set -- "$@" --superfx-speed "$speed"
  rm -f "$tmp/count"
  qemu-ppc -plugin "$plugin,out=$tmp/count" "$tool" "$@" >/dev/null 2>"$tmp/log" && [ -s "$tmp/count" ] ||
    { echo "ppcbench: the run of $1 failed:" >&2; cat "$tmp/log" >&2; exit 1; }
  cat "$tmp/count"
}

if [ $# -eq 0 ]; then
  bench_set "$build"
else
  named_set "$fxspeed" "$@"
fi | run_set ppcbench PowerPC
