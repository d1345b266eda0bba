; Master brightness in sixteen bands of 14 lines: band k (rows 14k..14k+13)
; is shown at brightness k, set by HDMA on INIDISP. The left half shows BG1
; in colour 1 (red 24, green 12, blue 3), the right half the backdrop (red
; 31, green 17, blue 9), so each band holds six component levels whose
; output the test compares with the hardware's c * (b + 1) / 16.
; Verdict "PASS" once the scene is set up and HDMA runs.

.include "common.inc"

QVL_HEADER "QUORVEL BRIGHTNESS", QVL_REGION_USA

BACKDROP = 31 | (17 << 5) | (9 << 10)
COLOUR1  = 24 | (12 << 5) | (3 << 10)

.segment "RODATA"
BrightTable:
.repeat 16, k
        .byte 14, k
.endrepeat
        .byte 0

.segment "CODE"
Reset:
        QVL_INIT
        QVL_MODE1_BG1_AT_6000
        ldx #$1010              ; tile 1: colour 1 everywhere
        stx VMADDL
        QVL_VRAM_TILE4_COLOUR1
        ldx #$6000              ; map: tile 1 in columns 0-15, tile 0 (clear) after
        stx VMADDL
        ldx #$0000
@map:   txa
        and #$10
        eor #$10
        beq :+
        lda #$01
:       sta VMDATAL
        stz VMDATAH
        inx
        cpx #1024
        bne @map
        stz CGADD
        lda #<BACKDROP
        sta CGDATA
        lda #>BACKDROP
        sta CGDATA
        lda #<COLOUR1
        sta CGDATA
        lda #>COLOUR1
        sta CGDATA
        lda #$01
        sta TM

        QVL_HDMA0 $00, <INIDISP, BrightTable
        QVL_WAIT_VBLANK_START
        lda #$01
        sta HDMAEN
        lda #$0F
        sta INIDISP
        QVL_PASS

        QVL_VECTORS
