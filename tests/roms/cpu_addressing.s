; Addressing rules that whole-program tests against hardware show:
; - absolute data words (loads, stores, read-modify-write, BIT, CPX/CPY,
;   TSB/TRB; absolute, absolute,X and absolute,Y) run on into the next bank:
;   with DB = $7E a word at $FFFF is $7E:FFFF and $7F:0000;
; - (dp,X) in emulation mode with D.L <> 0 takes the pointer's low byte from
;   the plain 16-bit sum D + dp + X and its high byte from the same page;
; - the 65C816's own stack and direct-page instructions (PEA, PEI, PER, PHD,
;   PLD, PLB, JSL, RTL) use 16-bit addresses in emulation mode, and only then
;   put S back in page 1.
; Results: $7E:0000 stays $99 (a word wrapping within bank $7E would touch
; it); $7E:0002 word = number of the last check passed.
; Verdict: PASS, or FAIL with the number of the first failed check.

.include "common.inc"
QVL_HEADER "CPU ADDRESSING", QVL_REGION_USA

SENTINEL = $0000
PROGRESS = $0002
SAVED    = $0010        ; words captured in emulation mode, checked in native
TARGET   = $1000        ; data reached through the (dp,X) pointers

; Fails with check n unless Z is set; records n as passed otherwise.
.macro EXPECT n
        .local ok
        beq ok
        QVL_FAIL n
ok:     rep #$20
        .a16
        lda #n
        sta f:QVL_RESULTS + PROGRESS
        sep #$20
        .a8
.endmacro

; A 16-bit compare of a long address with a constant, then EXPECT n.
.macro EXPECT_WORD addr, value, n
        rep #$20
        .a16
        lda f:addr
        cmp #value
        sep #$20
        .a8
        EXPECT n
.endmacro

.macro EXPECT_BYTE addr, value, n
        lda f:addr
        cmp #value
        EXPECT n
.endmacro

; The three bytes a 16-bit access at $FFFF may touch.
.macro EXPECT_SPLIT lo, hi, n
        EXPECT_BYTE $7EFFFF, lo, n
        EXPECT_BYTE $7F0000, hi, n
        EXPECT_BYTE $7E0000, $99, n
.endmacro

; Puts lo at $7E:FFFF, hi at $7F:0000 and $99 at $7E:0000.
.macro SPLIT_WORD lo, hi
        lda #lo
        sta f:$7EFFFF
        lda #hi
        sta f:$7F0000
        lda #$99
        sta f:$7E0000
.endmacro

.segment "CODE"
Reset:
        QVL_INIT                ; A8 X16, D=0, DB=0
        lda #$7E
        pha
        plb                     ; DB = $7E
        rep #$20
        .a16
        lda #0
        sta f:QVL_RESULTS + PROGRESS
        sep #$20
        .a8

; ---- absolute words cross into the next bank -----------------------------
        SPLIT_WORD $34, $12
        ldx $FFFF
        cpx #$1234
        EXPECT 1
        ldy $FFFF
        cpy #$1234
        EXPECT 2
        ldy #1
        ldx $FFFE,y
        cpx #$1234
        EXPECT 3
        ldx #1
        ldy $FFFE,x
        cpy #$1234
        EXPECT 4
        ldx #$1234
        cpx $FFFF
        EXPECT 5
        ldy #$1234
        cpy $FFFF
        EXPECT 6
        rep #$20
        .a16
        ldx #1
        lda $FFFE,x
        cmp #$1234
        sep #$20
        .a8
        EXPECT 7

        SPLIT_WORD $00, $00
        ldx #$BEEF
        stx $FFFF
        EXPECT_SPLIT $EF, $BE, 8
        SPLIT_WORD $00, $00
        ldy #$CAFE
        sty $FFFF
        EXPECT_SPLIT $FE, $CA, 9

        SPLIT_WORD $10, $20
        rep #$20
        .a16
        lda #$0101
        tsb $FFFF
        sep #$20
        .a8
        EXPECT_SPLIT $11, $21, 10
        rep #$20
        .a16
        lda #$0001
        trb $FFFF
        sep #$20
        .a8
        EXPECT_SPLIT $10, $21, 11

        SPLIT_WORD $FF, $00
        rep #$20
        .a16
        inc $FFFF
        sep #$20
        .a8
        EXPECT_SPLIT $00, $01, 12
        SPLIT_WORD $00, $40
        rep #$20
        .a16
        lda #$FFFF
        ldx #1
        bit $FFFE,x             ; V from bit 14 of $4000
        sep #$20
        .a8
        php
        pla
        and #$C0
        cmp #$40
        EXPECT 13

