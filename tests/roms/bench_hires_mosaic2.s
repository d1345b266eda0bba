; Bench: mode 5 with mosaic size 2 on BG1 and BG2.
HIRES_MOSAIC = $13
.define HIRES_TITLE "QUORVEL HIRES MOSAIC2"
.include "bench_hires.inc"
