; A DMA/HDMA load for timing runs: every frame the NMI handler moves 4 KB to
; VRAM, 512 bytes to colour memory and 544 bytes to object memory, and four
; HDMA channels write two scroll registers each on every visible line
; (mode 3, 4 bytes a line, 224 lines). The main loop waits for interrupts.
; Per frame: 5152 bytes of general DMA and 3584 of HDMA.
; $7E:0000 word: frames counted by the NMI handler. Verdict "PASS" once set up.

.include "common.inc"

QVL_HEADER "DMA BENCH", QVL_REGION_USA

.segment "BANK1"
Source:
.repeat 4096, i
        .byte (i * 13 + 7) & $FF
.endrepeat

; 127 + 97 lines, every line, 4 bytes each.
ScrollTable:
        .byte $80 | 127
.repeat 127 * 4, i
        .byte i & $FF
.endrepeat
        .byte $80 | 97
.repeat 97 * 4, i
        .byte (i * 3) & $FF
.endrepeat
        .byte $00

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        rep #$20
        .a16
        lda #$0000
        sta f:QVL_RESULTS
        sep #$20
        .a8
        ; HDMA channels 4-7: BG1/BG2 and BG3/BG4 scroll pairs, twice.
        .repeat 4, n
        lda #$03
        sta DMAP0 + (4 + n) * 16
        lda #$0D + (n & 1) * 4
        sta BBAD0 + (4 + n) * 16
        ldx #.loword(ScrollTable)
        stx A1T0L + (4 + n) * 16
        lda #^(ScrollTable)
        sta A1B0 + (4 + n) * 16
        .endrepeat
        lda #$F0
        sta HDMAEN
        lda #$80
        sta NMITIMEN
        lda #'P'                ; the verdict, then idle
        sta f:QVL_VERDICT
        lda #'A'
        sta f:QVL_VERDICT + 1
        lda #'S'
        sta f:QVL_VERDICT + 2
        sta f:QVL_VERDICT + 3
:       wai
        bra :-

NmiHandler:
        rep #$30
        .a16
        .i16
        pha
        phx
        sep #$20
        .a8
        lda RDNMI
        lda #$80
        sta VMAIN
        ldx #$0000
        stx VMADDL
        QVL_DMA0 $01, $18, Source, 4096
        stz CGADD
        QVL_DMA0 $00, $22, Source, 512
        stz OAMADDL
        stz OAMADDH
        QVL_DMA0 $00, $04, Source, 544
        rep #$20
        .a16
        lda f:QVL_RESULTS
        inc a
        sta f:QVL_RESULTS
        rep #$30
        plx
        pla
        rti

        QVL_VECTORS
