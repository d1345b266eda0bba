; Demo: sets up a Mode 1 screen (a diagonal band pattern of 16 colours on BG1)
; that scrolls every frame from the NMI handler, while the main loop keeps the
; processor busy running a sieve of Eratosthenes over 8192 numbers. Joypad 1
; moves the view: the directions shift the scroll by a pixel per frame. The
; sound CPU plays a short tune over and over (uploaded through its boot
; program once the NMI runs, so that the picture keeps its timing).
;
; Results:
;   $7E:0000 word  frames counted by the NMI handler
;   $7E:0002 word  completed sieve passes
;   $7E:0004 word  primes below 8192 found by the last pass (1028)
;   $7E:0006 word  the view's horizontal shift by joypad 1 (Right +1, Left -1 a frame)
;   $7E:0008 word  its vertical shift (Down +1, Up -1)
;   $7E:000A word  joypad 1 as the NMI last read it ($4218/$4219)
;   verdict "PASS" after the first pass found 1028, else "FAIL" (check 1)

.include "common.inc"
.include "spc_upload.inc"

QVL_HEADER "QUORVEL DEMO", QVL_REGION_USA

FRAMES  = $0000         ; in bank $7E
PASSES  = $0002
PRIMES  = $0004
OFFX    = $0006
OFFY    = $0008
PAD     = $000A
STEP    = $0100
SIEVE   = $2000         ; 8192 bytes in bank $7E
SIEVE_N = 8192

.segment "RODATA"
; 16 tiles, 4 bits per pixel: tile n has colour n on its left half and
; colour n+1 on its right half.
Tiles:
.repeat 16, n
  .repeat 8
    .byte ((n & 1) * $F0) | ((((n + 1) & 15) & 1) * $0F), (((n >> 1) & 1) * $F0) | (((((n + 1) & 15) >> 1) & 1) * $0F)
  .endrepeat
  .repeat 8
    .byte (((n >> 2) & 1) * $F0) | (((((n + 1) & 15) >> 2) & 1) * $0F), (((n >> 3) & 1) * $F0) | (((((n + 1) & 15) >> 3) & 1) * $0F)
  .endrepeat
.endrepeat
TilesEnd:

; Palette 0: a red/green/blue sweep (BGR 5-5-5).
Palette:
.repeat 16, i
  .word (i * 2) | ((31 - i * 2) << 5) | (((i * 5) & 31) << 10)
.endrepeat

