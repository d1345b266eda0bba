; The multiplier and divider step by step: one bit per cycle after the
; WRMPYB or WRDIVB write, a read in between sees the partial result. Each
; read is one byte of its own run, started in H-blank (clear of the work-RAM
; refresh), the write followed by n NOPs and the read (LDA absolute).
;
;   $00 + 4n  0xABCD / 0x1F after n NOPs, n = 0-6: RDDIVL RDDIVH RDMPYL RDMPYH
;   $40 + 2n  0xC3 * 0xB5 after n NOPs, n = 0-2: RDMPYL RDMPYH
;   $50       RDDIVL RDDIVH after that multiply (the multiplier, 0x00B5)
;   $60       RDMPYL RDMPYH at once after a WRDIVB write that cuts off a
;             running divide (0xFFFF / 3) with dividend 0x1234 / 7
;   $62       RDDIVL RDDIVH RDMPYL RDMPYH of that divide, 6 NOPs later
; The ROM checks the final values, that the first reads are partial, and the
; restart; the test compares every partial value.

.include "common.inc"

QVL_HEADER "IO MULDIV STEPS", QVL_REGION_USA

; Waits for the start of an H-blank.
.macro HBLANK_START
:       bit HVBJOY
        bvs :-
:       bit HVBJOY
        bvc :-
.endmacro

.macro DIVIDE_READ nops, register, slot
        HBLANK_START
        lda #$CD
        sta WRDIVL
        lda #$AB
        sta WRDIVH
        lda #$1F
        sta WRDIVB
        .repeat nops
        nop
        .endrepeat
        lda register
        sta f:QVL_RESULTS + (slot)
.endmacro

.macro MULTIPLY_READ nops, register, slot
        HBLANK_START
        lda #$C3
        sta WRMPYA
        lda #$B5
        sta WRMPYB
        .repeat nops
        nop
        .endrepeat
        lda register
        sta f:QVL_RESULTS + (slot)
.endmacro

; A divide of 0xFFFF / 3 cut off two NOPs in by 0x1234 / 7.
.macro RESTART_READ nops, register, slot
        HBLANK_START
        lda #$FF
        sta WRDIVL
        sta WRDIVH
        lda #$03
        sta WRDIVB
        nop
        nop
        ldx #$1234
        stx WRDIVL
        lda #$07
        sta WRDIVB
        .repeat nops
        nop
        .endrepeat
        lda register
        sta f:QVL_RESULTS + (slot)
.endmacro

.macro CHECK_WORD slot, value, code
        .local ok
        rep #$20
        .a16
        lda f:QVL_RESULTS + (slot)
        cmp #(value)
        sep #$20
        .a8
        beq ok
        QVL_FAIL code
ok:
.endmacro

.macro CHECK_NOT_WORD slot, value, code
        .local ok
        rep #$20
        .a16
        lda f:QVL_RESULTS + (slot)
        cmp #(value)
        sep #$20
        .a8
        bne ok
        QVL_FAIL code
ok:
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        .repeat 7, n
        DIVIDE_READ n, RDDIVL, 4 * n
        DIVIDE_READ n, RDDIVH, 4 * n + 1
        DIVIDE_READ n, RDMPYL, 4 * n + 2
        DIVIDE_READ n, RDMPYH, 4 * n + 3
        .endrepeat
        .repeat 3, n
        MULTIPLY_READ n, RDMPYL, $40 + 2 * n
        MULTIPLY_READ n, RDMPYH, $40 + 2 * n + 1
        .endrepeat
        MULTIPLY_READ 6, RDDIVL, $50
        MULTIPLY_READ 6, RDDIVH, $51
        RESTART_READ 0, RDMPYL, $60
        RESTART_READ 0, RDMPYH, $61
        RESTART_READ 6, RDDIVL, $62
        RESTART_READ 6, RDDIVH, $63
        RESTART_READ 6, RDMPYL, $64
        RESTART_READ 6, RDMPYH, $65

        CHECK_WORD 4 * 6, $058A, 1      ; 0xABCD / 0x1F
        CHECK_WORD 4 * 6 + 2, $0017, 2
        CHECK_WORD $44, $89DF, 3        ; 0xC3 * 0xB5
        CHECK_WORD $50, $00B5, 4        ; RDDIV: the multiplier
        CHECK_WORD $60, $1234, 5        ; the remainder starts as the new dividend
        CHECK_WORD $62, $0299, 6        ; 0x1234 / 7
        CHECK_WORD $64, $0005, 7
        ; Read at once, neither result is final yet.
        CHECK_NOT_WORD 0, $058A, 8
        CHECK_NOT_WORD $40, $89DF, 9
        QVL_PASS

        QVL_VECTORS
