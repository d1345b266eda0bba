; Bench: a COLDATA write on every line by HDMA over the busy picture of
; gfx_busy, whose colour math adds the fixed colour to BG1: channel 0 sets
; all three components to k mod 32 on line k.
; Verdict "PASS" once the scene is set up and HDMA runs.

.include "common.inc"

QVL_HEADER "QUORVEL COLDATA HDMA", QVL_REGION_USA

.segment "RODATA"
FixedTable:
.repeat 224, k
        .byte 1, $E0 | (k .mod 32)
.endrepeat
        .byte 0

.segment "CODE"
Reset:
        QVL_INIT
        jsr BusyScene
        QVL_HDMA0 $00, <COLDATA, FixedTable
        QVL_SCREEN_ON_WITH_HDMA $01
        QVL_PASS

NmiHandler:
        rti

.include "bench_scene.inc"

        QVL_VECTORS
