; HDMA channels writing in the same H-blank: channel 0 sets the backdrop
; colour (CGRAM entry 0), channel 1 the brightness (INIDISP), channel 2 the
; colour of BG1's tiles (CGRAM entry 1), one entry per line each; colours go
; through CGADD/CGDATA (mode 3). BG1 (mode 1) covers the left half of the
; screen with colour 1; the right half shows the backdrop. Everything
; changes every four lines: for even g rows 4g..4g+3 show green (backdrop)
; and blue (BG1) at brightness 8, for odd g red and white at brightness 15,
; so a row that mixes the two shows a write landing a line early or late.
; Verdict "PASS" once the scene is set up and HDMA runs.

.include "common.inc"

QVL_HEADER "QUORVEL HDMA BRIGHT", QVL_REGION_USA

; One table of 224 one-line entries of mode 3 for CGRAM entry n.
.macro COLOUR_TABLE n, even, odd
.repeat 224, k
  .if (k / 4) .mod 2
        .byte 1, n, n, <(odd), >(odd)
  .else
        .byte 1, n, n, <(even), >(even)
  .endif
.endrepeat
        .byte 0
.endmacro

.segment "RODATA"
BackdropTable:
        COLOUR_TABLE 0, $03E0, $001F
Colour1Table:
        COLOUR_TABLE 1, $7C00, $7FFF
BrightTable:
.repeat 224, k
  .if (k / 4) .mod 2
        .byte 1, $0F
  .else
        .byte 1, $08
  .endif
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
        lda #$01
        sta TM
        stz $2130               ; colour math everywhere, fixed colour
        lda #$21
        sta $2131               ; add to BG1 and the backdrop
        lda #$24
        sta $2132               ; fixed red 4

        QVL_HDMA0 $03, <CGADD, BackdropTable
        lda #$00                ; channel 1: direct, mode 0, to INIDISP
        sta $4310
        lda #<INIDISP
        sta $4311
        ldx #.loword(BrightTable)
        stx $4312
        lda #^BrightTable
        sta $4314
        lda #$03                ; channel 2: direct, mode 3, to CGADD
        sta $4320
        lda #<CGADD
        sta $4321
        ldx #.loword(Colour1Table)
        stx $4322
        lda #^Colour1Table
        sta $4324
        QVL_WAIT_VBLANK_START
        lda #$07
        sta HDMAEN
        lda #$0F
        sta INIDISP
        QVL_PASS

        QVL_VECTORS
