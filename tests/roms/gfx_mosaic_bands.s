; Mosaic blocks keep one grid for the whole frame, wherever the frame is cut
; into bands. BG1 (mode 1) shows a tile whose pixel row r has colour r + 1,
; so every screen row differs from its neighbours. A timer IRQ at line 100
; turns on a mosaic of size 4 for BG1; in odd frames a second IRQ at line
; 121 writes an unused CGRAM entry, which cuts the frame into one more band.
; Both kinds of frame must look the same. The NMI turns mosaic off again.
; Results: $7E:0000 = frames seen (NMIs).
; Verdict "PASS" once the scene is set up and the interrupts run.

.include "common.inc"

QVL_HEADER "QUORVEL MOSAIC BANDS", QVL_REGION_USA

FRAMES = $0000
STATE  = $0200          ; 0: next IRQ turns mosaic on; 1: next IRQ cuts a band

.segment "CODE"
Reset:
        QVL_INIT
        QVL_MODE1_BG1_AT_6000

        ; Tile 1: pixel row r has colour r + 1 (planes 0-3 of r + 1).
        ldx #$1010
        stx VMADDL
        ldy #$0000
@low:   tya
        inc a
        jsr Planes01
        iny
        cpy #8
        bne @low
        ldy #$0000
@high:  tya
        inc a
        lsr a
        lsr a
        jsr Planes01
        iny
        cpy #8
        bne @high
        ldx #$6000              ; map: tile 1 everywhere
        stx VMADDL
        ldx #1024
:       lda #$01
        sta VMDATAL
        stz VMDATAH
        dex
        bne :-
        lda #1
        sta CGADD
        QVL_COLOUR_RAMP $0C63, $0C63, (9 * $0C63)
        lda #$01
        sta TM

        rep #$20
        .a16
        stz FRAMES
        sep #$20
        .a8
        stz STATE
        ldx #100
        stx VTIMEL
        QVL_WAIT_VBLANK_START
        lda #$0F
        sta INIDISP
        lda #$A0                ; NMI and the V timer IRQ
        sta NMITIMEN
        cli
        QVL_PASS

; Writes bits 0 and 1 of A to the planes of one pixel row (all pixels).
Planes01:
        pha
        and #$01
        beq :+
        lda #$FF
:       sta VMDATAL
        pla
        and #$02
        beq :+
        lda #$FF
:       sta VMDATAH
        rts

NmiHandler:
        rep #$30
        .a16
        .i16
        pha
        phx
        sep #$20
        .a8
        lda RDNMI
        stz MOSAIC
        stz STATE
        ldx #100
        stx VTIMEL
        rep #$20
        .a16
        lda f:QVL_RESULTS + FRAMES
        inc a
        sta f:QVL_RESULTS + FRAMES
        plx
        pla
        rti

IrqHandler:
        rep #$30
        .a16
        .i16
        pha
        phx
        sep #$20
        .a8
        lda TIMEUP
        lda STATE
        bne @cut
        lda #$41                ; size 4, BG1
        sta MOSAIC
        ldx #121
        stx VTIMEL
        inc STATE
        bra @done
@cut:   lda f:QVL_RESULTS + FRAMES
        and #$01
        beq @done
        lda #$80
        sta CGADD
        lda f:QVL_RESULTS + FRAMES
        sta CGDATA
        stz CGDATA
@done:  rep #$20
        .a16
        plx
        pla
        rti

        QVL_VECTORS
