; Logs joypad 1 once per frame, so that recorded input shows in memory and
; on screen. The word read after each V-blank wake-up (the automatic read of
; the frame before) is summed and mixed, stored by frame number and used as
; the backdrop colour.
; Results: $7E:0000 word sum of the words read, $7E:0002 word rotating mix,
; $7E:0004 word frames logged, $7E:0100 256 words: the word of frame n at
; 2 * (n & $FF). Verdict: PASS at start (the log is the result).

.include "common.inc"
QVL_HEADER "JOYPAD LOG", QVL_REGION_USA

SUM   = $0000
MIX   = $0002
FRAME = $0004
LOG   = $0100

.segment "CODE"
Reset:
        QVL_INIT
        rep #$20
        .a16
        stz SUM
        stz MIX
        stz FRAME
        sep #$20
        .a8
        lda #$0F
        sta INIDISP
        lda #$81
        sta NMITIMEN
        QVL_MARK_PASS
@loop:  wai
        rep #$20
        .a16
        lda JOY1L
        pha
        clc
        adc SUM
        sta SUM
        lda MIX
        asl a
        adc 1,s
        eor #$5A5A
        sta MIX
        lda FRAME
        and #$00FF
        asl a
        tax
        pla
        sta LOG,x
        sep #$20
        .a8
        stz CGADD
        sta CGDATA
        xba
        and #$7F
        sta CGDATA
        rep #$20
        .a16
        inc FRAME
        sep #$20
        .a8
        bra @loop

NmiHandler:
        rti

        QVL_VECTORS
