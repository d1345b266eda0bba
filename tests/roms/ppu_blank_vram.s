; Forced blank from power-on, with no INIDISP write at all: the screen stays
; blanked through the first V-blank, so VRAM written by a DMA in the active
; display of frame 2 lands.
; Results:
;   $00-$03  the beam before the DMA (QVL_LATCH_HV 0): V in the active display
;   $04-$07  the beam after it (QVL_LATCH_HV 1)
;   $10-$1F  VRAM words $1000-$1007 read back in the next V-blank
; FAIL codes: 1 the DMA did not run in frame 2's active display, 2 the words
; read back are not the ones sent.

.include "common.inc"

QVL_HEADER "PPU BLANK VRAM", QVL_REGION_USA

.segment "RODATA"
Data:   .byte $11, $22, $33, $44, $55, $66, $77, $88
        .byte $99, $AA, $BB, $CC, $DD, $EE, $F0, $0F

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta VMAIN
        QVL_WAIT_VBLANK_START   ; the first V-blank
:       lda HVBJOY              ; ... and its end: frame 2 begins
        bmi :-
        ldx #1000               ; some 30 lines into the picture
:       dex
        bne :-
        QVL_LATCH_HV 0
        ldx #$1000
        stx VMADDL
        QVL_DMA0 $01, <VMDATAL, Data, 16
        QVL_LATCH_HV 1
        lda f:QVL_RESULTS + 2   ; both beams on lines 1-224 (no ninth bit)
        beq Outside
        lda f:QVL_RESULTS + 3
        bne Outside
        lda f:QVL_RESULTS + 6
        cmp #225
        bcs Outside
        lda f:QVL_RESULTS + 7
        beq Inside
Outside:
        QVL_FAIL 1
Inside:
        QVL_WAIT_VBLANK_START
        ldx #$1000
        stx VMADDL
        lda $2139               ; the first word comes twice: the read
        lda $213A               ; buffer refills before the address steps
        ldx #0
:       lda $2139
        sta f:QVL_RESULTS + $10, x
        lda $213A
        sta f:QVL_RESULTS + $11, x
        inx
        inx
        cpx #16
        bne :-
        ldx #0
:       lda f:QVL_RESULTS + $10, x
        cmp Data, x
        bne Lost
        inx
        cpx #16
        bne :-
        QVL_PASS
Lost:
        QVL_FAIL 2

        QVL_VECTORS