; The sound program, loaded at SPC_LOAD (a page start, also the sample
; directory's page): a jump over the directory and the sample, then the
; player. Voice 0 plays a square wave under an envelope, one note of the
; melody every 150 ms (15 ticks of timer 0 at 10 ms), from the start again
; after the last.
SPC_LOAD = $0200
SPC_NOTE_TICKS = 15

; SPC700 code: MOV $F2,#reg; MOV $F3,#value (one DSP register).
.macro DSP_SET reg, value
        .byte $8F, reg, $F2, $8F, value, $F3
.endmacro
; The sound CPU's address of a label of the program.
.define SPC_ADDR(label) (label - SpcProgram + SPC_LOAD)

SpcProgram:
        .byte $2F, <(SpcCode - :+)                      ; BRA SpcCode
:
        .byte $00, $00
        .word SPC_ADDR(SpcSample), SPC_ADDR(SpcSample)  ; source 1: start, loop
SpcSample:                      ; one looping block: 8 high, 8 low samples
        .byte $B3, $77, $77, $77, $77, $99, $99, $99, $99
SpcCode:
        DSP_SET $6C, $20        ; FLG: out of reset, unmuted, echo writes off
        DSP_SET $0C, $60        ; main volume
        DSP_SET $1C, $60
        DSP_SET $2C, $00        ; no echo
        DSP_SET $3C, $00
        DSP_SET $4D, $00
        DSP_SET $2D, $00        ; no pitch modulation, no noise
        DSP_SET $3D, $00
        DSP_SET $5C, $00        ; nothing keyed off
        DSP_SET $5D, >SPC_LOAD  ; sample directory
        DSP_SET $00, $50        ; voice 0 volume
        DSP_SET $01, $50
        DSP_SET $04, $01        ; source 1
        DSP_SET $05, $FF        ; ADSR: fast attack, quick decay...
        DSP_SET $06, $B4        ; ...to 3/4, then a slow fade
        .byte $8F, 80, $FA      ; MOV $FA,#80: timer 0 every 10 ms
        .byte $8F, $01, $F1     ; MOV $F1,#$01: timer 0 on
SpcRestart:
        .byte $CD, $00          ; MOV X,#0
SpcNote:
        .byte $F5, <SPC_ADDR(SpcMelody), >SPC_ADDR(SpcMelody)   ; MOV A,!SpcMelody+X
        .byte $8F, $02, $F2     ; pitch, low byte
        .byte $C4, $F3
        .byte $3D               ; INC X
        .byte $F5, <SPC_ADDR(SpcMelody), >SPC_ADDR(SpcMelody)
        .byte $8F, $03, $F2     ; pitch, high byte
        .byte $C4, $F3
        .byte $3D
        DSP_SET $4C, $01        ; key on voice 0
        .byte $8D, SPC_NOTE_TICKS   ; MOV Y,#ticks
SpcWait:
        .byte $E4, $FD          ; MOV A,$FD: ticks since the last read
        .byte $F0, $FC          ; BEQ SpcWait
        .byte $FE, $FA          ; DBNZ Y,SpcWait
        .byte $C8, SpcMelodyEnd - SpcMelody   ; CMP X,#length
        .byte $D0, <(SpcNote - :+)            ; BNE SpcNote
:       .byte $2F, <(SpcRestart - :+)         ; BRA SpcRestart
:
; Pitches ($1000 = one sample per 32 kHz output sample; the wave is 16
; samples long): C4 E4 G4 C5, A4 F4 A4 C5, G4 B4 D5 B4, C5 G4 E4 G4.
SpcMelody:
        .word $0218, $02A3, $0323, $0430
        .word $0385, $02CB, $0385, $0430
        .word $0323, $03F4, $04B3, $03F4
        .word $0430, $0323, $02A3, $0323
SpcMelodyEnd:
SpcProgramEnd:

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP             ; forced blank while VRAM is filled

        ; Background: mode 1, BG1 map at word $0000 (32x32), tiles at word $1000.
        lda #$01
        sta BGMODE
        stz BG1SC
        lda #$01
        sta BG12NBA
        lda #$80
        sta VMAIN               ; step after the high byte

        ; Tiles.
        ldx #$1000
        stx VMADDL
        ldx #$0000
@tiles: lda Tiles,x
        sta VMDATAL
        lda Tiles+1,x
        sta VMDATAH
        inx
        inx
        cpx #(TilesEnd - Tiles)
        bne @tiles

        ; Map: entry (x, y) = tile (x + y) & 15, palette 0.
        ldx #$0000
        stx VMADDL
        ldy #$0000              ; y
@row:   ldx #$0000              ; x
@col:   txa                     ; (x + y) & 15 with the 8-bit accumulator
        sta STEP
        tya
        clc
        adc STEP
        and #$0F
        sta VMDATAL
        stz VMDATAH
        inx
        cpx #32
        bne @col
        iny
        cpy #32
        bne @row

        ; Palette.
        stz CGADD
        ldx #$0000
@pal:   lda Palette,x
        sta CGDATA
        inx
        cpx #32
        bne @pal

        lda #$01
        sta TM                  ; BG1 on the main screen
        lda #$0F
        sta INIDISP             ; screen on, full brightness

        ; Results start at zero; then NMI on.
        lda #$7E
        pha
        plb                     ; DB = $7E from here on
        rep #$20
        .a16
        stz FRAMES
        stz PASSES
        stz PRIMES
        stz OFFX
        stz OFFY
        stz PAD
        sep #$20
        .a8
        lda #$81                ; NMI and the automatic joypad read
        sta f:NMITIMEN
        cli

        ; The tune, with DB = $00 for the ports.
        phk
        plb
        SPC_UPLOAD SpcProgram, SpcProgramEnd - SpcProgram, SPC_LOAD
        lda #$7E
        pha
        plb

Main:
        ; Sieve: every entry 1, then clear the multiples of each prime.
        ldx #$0000
        lda #$01
@fill:  sta SIEVE,x
        inx
        cpx #SIEVE_N
        bne @fill
        stz SIEVE
        stz SIEVE+1
        ldx #$0002
@outer: lda SIEVE,x
        beq @next
        rep #$20
        .a16
        stx STEP
        txa
@mark:  clc
        adc STEP
        cmp #SIEVE_N
        bcs @marked
        tay
        sep #$20
        .a8
        lda #$00
        sta SIEVE,y
        rep #$20
        .a16
        tya
        bra @mark
@marked:
        sep #$20
        .a8
@next:  inx
        cpx #SIEVE_N
        bne @outer

        ; Count what is left.
        ldx #$0000
        ldy #$0000
@count: lda SIEVE,x
        beq :+
        iny
:       inx
        cpx #SIEVE_N
        bne @count
        sty PRIMES
        rep #$20
        .a16
        inc PASSES
        sep #$20
        .a8

        ; Verdict once, after the first pass.
        lda f:QVL_VERDICT
        cmp #'P'
        beq Main
        cmp #'F'
        beq Main
        cpy #1028
        bne @bad
        QVL_MARK_PASS
        jmp Main
@bad:   lda #$01
        sta f:QVL_FAILCODE
        lda #$00
        sta f:QVL_FAILCODE+1
        lda #'F'
        sta f:QVL_VERDICT
        lda #'A'
        sta f:QVL_VERDICT+1
        lda #'I'
        sta f:QVL_VERDICT+2
        lda #'L'
        sta f:QVL_VERDICT+3
        jmp Main

; Counts frames and scrolls BG1: one pixel right per frame, one down every
; second frame, shifted by what joypad 1 holds.
NmiHandler:
        rep #$30
        .a16
        .i16
        pha
        phx
        phb
        phk
        plb                     ; DB = $00 for the registers
        sep #$20
        .a8
        lda RDNMI               ; acknowledge
        rep #$20
        .a16
        lda JOY1L
        sta f:QVL_RESULTS+PAD
        bit #$0100              ; Right
        beq :+
        pha
        lda f:QVL_RESULTS+OFFX
        inc a
        sta f:QVL_RESULTS+OFFX
        pla
:       bit #$0200              ; Left
        beq :+
        pha
        lda f:QVL_RESULTS+OFFX
        dec a
        sta f:QVL_RESULTS+OFFX
        pla
:       bit #$0400              ; Down
        beq :+
        pha
        lda f:QVL_RESULTS+OFFY
        inc a
        sta f:QVL_RESULTS+OFFY
        pla
:       bit #$0800              ; Up
        beq :+
        lda f:QVL_RESULTS+OFFY
        dec a
        sta f:QVL_RESULTS+OFFY
:       lda f:QVL_RESULTS+FRAMES
        inc a
        sta f:QVL_RESULTS+FRAMES
        tax
        clc
        adc f:QVL_RESULTS+OFFX
        sep #$20
        .a8
        sta BG1HOFS
        xba
        sta BG1HOFS
        rep #$20
        .a16
        txa
        lsr a
        clc
        adc f:QVL_RESULTS+OFFY
        sep #$20
        .a8
        sta BG1VOFS
        xba
        sta BG1VOFS
        plb
        rep #$30
        .a16
        .i16
        plx
        pla
        rti

        QVL_VECTORS
