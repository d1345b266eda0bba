; Both processors busy, for speed measurements and the freeze-state runs: the
; SA-1 loops over its arithmetic unit, the bit reader and BW-RAM and I-RAM
; stores; the main processor loops over work RAM and follows the SA-1's
; progress. Results, rewritten on every pass:
;   $7E:0000  main passes (16 bits)
;   $7E:0002  the SA-1's pass count as the main processor last saw it (16 bits)
;   $7E:0004  the SA-1's running checksum (16 bits)
; The verdict "PASS" is written at once; the loops never end.

.include "common.inc"

SA1_PASSES = $400000            ; BW-RAM, written by the SA-1
SA1_SUM    = $400002

.pushseg
.segment "HEADER"
        .byte "SA1 BENCH"
        .res 21 - 9, $20
        .byte $23, $35, $07, $05, QVL_REGION_USA, $00, $00
        .word $FFFF, $0000
.popseg

.segment "CODE"
Reset:
        QVL_INIT
        lda #$FF
        sta $2229               ; I-RAM and BW-RAM open to the console's writes
        lda #$80
        sta $2226
        QVL_MARK_PASS
        lda #<Sa1Start
        sta $2203
        lda #>Sa1Start
        sta $2204
        rep #$20
        .a16
        lda #$0000
        sta f:SA1_PASSES
        sta f:SA1_SUM
        sta f:QVL_RESULTS
        sep #$20
        .a8
        stz $2200               ; release the SA-1
        rep #$30
        .a16
        .i16
@main:
        ldx #$0000
@fill:
        txa
        eor f:QVL_RESULTS
        sta f:$7E1000,x
        inx
        inx
        cpx #$0200
        bne @fill
        lda f:SA1_PASSES
        sta f:QVL_RESULTS + 2
        lda f:SA1_SUM
        sta f:QVL_RESULTS + 4
        lda f:QVL_RESULTS
        inc a
        sta f:QVL_RESULTS
        bra @main

Sa1Start:
        .a8
        lda #$FF
        sta $222A               ; and to the SA-1's
        lda #$80
        sta $2227
        clc
        xce
        rep #$30
        .a16
        .i16
        ldx #$07FF
        txs
        lda #$0000
        sta $0010               ; I-RAM checksum
@pass:
        ldy #$0000
@step:
        sep #$20
        .a8
        lda #$02
        sta $2250               ; cumulative sum
        rep #$20
        .a16
        tya
        sta $2251
        eor #$5A5A
        sta $2253               ; runs the operation
        lda $2306
        clc
        adc $0010
        sta $0010
        sta f:$400100,x
        inx
        inx
        tya
        and #$00FE
        tax
        iny
        cpy #$0100
        bne @step
        ; The bit reader over the ROM.
        sep #$20
        .a8
        stz $2258
        lda #$00
        sta $2259
        lda #$80
        sta $225A
        stz $225B
        ldx #$0040
@bits:
        lda #$85
        sta $2258
        lda $230C
        dex
        bne @bits
        rep #$20
        .a16
        lda $0010
        sta f:SA1_SUM
        lda f:SA1_PASSES
        inc a
        sta f:SA1_PASSES
        bra @pass

        QVL_VECTORS
