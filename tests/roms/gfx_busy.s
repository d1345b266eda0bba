; Busy picture: mode 0 with all four backgrounds, 128 sprites of 16x16 on
; the lower part of the screen, and colour math adding the fixed colour to BG1.
;
; Backgrounds: every layer uses tile 1 (solid colour 1, 2 bpp) on the map
; cells where (column + row + layer) % 4 == 0 and the transparent tile 0
; elsewhere, so each 8x8 cell of the screen shows exactly one layer:
; BG n+1 where (column + row) % 4 == (4 - n) % 4.
; Colours (BGR 5-5-5): BG1 $0008, BG2 $0100, BG3 $2000, BG4 $0108, backdrop 0,
; sprites $7FFF. Fixed colour (4, 4, 4) is added to BG1 ($2131 = $01).
; Sprite i: x = (37 i) & 255, y = 120 + (23 i) % 96, priority 3, large.
;
; Verdict "PASS" once the scene is set up and the screen is on.
;
; A file that defines BUSY_MOSAIC (a $2106 value) and includes this one gets
; the same picture through the mosaic drawers.

.include "common.inc"

.ifdef BUSY_MOSAIC
QVL_HEADER "QUORVEL GFX MOSAIC", QVL_REGION_USA
.else
QVL_HEADER "QUORVEL GFX BUSY", QVL_REGION_USA
.endif

TMP     = $0010

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        stz BGMODE              ; mode 0, 8x8 tiles
        lda #$10
        sta BG1SC               ; maps at words $1000, $1400, $1800, $1C00
        lda #$14
        sta BG2SC
        lda #$18
        sta BG3SC
        lda #$1C
        sta BG4SC
        stz BG12NBA             ; tiles at word 0
        stz BG34NBA
        lda #$01
        sta OBSEL               ; sprites 8x8/16x16, tiles at word $2000
        lda #$80
        sta VMAIN

        ; BG tile 1 (words 8-15): plane 0 all set.
        ldx #$0008
        stx VMADDL
        ldx #$0008
@bgt:   lda #$FF
        sta VMDATAL
        stz VMDATAH
        dex
        bne @bgt

        ; Sprite tiles 0, 1, 16, 17 (4 bpp): plane 0 all set.
        ldy #$2000
        jsr SpriteTile
        ldy #$2010
        jsr SpriteTile
        ldy #$2100
        jsr SpriteTile
        ldy #$2110
        jsr SpriteTile

        ; Maps: layer n at word $1000 + $400 n.
        stz TMP+2               ; layer
@layer: lda TMP+2
        asl a
        asl a
        clc
        adc #$10
        stz VMADDL
        sta VMADDH
        ldy #$0000              ; row
@row:   ldx #$0000              ; column
@col:   stx TMP
        tya
        clc
        adc TMP
        adc TMP+2
        and #$03
        bne @empty
        lda #$01
        bra @put
@empty: lda #$00
@put:   sta VMDATAL
        stz VMDATAH
        inx
        cpx #32
        bne @col
        iny
        cpy #32
        bne @row
        inc TMP+2
        lda TMP+2
        cmp #4
        bne @layer

        ; Colours: BG n colour 1 at 32 n + 1, backdrop 0, sprite colour 129.
        stz CGADD
        stz CGDATA
        stz CGDATA
        lda #1
        jsr SetColourIndex
        lda #$08
        ldx #$00
        jsr PutColour
        lda #33
        jsr SetColourIndex
        lda #$00
        ldx #$01
        jsr PutColour
        lda #65
        jsr SetColourIndex
        lda #$00
        ldx #$20
        jsr PutColour
        lda #97
        jsr SetColourIndex
        lda #$08
        ldx #$01
        jsr PutColour
        lda #129
        jsr SetColourIndex
        lda #$FF
        ldx #$7F
        jsr PutColour

        ; OAM: 128 sprites, then the high table (all large, X bit 8 clear).
        stz OAMADDL
        stz OAMADDH
        ldx #$0000              ; i
@spr:   txa
        sta TMP                 ; i (low byte)
        ; x = 37 i & 255
        lda TMP
        sta WRMPYA
        lda #37
        sta WRMPYB
        nop
        nop
        nop
        nop
        lda RDMPYL
        sta OAMDATA
        ; y = 120 + (23 i) % 96
        lda TMP
        sta WRMPYA
        lda #23
        sta WRMPYB
        nop
        nop
        nop
        nop
        ldy RDMPYL
        sty WRDIVL
        lda #96
        sta WRDIVB
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        lda RDMPYL              ; remainder
        clc
        adc #120
        sta OAMDATA
        stz OAMDATA             ; tile 0
        lda #$30
        sta OAMDATA             ; priority 3, palette 0
        inx
        cpx #128
        bne @spr
        ldx #32
@high:  lda #$AA
        sta OAMDATA
        dex
        bne @high

        ; Screens and colour math.
        lda #$1F
        sta TM
        stz CGWSEL
        lda #$01
        sta CGADSUB
        lda #$E4
        sta COLDATA
.ifdef BUSY_MOSAIC
        lda #BUSY_MOSAIC
        sta MOSAIC
.endif
        lda #$0F
        sta INIDISP
        lda #$80
        sta NMITIMEN
        cli
        QVL_PASS

; Y = VRAM word address of a 4 bpp tile: plane 0 set, planes 1-3 clear.
SpriteTile:
        sty VMADDL
        QVL_VRAM_TILE4_COLOUR1
        rts

SetColourIndex:
        sta CGADD
        rts

; A = low byte, X (low) = high byte of a colour.
PutColour:
        sta CGDATA
        txa
        sta CGDATA
        rts

NmiHandler:
        rti

        QVL_VECTORS
