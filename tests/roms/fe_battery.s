; Battery RAM as the emulator programs' tests use it: the game shows at
; $7E:0000 the first 16 bytes of battery RAM as it found them, counts its
; frames at $7E:0010 (word), and saves as a game does: each press of Start
; on joypad 1 adds one to battery byte 0 and writes "SAVE" after it. Nothing
; else writes battery RAM.
;
; Results: $7E:0000 16 bytes found, $7E:0010 word frames since the start.
; Verdict: PASS at start (the results are the check).

.include "common.inc"

QVL_HEADER "QUORVEL FE BATTERY", QVL_REGION_USA, $01

FOUND  = $0000
FRAMES = $0010
START  = $0012                  ; Start as read the frame before

.segment "CODE"
Reset:
        QVL_INIT
        ldx #$0000
@copy:  lda f:$700000,x
        sta FOUND,x
        inx
        cpx #16
        bne @copy
        rep #$20
        .a16
        stz FRAMES
        sep #$20
        .a8
        stz START
        lda #$0F
        sta INIDISP
        lda #$81                ; NMI and the automatic joypad read
        sta NMITIMEN
        QVL_MARK_PASS

@loop:  wai
        rep #$20
        .a16
        inc FRAMES
        sep #$20
        .a8
        lda JOY1H
        and #$10                ; Start
        pha
        eor START
        and 1,s                 ; pressed since the frame before
        beq @kept
        lda f:$700000
        inc a
        sta f:$700000
        lda #'S'
        sta f:$700001
        lda #'A'
        sta f:$700002
        lda #'V'
        sta f:$700003
        lda #'E'
        sta f:$700004
@kept:  pla
        sta START
        bra @loop

NmiHandler:
        rti

        QVL_VECTORS
