; Bench: pseudo-hires (mode 1, $2133 bit 3) with colour math and a colour per
; tile row. BG1 (4 bpp, noisy tiles, all four flips) on the main screen adds
; the sub screen, BG2 (4 bpp, the same tiles scrolled) on the sub screen;
; HDMA writes a new fixed colour every 8 lines. Window 1 (columns 64-127)
; keeps colour math out, window 2 (columns 160-223) hides BG2 on the sub
; screen, so that span adds the plain fixed colour.
; Verdict "PASS" once the screen is on.

.include "common.inc"

QVL_HEADER "QUORVEL HIRES COLMATH", QVL_REGION_USA

W34SEL  = $2124
WOBJSEL = $2125
WH0     = $2126
WH1     = $2127
WH2     = $2128
WH3     = $2129
TMW     = $212E
TSW     = $212F

TMP     = $0010

.segment "RODATA"
; A fixed colour per tile row (two writes of COLDATA a row: red and green,
; then blue), from the row number.
FixedTable:
.repeat 28, k
        .byte 8, $60 | ((k * 3) .mod 32), $80 | ((k * 7 + 3) .mod 32)
.endrepeat
        .byte 0

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        lda #$01
        sta BGMODE              ; mode 1, 8-pixel tiles
        lda #$60
        sta BG1SC               ; BG1 map at word $6000
        lda #$64
        sta BG2SC               ; BG2 map at word $6400
        lda #$11
        sta BG12NBA             ; BG1 and BG2 tiles at word $1000
        lda #$80
        sta VMAIN

        ; Tiles: words $1000-$2FFF from a 16-bit mixing sequence.
        ldx #$1000
        stx VMADDL
        rep #$20
        .a16
        lda #$1234
        ldx #$2000
@tiles: sta TMP
        asl a
        asl a
        adc TMP                 ; A * 5
        adc #$3619
        eor #$00A5
        sta VMDATAL
        dex
        bne @tiles

        ; Maps: entry i = tile i & 255, flips from bits 8-9 of i, palette
        ; from bits 5-7 of i (a palette per tile row).
        ldx #$6000
        stx VMADDL
        ldx #$0000
@map:   txa
        and #$0300
        asl a
        asl a
        asl a
        asl a
        asl a
        asl a
        sta TMP
        txa
        and #$00E0
        asl a
        asl a
        asl a
        asl a
        asl a
        ora TMP
        sta TMP
        txa
        and #$00FF
        ora TMP
        sta VMDATAL
        inx
        cpx #$0800              ; both maps
        bne @map
        sep #$20
        .a8

        ; Colours 0-255.
        stz CGADD
        QVL_COLOUR_RAMP $0000, $0083, (256 * $0083)

        lda #$03
        sta BG1HOFS
        stz BG1HOFS
        lda #$05
        sta BG2VOFS
        stz BG2VOFS

        ; Windows: 1 over columns 64-127, 2 over 160-223.
        lda #64
        sta WH0
        lda #127
        sta WH1
        lda #160
        sta WH2
        lda #223
        sta WH3
        lda #$80
        sta W12SEL              ; BG2: window 2 inside
        lda #$20
        sta WOBJSEL             ; colour window: window 1 inside
        stz TMW
        lda #$02
        sta TSW                 ; BG2 clipped on the sub screen
        lda #$01
        sta TM
        lda #$02
        sta TS
        lda #$22
        sta CGWSEL              ; no math inside the colour window; sub screen addend
        lda #$21
        sta CGADSUB             ; add to BG1 and the backdrop
        lda #$08
        sta SETINI              ; pseudo-hires

        QVL_HDMA0 $02, <COLDATA, FixedTable
        QVL_SCREEN_ON_WITH_HDMA $01
        QVL_PASS

NmiHandler:
        rti

        QVL_VECTORS
