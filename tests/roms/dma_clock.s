; General DMA runs on a clock of 8 master clocks that runs from reset: after
; the $420B write the CPU runs one more cycle (the next opcode's fetch), then
; halts; the DMA waits for its clock's next edge (2-8 clocks), takes 8 for
; itself, 8 for the channel and 8 per byte; then the CPU waits until a whole
; number of its next cycle (here LDA's code byte, 8 clocks) has passed since
; the halt (2-8 clocks, never 0). For one byte that is 32 or 40 clocks, by
; the phase of the DMA clock at the halt.
;
; Each of 24 runs starts at a point of its own (every other line, after a
; wait loop of its own length, past the refresh and before dot 256) and
; latches the H counter through $2137 before the $420B write and right
; after the transfer.
;
; Results ($7E:0000 ..):
;   $00 + k   k = 0-23: dots between the two latches: 50 or 52
;   $20 byte  runs that gave 50
;   $21 byte  runs that gave 52
; Between the latches: the $2137 read's own cycle (6), LDA $213F and
; LDA $213C (30 each), STA h1 (32), LDA # (16), STA $420B up to its write
; (24), the write (6), the fetch of LDA $2137 (8), the transfer with its
; waits (32 or 40), LDA $2137's address bytes (16): 200 or 208 clocks. (A
; fixed cost would give one figure in every run.)
;
; HDMA halts the CPU the same way. Channel 1 sends one byte a line (no table
; load): 8 for HDMA itself, 8 for the byte, 8 for the channel, with the two
; waits 32 or 40 clocks. Each of 24 runs wakes from a WAI at dot 100 of a
; line of its own (every fourth), runs 0-3 NOPs (14 clocks each: every
; phase of the DMA clock) and latches the H counter before and after 17
; NOPs that span the line's HDMA at dot 276.
;   $40 + k   k = 0-23: dots between the latches: 98 or 100
;   $60 byte  runs that gave 98
;   $61 byte  runs that gave 100
; Verdict "PASS" when every run of both parts gives one of its two figures
; and both occur.

.include "common.inc"

QVL_HEADER "DMA CLOCK", QVL_REGION_USA

SHORT = 50
LONG  = 52
HSHORT = 98
HLONG  = 100
HDMA_NOPS = 17

.segment "RODATA"
HdmaTable:
        .repeat 2
        .byte $F0               ; 112 lines, a byte each
        .repeat 112, k
        .byte $E0 | (k & $1F)
        .endrepeat
        .endrepeat
        .byte 0

.segment "BSS"
line:   .res 1
h1:     .res 1

.segment "CODE"
Reset:
        QVL_INIT
        stz DMAP0
        lda #<WMDATA
        sta BBAD0
        ldx #$8000
        stx A1T0L
        stz A1B0
        stz WMADDL
        stz WMADDM
        lda #$01
        sta WMADDH

        ldx #$0000
@run:   txa
        asl a
        adc #30
        jsr WaitLine
        ldy #8                  ; past the refresh
:       dey
        bpl :-
        txa
        and #$03
        tay                     ; a wait of its own: Y + 1 turns of 36 clocks
:       dey
        bpl :-
        ldy #1
        sty DAS0L
        lda #$01
        lda SLHV                ; latch 1
        lda STAT78
        lda OPHCT
        sta h1
        lda #$01
        sta MDMAEN
        lda SLHV                ; latch 2
        lda STAT78
        lda OPHCT
        sec
        sbc h1
        sta f:QVL_RESULTS, x
        lda OPHCT
        inx
        cpx #24
        bne @run

        ; HDMA: channel 1 writes COLDATA on every line (one byte, no table
        ; load); the same latches around the line's HDMA start.
        lda #$00
        sta $4310
        lda #<COLDATA
        sta $4311
        ldx #.loword(HdmaTable)
        stx $4312
        lda #^HdmaTable
        sta $4314
        lda #$02
        sta HDMAEN
        jsr WaitVblankStart
        jsr WaitVblankStart     ; HDMA set up at this frame's start
        ldx #$0000
@hrun:  lda #100                ; a start of its own: a WAI woken at dot 100
        sta HTIMEL
        stz HTIMEH
        txa
        asl a
        asl a
        adc #30
        sta VTIMEL
        stz VTIMEH
        dec a
        jsr WaitLine            ; the line before
        lda #$30
        sta NMITIMEN
        cli
        wai
        sei
        stz NMITIMEN
        txa                     ; k & 3 NOPs of 14 clocks: every phase
        and #$03
        beq @h0
        cmp #2
        bcc @h1
        beq @h2
        nop
@h2:    nop
@h1:    nop
@h0:
        lda SLHV                ; latch 1
        lda STAT78
        lda OPHCT
        sta h1
        .repeat HDMA_NOPS
        nop
        .endrepeat
        lda SLHV                ; latch 2, past the HDMA of dot 276
        lda STAT78
        lda OPHCT
        sec
        sbc h1
        sta f:QVL_RESULTS + $40, x
        lda OPHCT
        inx
        cpx #24
        bne @hrun
        stz HDMAEN

        ldx #$0000
        stz a:$0060
        stz a:$0061
@hcheck:
        lda f:QVL_RESULTS + $40, x
        cmp #HSHORT
        bne @hlong
        inc a:$0060
        bra @hnext
@hlong: cmp #HLONG
        beq @hcount
        QVL_FAIL 4
@hcount:
        inc a:$0061
@hnext: inx
        cpx #24
        bne @hcheck
        lda a:$0060
        bne @hsome
        QVL_FAIL 5
@hsome: lda a:$0061
        bne @hboth
        QVL_FAIL 6
@hboth:
        ldx #$0000
        stz a:$0020
        stz a:$0021
@check: lda f:QVL_RESULTS, x
        cmp #SHORT
        bne @long
        inc a:$0020
        bra @next
@long:  cmp #LONG
        beq @count
        QVL_FAIL 1
@count: inc a:$0021
@next:  inx
        cpx #24
        bne @check
        lda a:$0020
        bne @some
        QVL_FAIL 2
@some:  lda QVL_RESULTS + $21
        bne @both
        QVL_FAIL 3
@both:  QVL_PASS

WaitVblankStart:
        QVL_WAIT_VBLANK_START
        rts

IrqHandler:
        pha
        lda TIMEUP
        pla
        rti

; Waits for line A (below 256) of the V counter, coming from another line.
WaitLine:
        QVL_WAIT_LINE_FROM_ANOTHER line

        QVL_VECTORS
