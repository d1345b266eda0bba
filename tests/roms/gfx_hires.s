; Mode 5 hires: BG1 (4 bpp) on the main and the sub screen, every map entry
; tile 2; tiles 2 and 3 make one 16-pixel-wide entry whose hires pixel h
; (0-15) has colour number 1 + h % 15 on every row.
; Colour n (BGR 5-5-5) = n * $0842.
; Verdict "PASS" once the scene is set up.

.include "common.inc"

QVL_HEADER "QUORVEL GFX HIRES", QVL_REGION_USA

.segment "RODATA"
; Tiles 2 and 3 (4 bpp, rows alike): colour numbers 1-8, then 9-15 and 1.
Tile2:
        .byte $AA, $66
        .byte $AA, $66
        .byte $AA, $66
        .byte $AA, $66
        .byte $AA, $66
        .byte $AA, $66
        .byte $AA, $66
        .byte $AA, $66
        .byte $1E, $01
        .byte $1E, $01
        .byte $1E, $01
        .byte $1E, $01
        .byte $1E, $01
        .byte $1E, $01
        .byte $1E, $01
        .byte $1E, $01
Tile3:
        .byte $AB, $66
        .byte $AB, $66
        .byte $AB, $66
        .byte $AB, $66
        .byte $AB, $66
        .byte $AB, $66
        .byte $AB, $66
        .byte $AB, $66
        .byte $1E, $FE
        .byte $1E, $FE
        .byte $1E, $FE
        .byte $1E, $FE
        .byte $1E, $FE
        .byte $1E, $FE
        .byte $1E, $FE
        .byte $1E, $FE
TilesEnd:

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        lda #$05
        sta BGMODE
        lda #$60
        sta BG1SC
        lda #$01
        sta BG12NBA             ; tiles at word $1000
        lda #$80
        sta VMAIN

        ldx #$1020              ; tile 2
        stx VMADDL
        ldx #$0000
:       lda Tile2,x
        sta VMDATAL
        lda Tile2+1,x
        sta VMDATAH
        inx
        inx
        cpx #(TilesEnd - Tile2)
        bne :-

        ldx #$6000
        stx VMADDL
        ldx #1024
:       lda #$02
        sta VMDATAL
        stz VMDATAH
        dex
        bne :-

        ; Colours 0-15: n * $0842.
        stz CGADD
        QVL_COLOUR_RAMP $0000, $0842, (16 * $0842)

        lda #$01
        sta TM
        sta TS
        lda #$0F
        sta INIDISP
        QVL_PASS

        QVL_VECTORS
