; Bench: the gfx_busy picture (four mode 0 layers, 128 sprites, colour math
; on BG1) with 2x2 mosaic on all four backgrounds.
BUSY_MOSAIC = $1F
.include "gfx_busy.s"
