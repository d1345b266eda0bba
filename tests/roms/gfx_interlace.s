; Interlaced hires: mode 5 with $2133 bit 0, BG1 of 16-pixel-high tiles on
; the main and the sub screen. Every map entry is tile 2; tiles 2/3 (top) and
; 18/19 (bottom) colour tile row r with colour number 1 + r (capped at 15),
; colour n (BGR 5-5-5) = n * $0421. Output line k of the 448-line frame shows
; one source row per line, the two fields interleaved.
; Verdict "PASS" once the scene is set up.

.include "common.inc"

QVL_HEADER "QUORVEL GFX INTERLACE", QVL_REGION_USA

.segment "RODATA"
TopTile:
        .byte $FF, $00
        .byte $00, $FF
        .byte $FF, $FF
        .byte $00, $00
        .byte $FF, $00
        .byte $00, $FF
        .byte $FF, $FF
        .byte $00, $00
        .byte $00, $00
        .byte $00, $00
        .byte $00, $00
        .byte $FF, $00
        .byte $FF, $00
        .byte $FF, $00
        .byte $FF, $00
        .byte $00, $FF
BottomTile:
        .byte $FF, $00
        .byte $00, $FF
        .byte $FF, $FF
        .byte $00, $00
        .byte $FF, $00
        .byte $00, $FF
        .byte $FF, $FF
        .byte $FF, $FF
        .byte $00, $FF
        .byte $00, $FF
        .byte $00, $FF
        .byte $FF, $FF
        .byte $FF, $FF
        .byte $FF, $FF
        .byte $FF, $FF
        .byte $FF, $FF
TileEnd:

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        lda #$15
        sta BGMODE              ; mode 5, BG1 16 high
        lda #$60
        sta BG1SC
        lda #$01
        sta BG12NBA             ; tiles at word $1000
        lda #$80
        sta VMAIN

        ldx #$1020              ; tile 2
        jsr PutTop
        ldx #$1030              ; tile 3
        jsr PutTop
        ldx #$1120              ; tile 18
        jsr PutBottom
        ldx #$1130              ; tile 19
        jsr PutBottom

        ldx #$6000
        stx VMADDL
        ldx #1024
:       lda #$02
        sta VMDATAL
        stz VMDATAH
        dex
        bne :-

        stz CGADD
        QVL_COLOUR_RAMP $0000, $0421, (16 * $0421)

        lda #$01
        sta TM
        sta TS
        sta SETINI              ; interlace
        lda #$0F
        sta INIDISP
        QVL_PASS

PutTop:
        stx VMADDL
        ldx #$0000
:       lda TopTile,x
        sta VMDATAL
        lda TopTile+1,x
        sta VMDATAH
        inx
        inx
        cpx #(BottomTile - TopTile)
        bne :-
        rts

PutBottom:
        stx VMADDL
        ldx #$0000
:       lda BottomTile,x
        sta VMDATAL
        lda BottomTile+1,x
        sta VMDATAH
        inx
        inx
        cpx #(TileEnd - BottomTile)
        bne :-
        rts

        QVL_VECTORS
