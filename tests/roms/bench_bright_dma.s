; Bench: master brightness streamed by DMA over the busy picture of
; gfx_busy. Every frame a general DMA writes 1,024 brightness values to
; INIDISP at the start of V-blank and 256 more on line 100 of the picture
; (1,280 writes, each value differing from the one before, all ending at 15).
; Verdict "PASS" once the scene is set up; the streams go on every frame.

.include "common.inc"

QVL_HEADER "QUORVEL BRIGHT DMA", QVL_REGION_USA

STREAM = 1024

.segment "RODATA"
; 15 - ((STREAM - 1 - k) mod 15): steps of one down, the last value 15.
StreamTable:
.repeat STREAM, k
        .byte 15 - ((STREAM - 1 - k) .mod 15)
.endrepeat

.segment "CODE"
Reset:
        QVL_INIT
        jsr BusyScene
        lda #$0F
        sta INIDISP
        lda #100                ; V timer at line 100: flagged in TIMEUP only
        sta VTIMEL
        stz VTIMEH
        lda #$A0
        sta NMITIMEN
        QVL_MARK_PASS
@frame: QVL_WAIT_VBLANK_START
        QVL_DMA0 $00, <INIDISP, StreamTable, STREAM
        lda TIMEUP              ; a flag left from this frame's line 100
:       lda TIMEUP
        bpl :-
        QVL_DMA0 $00, <INIDISP, StreamTable + STREAM - 256, 256
        bra @frame

NmiHandler:
        rti

.include "bench_scene.inc"

        QVL_VECTORS
