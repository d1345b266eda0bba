; Bench workload: a plain test screen, white text on a blue backdrop (mode 0,
; BG1 only), after which the main processor idles in a branch to itself with
; only the NMI counting frames. The sound unit is never started (it waits in
; its start-up ROM) and its DSP is silent, so nearly all of a frame is idle.
; Results: $7E:0000 word = frames shown.
; Verdict "PASS" once the screen is on (written at once, the ROM goes on).

.include "common.inc"

QVL_HEADER "QUORVEL TEXT IDLE", QVL_REGION_USA

FRAMES = $0000

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        stz BGMODE              ; mode 0, 8x8 tiles
        lda #$04
        sta BG1SC               ; map at word $0400
        stz BG12NBA             ; tiles at word 0
        lda #$80
        sta VMAIN               ; step after the high byte

        ; Glyphs: 2 bpp, plane 0 from the font, plane 1 clear.
        ldx #$0000
        stx VMADDL
@font:  lda Font,x
        sta VMDATAL
        stz VMDATAH
        inx
        cpx #FontEnd - Font
        bne @font

        ; Map: tile numbers, palette 0, no flips.
        ldx #$0400
        stx VMADDL
        ldx #$0000
@map:   lda Screen,x
        sta VMDATAL
        stz VMDATAH
        inx
        cpx #ScreenEnd - Screen
        bne @map

        ; Backdrop blue, text white.
        stz CGADD
        stz CGDATA
        lda #$50
        sta CGDATA
        lda #$FF
        sta CGDATA
        lda #$7F
        sta CGDATA

        lda #$01
        sta TM                  ; BG1
        rep #$20
        .a16
        stz FRAMES
        sep #$20
        .a8
        QVL_WAIT_VBLANK_START
        lda #$0F
        sta INIDISP
        lda #$80
        sta NMITIMEN
        QVL_MARK_PASS
        cli
@idle:  bra @idle

NmiHandler:
        QVL_NMI_COUNT_HANDLER FRAMES

        QVL_VECTORS

; The glyphs, in the order of Font: tile 0 is blank.
.define GLYPHS " IDLETXSCRN"

.segment "RODATA"
; 8 x 8 glyphs, one byte a row (bit 7 leftmost), drawn in colour 1.
Font:
        .byte $00, $00, $00, $00, $00, $00, $00, $00 ; space
        .byte $7E, $18, $18, $18, $18, $18, $7E, $00 ; I
        .byte $7C, $66, $66, $66, $66, $66, $7C, $00 ; D
        .byte $60, $60, $60, $60, $60, $60, $7E, $00 ; L
        .byte $7E, $60, $60, $7C, $60, $60, $7E, $00 ; E
        .byte $7E, $18, $18, $18, $18, $18, $18, $00 ; T
        .byte $66, $66, $3C, $18, $3C, $66, $66, $00 ; X
        .byte $3C, $66, $60, $3C, $06, $66, $3C, $00 ; S
        .byte $3C, $66, $60, $60, $60, $66, $3C, $00 ; C
        .byte $7C, $66, $66, $7C, $6C, $66, $66, $00 ; R
        .byte $66, $76, $7E, $7E, $6E, $66, $66, $00 ; N
FontEnd:
; The 32 x 32 map's tile numbers: the line of text on every other row
; (characters map to their glyphs from here on, so this comes last).
.repeat .strlen(GLYPHS), i
        .charmap .strat(GLYPHS, i), i
.endrepeat
Screen:
.repeat 16
        .byte "        IDLE TEXT SCREEN        "
        .byte "                                "
.endrepeat
ScreenEnd:
