; Per-line horizontal scroll by HDMA: BG1 (mode 1) of solid 8x8 tiles whose
; colour number is 1 + column % 8, scrolled on console line k by 3 k & 255
; through channel 0 (mode 2: two writes to BG1HOFS, one line per entry).
; Colours: number c (1-8) is BGR 5-5-5 c * $0C63.
; Verdict "PASS" once the scene is set up and HDMA runs.

.include "common.inc"

QVL_HEADER "QUORVEL GFX HDMA", QVL_REGION_USA

.segment "RODATA"
ScrollTable:
.repeat 224, k
        .byte 1, <(k * 3), 0
.endrepeat
        .byte 0

.segment "CODE"
Reset:
        QVL_INIT
        QVL_MODE1_BG1_AT_6000

        ; Tiles 1-8: 4 bpp, colour number n in every pixel.
        ldx #$1010
        stx VMADDL
        ldy #$0001              ; tile number = colour
@tile:  tya
        ldx #$0008
@lo:    jsr PlanePair           ; planes 0 and 1
        dex
        bne @lo
        tya
        lsr a
        lsr a
        ldx #$0008
@hi:    jsr PlanePair           ; planes 2 and 3
        dex
        bne @hi
        iny
        cpy #9
        bne @tile

        ; Map: entry (col, row) = tile 1 + col % 8.
        ldx #$6000
        stx VMADDL
        ldx #$0000
@map:   txa
        and #$07
        inc a
        sta VMDATAL
        stz VMDATAH
        inx
        cpx #1024
        bne @map

        ; Colours 1-8: c * $0C63.
        lda #1
        sta CGADD
        QVL_COLOUR_RAMP $0C63, $0C63, (9 * $0C63)

        ; HDMA channel 0: direct, mode 2, to BG1HOFS.
        QVL_HDMA0 $02, <BG1HOFS, ScrollTable

        lda #$01
        sta TM
        jsr WaitVblankStart
        lda #$01
        sta HDMAEN
        lda #$0F
        sta INIDISP
        QVL_PASS

; Writes the plane bytes of bits 0 and 1 of A (all pixels) to VRAM.
PlanePair:
        pha
        and #$01
        beq :+
        lda #$FF
:       sta VMDATAL
        pla
        pha
        and #$02
        beq :+
        lda #$FF
:       sta VMDATAH
        pla
        rts

WaitVblankStart:
        QVL_WAIT_VBLANK_START
        rts

        QVL_VECTORS
