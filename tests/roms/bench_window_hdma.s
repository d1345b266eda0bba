; Bench: a window moved on every line by HDMA over the busy picture of
; gfx_busy (four mode 0 layers, 128 sprites), the fixed colour (12, 12, 12).
;   Channel 0 writes window 1's edges (WH0/WH1) on every line: a circle of
;   radius 96 about (128, 112); the lines outside it get an empty window
;   (left 255, right 0). Line k spans 128 - h .. 127 + h, h = isqrt(96^2 -
;   (k - 112)^2).
;   Window 1 hides BG2 inside it on the main screen and is the colour window.
;   Channel 1 writes CGWSEL/CGADSUB every 8 lines: even groups of 8 lines
;   allow colour math only inside the window and add the fixed colour to BG1
;   and the backdrop, odd groups allow it only outside and subtract it.
; Verdict "PASS" once the scene is set up and HDMA runs.

.include "common.inc"

QVL_HEADER "QUORVEL WINDOW HDMA", QVL_REGION_USA

WH0     = $2126
WOBJSEL = $2125
TMW     = $212E
DMAP1   = $4310
BBAD1   = $4311
A1T1L   = $4312
A1B1    = $4314

RADIUS  = 96
CENTREX = 128
CENTREY = 112

.segment "RODATA"
WindowTable:
.repeat 224, k
        R2 .set RADIUS * RADIUS - (k - CENTREY) * (k - CENTREY)
        H .set 0
        .repeat 7, b
                T .set H | (1 << (6 - b))
                .if T * T <= R2
                        H .set T
                .endif
        .endrepeat
        .if R2 < 0
        .byte 1, 255, 0
        .else
        .byte 1, CENTREX - H, CENTREX + H - 1
        .endif
.endrepeat
        .byte 0

MathTable:
.repeat 14
        .byte 8, $10, $21
        .byte 8, $20, $A1
.endrepeat
        .byte 0

.segment "CODE"
Reset:
        QVL_INIT
        jsr BusyScene
        lda #$EC
        sta COLDATA             ; fixed colour (12, 12, 12)
        lda #$20
        sta W12SEL              ; BG2: window 1 inside
        lda #$20
        sta WOBJSEL             ; colour window: window 1 inside
        lda #$02
        sta TMW                 ; BG2 masked on the main screen
        QVL_HDMA0 $01, <WH0, WindowTable
        lda #$01
        sta DMAP1
        lda #<CGWSEL
        sta BBAD1
        ldx #.loword(MathTable)
        stx A1T1L
        lda #^MathTable
        sta A1B1
        QVL_SCREEN_ON_WITH_HDMA $03
        QVL_PASS

NmiHandler:
        rti

.include "bench_scene.inc"

        QVL_VECTORS
