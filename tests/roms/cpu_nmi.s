; V-blank NMI once per frame, and WAI woken by it.
; Results: $7E:0000 word NMIs taken, $7E:0002 word WAI wake-ups in the main
; loop. Verdict: PASS as soon as the loop has woken once (check 1: a WAI
; returned without an NMI in between).

.include "common.inc"
QVL_HEADER "CPU NMI", QVL_REGION_USA

NMIS   = $0000
WAKES  = $0002
SEEN   = $0004

.segment "CODE"
Reset:
        QVL_INIT
        rep #$20
        .a16
        stz NMIS
        stz WAKES
        sep #$20
        .a8
        lda #$80
        sta NMITIMEN
@loop:  rep #$20
        .a16
        lda NMIS
        sta SEEN
        sep #$20
        .a8
        wai
        rep #$20
        .a16
        inc WAKES
        lda NMIS
        cmp SEEN
        bne @woke
        sep #$20
        .a8
        QVL_FAIL 1
@woke:  sep #$20
        .a8
        lda f:QVL_VERDICT
        cmp #'P'
        beq @loop
        QVL_MARK_PASS
        bra @loop

NmiHandler:
        QVL_NMI_COUNT_HANDLER NMIS

        QVL_VECTORS
