; SA-1 write protection, BW-RAM mirroring and the SA-1's open bus. Bytes at
; $7E:0000 (expected values in Expected):
;    0-1  console I-RAM $3000/$3100 after writes with SIWP = $FD (page 1 kept)
;    2-3  console $40:0000/$40:0100 with SBWE = CBWE = 0, BWPA = 0 (256 bytes)
;    4    console $43:FFFF with BWPA = $0F (the area stops at $43:FFFF)
;    5    $40:7FFF: 32 KB of BW-RAM, so $43:FFFF is its mirror
;    6-7  I-RAM $3200/$3300 after SA-1 writes with CIWP = $FB (page 2 kept)
;    8    $40:0010 after the SA-1 wrote it again with CBWE set
;    9    $40:0010 as the SA-1 read it after its write while protected
;   10    $40:0110 written by the SA-1 outside the area
;   11    $40:0020 written by the console with only CBWE set
;   12    the SA-1's read of $7E:1234 (no memory there: open bus, $7E)
;   13-14 $40:8005 as the SA-1 and the console read it ($40:0005 mirrored)
;   15    the SA-1's read of $2100 (a picture register of the console's: open
;         bus, the operand's high byte $21)
; Failed checks: 1 the SA-1 timed out, 100 + i byte i wrong.

.include "common.inc"
.include "sa1.inc"

SA1_HEADER "SA1 WRITE PROTECT", $34, $05

DONE  = $3310                   ; SA-1 results in I-RAM page 3
S_OLD = $3311
S_BUS = $3312
S_MIR = $3313
COUNT = 16
S_PPU = $3314

.segment "CODE"
Reset:
        QVL_INIT
        lda #$FF
        sta SIWP
        stz DONE
        stz $3200
        stz $3300
        lda #$11
        sta $3000
        sta $3100
        lda #$FD
        sta SIWP
        lda #$22
        sta $3000
        sta $3100
        lda $3000
        sta f:QVL_RESULTS+0
        lda $3100
        sta f:QVL_RESULTS+1
        lda #$FF
        sta SIWP

        stz BWPA                ; 256 bytes from $40:0000
        lda #$80
        sta SBWE
        lda #$33
        sta f:$400000
        sta f:$400100
        lda #$66
        sta f:$43FFFF
        lda #$C0
        sta f:$400010
        lda #$5A
        sta f:$400005
        lda #$00
        sta f:$400020
        stz SBWE
        lda #$44
        sta f:$400000
        sta f:$400100
        lda f:$400000
        sta f:QVL_RESULTS+2
        lda f:$400100
        sta f:QVL_RESULTS+3
        lda #$0F
        sta BWPA
        lda #$77
        sta f:$43FFFF
        lda f:$43FFFF
        sta f:QVL_RESULTS+4
        lda f:$407FFF
        sta f:QVL_RESULTS+5
        stz BWPA

        lda #<Sa1Start
        sta CRV
        lda #>Sa1Start
        sta CRV+1
        stz CCNT
        ldx #$4000
@wait:  lda DONE
        cmp #$A5
        beq @done
        dex
        bne @wait
        QVL_FAIL 1
@done:
        lda #$BB
        sta f:$400020           ; only CBWE (set by the SA-1) allows it
        lda $3200
        sta f:QVL_RESULTS+6
        lda $3300
        sta f:QVL_RESULTS+7
        lda f:$400010
        sta f:QVL_RESULTS+8
        lda S_OLD
        sta f:QVL_RESULTS+9
        lda f:$400110
        sta f:QVL_RESULTS+10
        lda f:$400020
        sta f:QVL_RESULTS+11
        lda S_BUS
        sta f:QVL_RESULTS+12
        lda S_MIR
        sta f:QVL_RESULTS+13
        lda f:$408005
        sta f:QVL_RESULTS+14
        lda S_PPU
        sta f:QVL_RESULTS+15

        QVL_CHECK_RESULTS COUNT, Expected

Expected:
        .byte $22, $11, $33, $44, $66, $66, $00, $98
        .byte $AC, $C0, $AB, $BB, $7E, $5A, $5A, $21

; ---- SA-1 (emulation mode) ----------------------------------------------------

Sa1Start:
        .a8
        .i8
        lda #$FB
        sta CIWP                ; I-RAM page 2 kept from the SA-1
        lda #$99
        sta $0200
        lda #$98
        sta $0300
        lda #$AA
        sta f:$400010           ; inside BWPA's area: dropped
        lda #$AB
        sta f:$400110
        lda f:$400010
        sta S_OLD
        lda #$80
        sta CBWE
        lda #$AC
        sta f:$400010
        lda f:$7E1234
        sta S_BUS
        lda f:$408005
        sta S_MIR
        lda $2100
        sta S_PPU
        lda #$A5
        sta DONE
@idle:  bra @idle

        QVL_VECTORS
