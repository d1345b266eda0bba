; Windows and colour math through the registers: mode 1, BG1 of solid
; colour A = (20, 8, 4) on the main screen, BG2 of solid colour B = (8, 16, 12)
; on the sub screen, backdrop C = (2, 2, 2).
;   Window 1 = columns 64-191, enabled inside for BG1 on the main screen:
;   BG1 is hidden there and the backdrop shows.
;   The colour window is window 1 too; math is prevented outside it
;   (CGWSEL bits 5-4 = 1), the sub screen is the addend (CGWSEL bit 1),
;   and CGADSUB = $61 adds half on BG1 and the backdrop.
; So columns 0-63 and 192-255 show A unmixed, columns 64-191 (C + B) / 2.
; Verdict "PASS" once the scene is set up.

.include "common.inc"

QVL_HEADER "QUORVEL GFX WINDOW", QVL_REGION_USA

WH0     = $2126
WH1     = $2127
WOBJSEL = $2125
TMW     = $212E

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        lda #$01
        sta BGMODE
        lda #$60
        sta BG1SC               ; BG1 map at word $6000
        lda #$64
        sta BG2SC               ; BG2 map at word $6400
        lda #$11
        sta BG12NBA             ; both tile sets at word $1000
        lda #$80
        sta VMAIN

        ; Tile 1: colour 1 everywhere (4 bpp: plane 0 set).
        ldx #$1010
        stx VMADDL
        QVL_VRAM_TILE4_COLOUR1

        ; Maps: BG1 entries tile 1 palette 0, BG2 tile 1 palette 1.
        ldx #$6000
        stx VMADDL
        ldx #1024
:       lda #$01
        sta VMDATAL
        stz VMDATAH
        dex
        bne :-
        ldx #1024
:       lda #$01
        sta VMDATAL
        lda #$04
        sta VMDATAH
        dex
        bne :-

        ; Colours: 0 = C, 1 = A, 17 = B.
        stz CGADD
        lda #<(2 | 2 << 5 | 2 << 10)
        sta CGDATA
        lda #>(2 | 2 << 5 | 2 << 10)
        sta CGDATA
        lda #<(20 | 8 << 5 | 4 << 10)
        sta CGDATA
        lda #>(20 | 8 << 5 | 4 << 10)
        sta CGDATA
        lda #17
        sta CGADD
        lda #<(8 | 16 << 5 | 12 << 10)
        sta CGDATA
        lda #>(8 | 16 << 5 | 12 << 10)
        sta CGDATA

        ; Window 1 = 64-191: inside for BG1 (W12SEL bit 1) and for the colour
        ; window (WOBJSEL bit 5).
        lda #64
        sta WH0
        lda #191
        sta WH1
        lda #$02
        sta W12SEL
        lda #$20
        sta WOBJSEL
        lda #$01
        sta TMW
        lda #$01
        sta TM
        lda #$02
        sta TS
        lda #$12                ; math prevented outside, sub screen addend
        sta CGWSEL
        lda #$61
        sta CGADSUB
        lda #$0F
        sta INIDISP
        QVL_PASS

        QVL_VECTORS
