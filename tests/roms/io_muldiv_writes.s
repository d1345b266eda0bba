; Writes to the multiplier and divider while they run. WRMPYB during a
; multiply clears RDMPY and nothing else (the value is ignored, the steps go
; on); WRDIVB during a divide takes RDMPY from the last WRDIV write again;
; WRMPYA and WRDIV only set the next operands; a write in the (n+1)-th cycle
; after the start acts after n+1 steps, so one in the cycle of the last step
; starts a new operation; a write of the other kind cuts the operation off.
; Each case runs from an H-blank, D = $4200; its RDDIV and RDMPY once the
; unit has settled go to $7E:0000 + 4 * case (RDDIVL RDDIVH RDMPYL RDMPYH):
;
;   0  $FF x $FF, WRMPYB ($12) in cycle 3 (STX dp)        -> $00FF $F708
;   1  the same, RDMPYL / RDMPYH read in cycle 6 (RDMPY only) -> $17E8
;   2  WRMPYB in cycle 4 (STX absolute)                   -> $00FF $EF10
;   3  WRMPYB in cycle 7                                  -> $00FF $7F80
;   4  WRMPYA = $03 in cycle 3, WRMPYB in cycle 8: a new multiply $12 x $03
;                                                         -> $0012 $0036
;   5  WRMPYA = $03 in cycle 3, WRMPYB in cycle 6         -> $00FF $BF40
;   6  a 16-bit store in cycles 3-4 to WRMPYA and WRMPYB  -> $00FF $EF10
;   7  $FFFF / 3, WRDIV = $1234 in cycles 3-4 (a 16-bit store), WRDIVB ($07)
;      in cycle 9                                         -> $557F $10B7
;   8  the same, WRDIVB in cycle 15                       -> $5555 $1231
;   9  the same, WRDIVB in cycle 16: a new divide $1234 / 7 -> $0299 $0005
;  10  $B5 x $C3 cut off in cycle 3 by WRDIVB ($1000 / $10) -> $0100 $0000
;  11  $ABCD / $1F cut off in cycle 3 by WRMPYB ($10 x $10) -> $0010 $0100
; The ROM checks each value (fail code: 1 + the byte's offset).

.include "common.inc"

QVL_HEADER "IO MULDIV WRITES", QVL_REGION_USA

; Waits for the start of an H-blank.
.macro HBLANK_START
:       bit HVBJOY
        bvs :-
:       bit HVBJOY
        bvc :-
.endmacro

; Lets the unit finish, then stores RDDIV and RDMPY for case n.
.macro SETTLED n
        .repeat 10
        nop
        .endrepeat
        rep #$20
        .a16
        lda z:$14
        sta f:QVL_RESULTS + 4 * (n)
        lda z:$16
        sta f:QVL_RESULTS + 4 * (n) + 2
        sep #$20
        .a8
.endmacro

; $FF x $FF with X = $12 (8-bit index), started at the HBLANK_START's end.
.macro MULTIPLY_FF
        lda #$FF
        sta z:$02
        ldx #$12
        ldy #$03
        HBLANK_START
        sta z:$03               ; the start: cycle 0
.endmacro

; $FFFF / 3, then WRDIV = $1234 in cycles 3-4 and A = $07 by cycle 6.
.macro DIVIDE_FFFF
        rep #$10
        .i16
        lda #$FF
        sta z:$04
        sta z:$05
        ldx #$1234
        lda #$03
        HBLANK_START
        sta z:$06               ; cycle 0
        stx z:$04               ; WRDIVL in cycle 3, WRDIVH in 4
        lda #$07                ; cycles 5-6
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        ldx #0
:       stz a:$0000, x          ; the results, in the work RAM mirror
        inx
        cpx #4 * 12
        bne :-
        rep #$20
        .a16
        lda #$4200
        tcd
        sep #$30
        .a8
        .i8

        MULTIPLY_FF
        stx z:$03               ; cycle 3
        SETTLED 0

        MULTIPLY_FF
        stx z:$03
        lda z:$16               ; cycle 6
        sta f:QVL_RESULTS + 4 * 1 + 2
        MULTIPLY_FF
        stx z:$03
        lda z:$17
        sta f:QVL_RESULTS + 4 * 1 + 3

        MULTIPLY_FF
        stx a:WRMPYB            ; cycle 4
        SETTLED 2

        MULTIPLY_FF
        nop
        nop
        stx z:$03               ; cycle 7
        SETTLED 3

        MULTIPLY_FF
        sty z:$02               ; WRMPYA in cycle 3
        nop
        stx z:$03               ; cycle 8
        SETTLED 4

        MULTIPLY_FF
        sty z:$02               ; WRMPYA in cycle 3
        stx z:$03               ; cycle 6
        SETTLED 5

        rep #$10
        .i16
        lda #$FF
        sta z:$02
        ldx #$1234
        HBLANK_START
        sta z:$03               ; cycle 0
        stx z:$02               ; WRMPYA in cycle 3, WRMPYB in 4
        SETTLED 6
        sep #$10
        .i8

        DIVIDE_FFFF
        sta z:$06               ; cycle 9
        SETTLED 7
        DIVIDE_FFFF
        nop
        nop
        nop
        sta z:$06               ; cycle 15
        SETTLED 8
        DIVIDE_FFFF
        nop
        nop
        nop
        sta a:WRDIVB            ; cycle 16
        SETTLED 9
        sep #$10
        .i8

        lda #$B5
        sta z:$02
        stz z:$04
        lda #$10
        sta z:$05
        ldx #$10
        lda #$C3
        HBLANK_START
        sta z:$03               ; cycle 0
        stx z:$06               ; cycle 3
        SETTLED 10

        lda #$10
        sta z:$02
        lda #$CD
        sta z:$04
        lda #$AB
        sta z:$05
        lda #$1F
        HBLANK_START
        sta z:$06               ; cycle 0
        stx z:$03               ; cycle 3 ($10)
        SETTLED 11

        rep #$20
        .a16
        lda #$0000
        tcd
        sep #$20
        .a8
        ldx #0
:       lda f:QVL_RESULTS, x
        cmp Expected, x
        bne Fail
        inx
        cpx #4 * 12
        bne :-
        QVL_PASS

; X: the offset of the first value that differs.
Fail:
        rep #$30
        .a16
        .i16
        txa
        and #$00FF
        inc a
        sta f:QVL_FAILCODE
        sep #$20
        .a8
        QVL_MARK_FAIL

Expected:
        .word $00FF, $F708
        .word $0000, $17E8      ; (no RDDIV)
        .word $00FF, $EF10
        .word $00FF, $7F80
        .word $0012, $0036
        .word $00FF, $BF40
        .word $00FF, $EF10
        .word $557F, $10B7
        .word $5555, $1231
        .word $0299, $0005
        .word $0100, $0000
        .word $0010, $0100

        QVL_VECTORS
