; The multiplier and divider step by step: one step per CPU cycle after the
; cycle of the WRMPYB or WRDIVB write, whatever the cycles' lengths; a read in
; the (n+1)-th cycle after the write sees n steps. Each read is one byte of a
; run of its own, started in H-blank: the write, instructions that take n
; cycles, then the read (LDA direct page with D = $4200, 3 cycles, or LDA
; absolute, 4). The cycles between are taken three ways:
;   0  NOP and REP #0: 8-clock code fetches and 6-clock internal cycles
;   1  BIT $4000 where it fits: a 12-clock read among them
;   2  STX to work RAM (16 bits) where it fits: two 8-clock writes; the run starts
;      with a 16-bit store, its second write the one to WRMPYB / WRDIVB
;
;   $000 + 12 (c - 3) + 4 v  multiply $B5 x $C3, the read in cycle c = 3-11
;                            of way v: RDDIVL RDDIVH RDMPYL RDMPYH
;   $100 + 12 (c - 3) + 4 v  divide $ABCD / $1F after a multiply that left
;                            RDDIV = $0034, c = 3-19: the same four bytes
; The multiply adds the shifter (WRMPYB, shifted left each step) for each set
; bit of RDDIV (WRMPYB:WRMPYA, shifted right), so WRMPYA's bits, low first;
; the divide shifts its quotient bits into RDDIV over the old ones. Each
; value is checked against the tables at the end (fail code: 1 + offset).

.include "common.inc"

QVL_HEADER "IO MULDIV STEPS", QVL_REGION_USA

; Scratch in low work RAM, clear of the results and the stack.
Padding = $1800                 ; the target of the 16-bit stores
Ways    = $1802

; Waits for the start of an H-blank.
.macro HBLANK_START
:       bit HVBJOY
        bvs :-
:       bit HVBJOY
        bvc :-
.endmacro

; n CPU cycles (n = 0 or at least 2), made the way v says.
.macro PAD n, v
  .if (v) = 0
    .if (n) .mod 2 = 1
        rep #$00
        .repeat ((n) - 3) / 2
        nop
        .endrepeat
    .else
        .repeat (n) / 2
        nop
        .endrepeat
    .endif
  .elseif (v) = 1
    .if (n) .mod 4 = 1
        .repeat (n) / 4 - 1
        bit a:$4000
        .endrepeat
        rep #$00
        nop
    .else
        .repeat (n) / 4
        bit a:$4000
        .endrepeat
      .if (n) .mod 4 = 2
        nop
      .elseif (n) .mod 4 = 3
        rep #$00
      .endif
    .endif
  .else
    .if (n) .mod 5 = 1
        .repeat (n) / 5 - 1
        stx a:Padding
        .endrepeat
        rep #$00
        rep #$00
    .else
        .repeat (n) / 5
        stx a:Padding
        .endrepeat
      .if (n) .mod 5 = 2
        nop
      .elseif (n) .mod 5 = 3
        rep #$00
      .elseif (n) .mod 5 = 4
        nop
        nop
      .endif
    .endif
  .endif
.endmacro

; The read of register $4200 + reg in the c-th cycle after the write.
.macro READ_IN c, v, reg
  .if (c) = 4
        lda a:$4200 + (reg)
  .else
        PAD (c) - 3, (v)
        lda z:0 + (reg)
  .endif
.endmacro

.macro MULTIPLY_READ c, v, reg, slot
        HBLANK_START
  .if (v) = 2
        ldx #$C3B5
        stx z:$02               ; WRMPYA, then WRMPYB
  .else
        lda #$B5
        sta z:$02
        lda #$C3
        sta z:$03
  .endif
        READ_IN c, v, reg
        sta f:QVL_RESULTS + (slot)
.endmacro

.macro DIVIDE_READ c, v, reg, slot
        lda #$34
        sta z:$03               ; a multiply: RDDIV ends as $0034
        HBLANK_START
        lda #$CD
        sta z:$04
  .if (v) = 2
        ldx #$1FAB
        stx z:$05               ; WRDIVH, then WRDIVB
  .else
        lda #$AB
        sta z:$05
        lda #$1F
        sta z:$06
  .endif
        READ_IN c, v, reg
        sta f:QVL_RESULTS + (slot)
.endmacro

; Compares the three ways of each of `rows` read cycles at results with
; the row of four bytes of the table (fail code: 1 + offset from
; QVL_RESULTS).
.macro CHECK_TABLE results, table, rows
        .local row, way, next
        ldx #0
        ldy #0
row:    lda #3
        sta a:Ways
way:    .repeat 4, b
        lda f:results, x
        cmp table + b, y
        beq :+
        rep #$20
        .a16
        txa
        clc
        adc #(results) - QVL_RESULTS
        tax
        sep #$20
        .a8
        jmp Fail
