; The first INIDISP write ends the forced blank of power-on: $0F written on
; line 100 of frame 1 (before any V-blank) shows the backdrop from that line.
; Results: $00-$03 the beam just after the write (QVL_LATCH_HV 0).
; Verdict PASS once written; the picture of frame 1 is the check.

.include "common.inc"

QVL_HEADER "PPU BLANK FIRST", QVL_REGION_USA

.segment "CODE"
Reset:
        QVL_INIT
        stz CGADD               ; backdrop white
        lda #$FF
        sta CGDATA
        lda #$7F
        sta CGDATA
Line:   lda SLHV                ; wait for line 100 of this first frame
        lda OPVCT
        xba
        lda OPVCT
        lda STAT78              ; the counters' read order starts again
        xba
        cmp #100
        bcc Line
        lda #$0F
        sta INIDISP
        QVL_LATCH_HV 0
        QVL_PASS

        QVL_VECTORS
