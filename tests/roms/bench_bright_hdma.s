; Bench: a per-line brightness fade by HDMA over the busy picture of
; gfx_busy: channel 0 writes INIDISP on every line, 15, 14, ... 1, 15, ...,
; so no two neighbouring lines share a brightness.
; Verdict "PASS" once the scene is set up and HDMA runs.

.include "common.inc"

QVL_HEADER "QUORVEL BRIGHT HDMA", QVL_REGION_USA

.segment "RODATA"
BrightTable:
.repeat 224, k
        .byte 1, 15 - (k .mod 15)
.endrepeat
        .byte 0

.segment "CODE"
Reset:
        QVL_INIT
        jsr BusyScene
        QVL_HDMA0 $00, <INIDISP, BrightTable
        QVL_SCREEN_ON_WITH_HDMA $01
        QVL_PASS

NmiHandler:
        rti

.include "bench_scene.inc"

        QVL_VECTORS
