; The C4 through the bus: the chip's identification, a multiplication, the
; register cell that always reads 0, a block copy from the ROM read back by
; DMA, then a counter in the chip's RAM that goes up every frame.
;
; Results at $7E:0000: +0..2 identification ($36 $43 $05), +3..5 the product
; $000123 x $000456 ($C2 $ED $04), +6 $7F5E after a write (0), +$10..$17
; the 8 bytes copied from $01:8000 ("C4 BLOCK"), +$20 the frame counter.
; "PASS" is written once the results stand; the counter runs on.

.include "common.inc"
.include "chips.inc"

CHIP_HEADER "CHIP C4", $20, $F3

.segment "CODE"
Reset:
        QVL_INIT
        lda #$89
        sta $7F4F
        ldx #$0000
:       lda $7F80,x
        sta f:QVL_RESULTS,x
        inx
        cpx #$0003
        bne :-

        lda #$23
        sta $7F80
        lda #$01
        sta $7F81
        stz $7F82
        lda #$56
        sta $7F83
        lda #$04
        sta $7F84
        stz $7F85
        lda #$25
        sta $7F4F
        ldx #$0000
:       lda $7F80,x
        sta f:QVL_RESULTS+3,x
        inx
        cpx #$0003
        bne :-

        lda #$77
        sta $7F5E
        lda $7F5E
        sta f:QVL_RESULTS+6

        stz $7F40               ; source $01:8000
        lda #$80
        sta $7F41
        lda #$01
        sta $7F42
        lda #$08                ; 8 bytes
        sta $7F43
        stz $7F44
        stz $7F45               ; to RAM offset $0200
        lda #$02
        sta $7F46
        sta $7F47               ; starts the copy

        lda #$10                ; work RAM port at $7E:0010
        sta WMADDL
        stz WMADDM
        stz WMADDH
        QVL_DMA0 $00, <WMDATA, $006200, 8

        stz $6100
        QVL_MARK_PASS
Frame:
        QVL_WAIT_VBLANK_START
        lda $6100
        inc a
        sta $6100
        sta f:QVL_RESULTS+$20
        bra Frame

.segment "BANK1"
        .byte "C4 BLOCK"

QVL_VECTORS
