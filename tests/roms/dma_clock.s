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
; Verdict "PASS" when every run gives one of the two figures and both occur.

.include "common.inc"

QVL_HEADER "DMA CLOCK", QVL_REGION_USA

SHORT = 50
LONG  = 52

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

; Waits for line A (below 256) of the V counter, coming from another line.
WaitLine:
        sta line
:       lda SLHV
        lda STAT78
        lda OPVCT
        cmp line
        beq :-
:       lda SLHV
        lda STAT78
        lda OPVCT
        cmp line
        bne :-
        rts

        QVL_VECTORS
