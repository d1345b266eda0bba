#!/bin/sh
# Host instructions per emulated frame, counted by callgrind: each ROM runs
# for N and for 2N frames in quorvel-headless, and the difference of the two
# totals divided by N leaves out loading and start-up.
#
#   tools/framebench/framebench.sh [--build DIR] [--frames N] [--superfx-speed P] [ROM ...]
#
# Without ROMs it measures our bench ROMs from DIR/tests/roms (those not built
# yet are skipped with a note): cpu_bench, dma_bench, gfx_busy, m7_bench,
# sa1_bench, superfx_draw at 10.7 and at 21 MHz, bench_bright_dma,
# bench_bright_hdma, bench_coldata_hdma, bench_cgram_hdma, bench_window_hdma,
# bench_hires_mosaic1, bench_hires_mosaic2, bench_hires_colormath,
# bench_gfx_mosaic2, bench_text_idle.
# --superfx-speed runs the named ROMs at that Super FX speed (percent, as
# quorvel-headless takes it). Prints one line per ROM:
#   NAME: I host instructions per frame (N frames)
# then a table of the ROMs against their targets.
set -eu
here=$(dirname "$0")
build=build
frames=60
fxspeed=-
. "$here/benchset.sh"
bench_options framebench 2,16p "$0" "$@"
shift "$nopts"
command -v valgrind >/dev/null || { echo "framebench: valgrind is not installed (Debian package valgrind)" >&2; exit 1; }
tool=$build/bin/quorvel-headless
[ -x "$tool" ] || { echo "framebench: $tool not found: build first" >&2; exit 1; }
for rom in "$@"; do
  [ -f "$rom" ] || { echo "framebench: $rom not found" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Total instructions of one run of n frames.
count() {
  set -- "$1" --frames "$2"
  [ -z "$speed" ] || set -- "$@" --superfx-speed "$speed"
  valgrind --tool=callgrind --callgrind-out-file="$tmp/out" "$tool" "$@" >/dev/null 2>"$tmp/log" ||
    { echo "framebench: the run of $1 failed:" >&2; cat "$tmp/log" >&2; exit 1; }
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$tmp/log"
}

if [ $# -eq 0 ]; then
  bench_set "$build"
else
  named_set "$fxspeed" "$@"
fi | run_set framebench host
