; The vector registers answer plain reads. While $2209 bit 6 (bit 4) is set,
; every console read of $00:FFEE-$00:FFEF ($00:FFEA-$00:FFEB) returns SIV
; (SNV); SA-1 reads of $00:FFEA, $00:FFEE and $00:FFFC return CNV, CIV and
; CRV. Words at $7E:0000:
;    0 console $FFEE with the switch clear (the ROM's word, as $C0:7FEE)
;    2 console $FFEE with bit 6 set ($5678)   4 console $FFEA ($1234)
;    6 console $FFEC (not switched: the ROM's word)
;    8 SA-1 $FFEA ($1111)  10 SA-1 $FFEE ($2222)  12 SA-1 $FFFC (Sa1Start)
; Failed checks: 1 timeout, 10 + i/2 word i wrong.

.include "common.inc"
.include "sa1.inc"

SA1_HEADER "SA1 VECTOR READS", $34, $05

OUT  = $3100                    ; SA-1 results in I-RAM
DONE = $31F0

.segment "CODE"
Reset:
        QVL_INIT
        SA1_CONSOLE_UNPROTECT
        stz DONE
        rep #$20
        .a16
        lda #$1111
        sta CNV
        lda #$2222
        sta CIV
        lda #Sa1Start
        sta CRV
        lda $FFEE               ; switch still clear
        sta f:QVL_RESULTS
        sep #$20
        .a8
        stz CCNT
        ldx #$4000
@wait:
        lda DONE
        cmp #$A5
        beq @done
        dex
        bne @wait
        QVL_FAIL 1
@done:
        rep #$20
        .a16
        lda $FFEE
        sta f:QVL_RESULTS+2
        lda $FFEA
        sta f:QVL_RESULTS+4
        lda $FFEC
        sta f:QVL_RESULTS+6
        lda OUT
        sta f:QVL_RESULTS+8
        lda OUT+2
        sta f:QVL_RESULTS+10
        lda OUT+4
        sta f:QVL_RESULTS+12
        ; Expected words; the ROM's own from its linear view in bank $C0.
        lda f:$C07FEE
        sta Want
        lda #$5678
        sta Want+2
        lda #$1234
        sta Want+4
        lda f:$C07FEC
        sta Want+6
        lda #$1111
        sta Want+8
        lda #$2222
        sta Want+10
        lda #Sa1Start
        sta Want+12
        ldx #0
@check:
        lda f:QVL_RESULTS,x
        cmp Want,x
        bne @bad
        inx
        inx
        cpx #14
        bne @check
        QVL_PASS
@bad:
        .a16
        txa
        lsr a
        clc
        adc #10
        sta f:QVL_FAILCODE
        sep #$20
        .a8
        QVL_MARK_FAIL

; ---- SA-1 (emulation mode, A and X/Y 8-bit) ---------------------------------

Sa1Start:
        .a8
        .i8
        SA1_UNPROTECT
        lda #$34
        sta SNV
        lda #$12
        sta SNV+1
        lda #$78
        sta SIV
        lda #$56
        sta SIV+1
        lda #$50
        sta SCNT                ; both vector switches
        ldx #0
@copy:
        lda $FFEA,x
        sta OUT,x
        lda $FFEE,x
        sta OUT+2,x
        lda $FFFC,x
        sta OUT+4,x
        inx
        cpx #2
        bne @copy
        lda #$A5
        sta DONE
@idle:  bra @idle

.segment "BSS"
Want: .res 14

.segment "CODE"
        QVL_VECTORS
