; Bench: mode 5 with mosaic size 1 on BG1 and BG2.
HIRES_MOSAIC = $03
.define HIRES_TITLE "QUORVEL HIRES MOSAIC1"
.include "bench_hires.inc"
