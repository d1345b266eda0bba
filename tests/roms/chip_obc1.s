; The OBC1 through the bus: one sprite entry and its high-part bits set
; through the register cells, read back directly and by DMA from the table,
; then the entry's third byte counted up every frame.
;
; Results at $7E:0000: +0 $7FF0 (entry 5, byte 0: $12), +1 $7FF4 (its
; high-part byte, $FB: bits 2-3 = 2 in a RAM of $FF), +2 $7FF6 (the cell
; keeps the byte written: $05), +$10..$13 the entry by DMA from $00:7814
; ($12 $34 $FF $FF), +$20 the frame counter (the entry's byte 2).
; "PASS" is written once the results stand; the counter runs on.

.include "common.inc"
.include "chips.inc"

CHIP_HEADER "CHIP OBC1", $30, $25

.segment "CODE"
Reset:
        QVL_INIT
        lda #$01                ; the table at $1800
        sta $7FF5
        lda #$05                ; entry 5, field at bits 2-3
        sta $7FF6
        lda #$12
        sta $7FF0
        lda #$34
        sta $7FF1
        lda #$02
        sta $7FF4
        lda $7FF0
        sta f:QVL_RESULTS
        lda $7FF4
        sta f:QVL_RESULTS+1
        lda $7FF6
        sta f:QVL_RESULTS+2

        lda #$10
        sta WMADDL
        stz WMADDM
        stz WMADDH
        QVL_DMA0 $00, <WMDATA, $007814, 4

        stz $7FF2
        QVL_MARK_PASS
Frame:
        QVL_WAIT_VBLANK_START
        lda $7FF2
        inc a
        sta $7FF2
        sta f:QVL_RESULTS+$20
        bra Frame

QVL_VECTORS
