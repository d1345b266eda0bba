#!/bin/sh
# Host instructions per emulated frame, counted by callgrind: each ROM runs
# for N and for 2N frames in quorvel-headless, and the difference of the two
# totals divided by N leaves out loading and start-up.
#
#   tools/framebench/framebench.sh [--build DIR] [--frames N] [ROM ...]
#
# Without ROMs it measures our bench ROMs: cpu_bench, dma_bench, gfx_busy and
# m7_bench from DIR/tests/roms. Prints one line per ROM:
#   NAME: I host instructions per frame (N frames)
set -eu
build=build
frames=60
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --help|-h) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --*) echo "framebench: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
case "$frames" in ''|*[!0-9]*|0) echo "framebench: --frames takes a positive whole number" >&2; exit 2 ;; esac
command -v valgrind >/dev/null || { echo "framebench: valgrind is not installed (Debian package valgrind)" >&2; exit 1; }
tool=$build/bin/quorvel-headless
[ -x "$tool" ] || { echo "framebench: $tool not found: build first" >&2; exit 1; }
if [ $# -eq 0 ]; then
  set -- "$build/tests/roms/cpu_bench.sfc" "$build/tests/roms/dma_bench.sfc" \
         "$build/tests/roms/gfx_busy.sfc" "$build/tests/roms/m7_bench.sfc"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Total instructions of one run of n frames.
count() {
  valgrind --tool=callgrind --callgrind-out-file="$tmp/out" "$tool" "$1" --frames "$2" >/dev/null 2>"$tmp/log" ||
    { echo "framebench: the run of $1 failed:" >&2; cat "$tmp/log" >&2; exit 1; }
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$tmp/log"
}

for rom in "$@"; do
  [ -f "$rom" ] || { echo "framebench: $rom not found" >&2; exit 1; }
  one=$(count "$rom" "$frames")
  two=$(count "$rom" $((frames * 2)))
  name=$(basename "$rom" .sfc)
  echo "$name: $(( (two - one) / frames )) host instructions per frame ($frames frames)"
done