; ---- (dp,X) in emulation mode with D.L <> 0 ------------------------------
        lda #$00
        pha
        plb                     ; DB = 0
        lda #$80
        sta $02FF               ; low byte of both pointers
        lda #$10
        sta $0200               ; high byte in the same page: $1080
        lda #$11
        sta $0300               ; high byte past the page: $1180
        lda #$5A
        sta TARGET + $80
        lda #$66
        sta TARGET + $180
        rep #$20
        .a16
        lda #$011A
        tcd
        sep #$20
        .a8
        ldx #$00EE
        sec
        xce
        lda ($F7,x)             ; pointer at $02FF and $0200
        clc
        xce
        rep #$10
        cmp #$5A
        EXPECT 14
        lda #$80
        sta $01FF
        lda #$11
        sta $0100               ; a page wrap would give $1180
        rep #$20
        .a16
        lda #$0180
        tcd
        sep #$20
        .a8
        sec
        xce
        lda ($7F)               ; (dp) does not wrap: pointer at $01FF/$0200
        clc
        xce
        rep #$10
        cmp #$5A
        EXPECT 15
        rep #$20
        .a16
        lda #0
        tcd
        sep #$20
        .a8

; ---- the 65C816's own stack instructions in emulation mode ----------------
        lda #$80
        sta $0100
        lda #$7F
        sta $0200
        ldx #$01FF
        txs
        sec
        xce
        plb                     ; reads $0200, S = $0100
        clc
        xce
        rep #$30
        .a16
        tsc
        sta f:SAVED
        sep #$20
        .a8
        phb
        pla
        sta f:SAVED + 2
        lda #0
        pha
        plb
        EXPECT_WORD SAVED, $0100, 16
        EXPECT_BYTE SAVED + 2, $7F, 16

        lda #$34
        sta $02FF
        lda #$12
        sta $0300
        lda #$99
        sta $0200
        ldx #$01FF
        txs
        rep #$20
        .a16
        lda #$0200
        tcd
        sep #$20
        .a8
        sec
        xce
        pei ($FF)               ; pointer at $02FF/$0300
        clc
        xce
        rep #$30
        .a16
        tsc
        sta f:SAVED
        lda #0
        tcd
        sep #$20
        .a8
        EXPECT_WORD SAVED, $01FD, 17
        EXPECT_BYTE $01FF, $12, 17
        EXPECT_BYTE $01FE, $34, 17

        ldx #$0100
        txs
        sec
        xce
        pea $1234               ; $0100/$00FF, then S = $01FE
        clc
        xce
        rep #$30
        .a16
        tsc
        sta f:SAVED
        sep #$20
        .a8
        EXPECT_WORD SAVED, $01FE, 18
        EXPECT_BYTE $0100, $12, 18
        EXPECT_BYTE $00FF, $34, 18

        ldx #$0100
        txs
        rep #$20
        .a16
        lda #$ABCD
        tcd
        sep #$20
        .a8
        sec
        xce
        phd
        clc
        xce
        rep #$30
        .a16
        tsc
        sta f:SAVED
        lda #0
        tcd
        sep #$20
        .a8
        EXPECT_WORD SAVED, $01FE, 19
        EXPECT_BYTE $0100, $AB, 19
        EXPECT_BYTE $00FF, $CD, 19

        ldx #$0100
        txs
        sec
        xce
        per PerMark
PerMark:
        clc
        xce
        rep #$30
        .a16
        tsc
        sta f:SAVED
        sep #$20
        .a8
        EXPECT_WORD SAVED, $01FE, 20
        EXPECT_BYTE $0100, >PerMark, 20
        EXPECT_BYTE $00FF, <PerMark, 20

        lda #$CD
        sta $0200
        lda #$AB
        sta $0201
        ldx #$01FF
        txs
        sec
        xce
        pld                     ; reads $0200/$0201, S = $0101
        clc
        xce
        rep #$30
        .a16
        tsc
        sta f:SAVED
        tdc
        sta f:SAVED + 2
        lda #0
        tcd
        sep #$20
        .a8
        EXPECT_WORD SAVED, $0101, 21
        EXPECT_WORD SAVED + 2, $ABCD, 21

        ldx #$0100
        txs
        sec
        xce
        jsl JslTarget           ; bank at $0100, return at $00FF/$00FE
JslReturn:
        jmp RtlTest
JslTarget:
        clc
        xce
        rep #$30
        .a16
        tsc
        sta f:SAVED
        sep #$20
        .a8
        EXPECT_WORD SAVED, $01FD, 22
        EXPECT_BYTE $0100, $00, 22
        EXPECT_BYTE $00FF, >(JslReturn - 1), 22
        EXPECT_BYTE $00FE, <(JslReturn - 1), 22

RtlTest:
        lda #<(RtlTarget - 1)
        sta $01FF
        lda #>(RtlTarget - 1)
        sta $0200
        lda #$00
        sta $0201
        ldx #$01FE
        txs
        sec
        xce
        rtl                     ; reads $01FF/$0200/$0201, S = $0101
        .byte $DB               ; stp: never reached
RtlTarget:
        clc
        xce
        rep #$30
        .a16
        tsc
        sta f:SAVED
        sep #$20
        .a8
        EXPECT_WORD SAVED, $0101, 23

        ldx #$1FFF
        txs
        QVL_PASS

        QVL_VECTORS
