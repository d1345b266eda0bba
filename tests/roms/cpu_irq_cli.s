; A pending IRQ is taken one instruction after CLI, not right after it.
; The H timer raises the line while I is set; then CLI, INX, INX run.
; Results: $7E:0000 byte X when the handler ran (1), $7E:0001 byte 1 once
; the handler ran. Verdict: PASS when X was 1 (check 1: other X; check 2:
; the handler never ran).

.include "common.inc"
QVL_HEADER "CPU IRQ CLI", QVL_REGION_USA

XSEEN = $0000
TAKEN = $0001

.segment "CODE"
Reset:
        QVL_INIT
        stz TAKEN
        lda #10
        sta HTIMEL
        stz HTIMEH
        lda #$10                ; H timer only; I is still set
        sta NMITIMEN
        ldx #2000               ; several lines: the line is surely raised
@delay: dex
        bne @delay
        ldx #$0000
        cli
        inx
        inx
        inx
        lda TAKEN
        bne @ran
        QVL_FAIL 2
@ran:   lda XSEEN
        cmp #1
        beq @pass
        QVL_FAIL 1
@pass:  QVL_PASS

IrqHandler:
        pha
        txa
        sta XSEEN
        lda #1
        sta TAKEN
        stz NMITIMEN            ; timers off
        lda TIMEUP
        pla
        rti

        QVL_VECTORS
