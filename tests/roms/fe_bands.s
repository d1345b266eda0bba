; A still picture for the emulator programs' window tests: the backdrop
; colour changes every 32 lines through HDMA (white, blue, red, green and
; again), nothing else is drawn, and the picture never changes. Before it,
; 20 frames of 239 lines of white: a shorter frame after a taller one.
; Verdict "PASS" once HDMA runs with the screen on.

.include "common.inc"

QVL_HEADER "QUORVEL FE BANDS", QVL_REGION_USA

.segment "RODATA"
; Mode 3 to CGADD: entry 0, then the colour; seven blocks of 32 lines.
BandTable:
.repeat 7, k
  .if k .mod 4 = 0
        .byte 32, 0, 0, <$7FFF, >$7FFF
  .elseif k .mod 4 = 1
        .byte 32, 0, 0, <$7C00, >$7C00
  .elseif k .mod 4 = 2
        .byte 32, 0, 0, <$001F, >$001F
  .else
        .byte 32, 0, 0, <$03E0, >$03E0
  .endif
.endrepeat
        .byte 0

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        stz TM                  ; no layers: the backdrop alone
        lda #$04
        sta SETINI              ; 239 lines
        stz CGADD
        lda #$FF                ; white
        sta CGDATA
        lda #$7F
        sta CGDATA
        lda #$0F
        sta INIDISP
        ldy #20
@tall:  QVL_WAIT_VBLANK_START
        dey
        bne @tall
        stz SETINI              ; then 224 lines of bands
        QVL_HDMA0 $03, <CGADD, BandTable
        QVL_WAIT_VBLANK_START
        lda #$01
        sta HDMAEN
        lda #$0F
        sta INIDISP
        QVL_PASS

        QVL_VECTORS