:       inx
        .endrepeat
        dec a:Ways
        bne way
        iny
        iny
        iny
        iny
        cpy #4 * (rows)
        bne row
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        rep #$20
        .a16
        lda #$4200
        tcd
        sep #$20
        .a8
        .repeat 9, i
        .repeat 3, v
        .repeat 4, b
        MULTIPLY_READ i + 3, v, $14 + b, 12 * i + 4 * v + b
        .endrepeat
        .endrepeat
        .endrepeat
        lda #$12
        sta z:$02
        .repeat 17, i
        .repeat 3, v
        .repeat 4, b
        DIVIDE_READ i + 3, v, $14 + b, $100 + 12 * i + 4 * v + b
        .endrepeat
        .endrepeat
        .endrepeat
        rep #$20
        .a16
        lda #$0000
        tcd
        sep #$20
        .a8

        CHECK_TABLE QVL_RESULTS, MulExpected, 9
        CHECK_TABLE QVL_RESULTS + $100, DivExpected, 17
        QVL_PASS

; X: the offset of the first result that differs from its table's.
Fail:
        rep #$20
        .a16
        txa
        inc a
        sta f:QVL_FAILCODE
        sep #$20
        .a8
        QVL_MARK_FAIL

; RDDIVL RDDIVH RDMPYL RDMPYH after each read cycle's steps.
MulExpected:
        .byte $ED, $30, $C3, $00   ; cycle 3: 2 steps, RDDIV $30ED RDMPY $00C3
        .byte $76, $18, $CF, $03   ; cycle 4: 3 steps, RDDIV $1876 RDMPY $03CF
        .byte $3B, $0C, $CF, $03   ; cycle 5: 4 steps, RDDIV $0C3B RDMPY $03CF
        .byte $1D, $06, $FF, $0F   ; cycle 6: 5 steps, RDDIV $061D RDMPY $0FFF
        .byte $0E, $03, $5F, $28   ; cycle 7: 6 steps, RDDIV $030E RDMPY $285F
        .byte $87, $01, $5F, $28   ; cycle 8: 7 steps, RDDIV $0187 RDMPY $285F
        .byte $C3, $00, $DF, $89   ; cycle 9: 8 steps, RDDIV $00C3 RDMPY $89DF
        .byte $C3, $00, $DF, $89   ; cycle 10: 8 steps, RDDIV $00C3 RDMPY $89DF
        .byte $C3, $00, $DF, $89   ; cycle 11: 8 steps, RDDIV $00C3 RDMPY $89DF
DivExpected:
        .byte $D0, $00, $CD, $AB   ; cycle 3: 2 steps, RDDIV $00D0 RDMPY $ABCD
        .byte $A0, $01, $CD, $AB   ; cycle 4: 3 steps, RDDIV $01A0 RDMPY $ABCD
        .byte $40, $03, $CD, $AB   ; cycle 5: 4 steps, RDDIV $0340 RDMPY $ABCD
        .byte $80, $06, $CD, $AB   ; cycle 6: 5 steps, RDDIV $0680 RDMPY $ABCD
        .byte $01, $0D, $CD, $2F   ; cycle 7: 6 steps, RDDIV $0D01 RDMPY $2FCD
        .byte $02, $1A, $CD, $2F   ; cycle 8: 7 steps, RDDIV $1A02 RDMPY $2FCD
        .byte $05, $34, $CD, $10   ; cycle 9: 8 steps, RDDIV $3405 RDMPY $10CD
        .byte $0B, $68, $4D, $01   ; cycle 10: 9 steps, RDDIV $680B RDMPY $014D
        .byte $16, $D0, $4D, $01   ; cycle 11: 10 steps, RDDIV $D016 RDMPY $014D
        .byte $2C, $A0, $4D, $01   ; cycle 12: 11 steps, RDDIV $A02C RDMPY $014D
        .byte $58, $40, $4D, $01   ; cycle 13: 12 steps, RDDIV $4058 RDMPY $014D
        .byte $B1, $80, $55, $00   ; cycle 14: 13 steps, RDDIV $80B1 RDMPY $0055
        .byte $62, $01, $55, $00   ; cycle 15: 14 steps, RDDIV $0162 RDMPY $0055
        .byte $C5, $02, $17, $00   ; cycle 16: 15 steps, RDDIV $02C5 RDMPY $0017
        .byte $8A, $05, $17, $00   ; cycle 17: 16 steps, RDDIV $058A RDMPY $0017
        .byte $8A, $05, $17, $00   ; cycle 18: 16 steps, RDDIV $058A RDMPY $0017
        .byte $8A, $05, $17, $00   ; cycle 19: 16 steps, RDDIV $058A RDMPY $0017

        QVL_VECTORS
