; Which side writes which SA-1 register: SBWE ($2226), BWPA ($2228) and SIWP
; ($2229) take the console's writes only, CBWE ($2227) and CIWP ($222A) the
; SA-1's only; the other side's writes are ignored. A release from reset
; through CCNT bit 5 clears CIWP. Bytes at $7E:0000 (expected in Expected):
;   0  I-RAM $3100 after the SA-1 wrote $A1 there, once the console had
;      written CIWP = $FF: $11, the write dropped (CIWP still 0)
;   1  I-RAM $3200 after the SA-1 set CIWP = $FF itself and wrote $A2: $A2
;   2  BW-RAM $40:0000 after a console write of $33 with BWPA = 0 (its first
;      256 bytes guarded), the SA-1 having written SBWE = $80 and the console
;      CBWE = $80: $00, dropped
;   3  BW-RAM $40:1000 after a console write of $55, the SA-1 having written
;      BWPA = $0F: $55, outside the 256 bytes
;   4  I-RAM $3000 after a console write of $66, the SA-1 having written
;      SIWP = 0: $66
;   5  I-RAM $3100 after the SA-1, reset and released again, wrote $B1: $11,
;      dropped (the release cleared the CIWP = $FF it had set)
; Failed checks: 1 / 2 the SA-1's first / second run timed out, 100 + i
; byte i wrong.

.include "common.inc"
.include "sa1.inc"

SA1_HEADER "SA1 WRITE SIDES", $34, $05

GO    = $3010                   ; the console's go to the SA-1
DONE  = $3300                   ; the SA-1's first run ended (I-RAM page 3)
DONE2 = $402000                 ; its second run ended (BW-RAM, unguarded)
COUNT = 6

.segment "CODE"
Reset:
        QVL_INIT
        lda #$FF
        sta SIWP
        lda #$80
        sta SBWE
        lda #$00
        sta f:$400000
        sta f:$401000
        sta f:DONE2
        stz GO
        stz DONE
        stz $3000
        stz $3200
        lda #$11
        sta $3100
        stz BWPA                ; 256 bytes from $40:0000
        stz SBWE

        lda #<Sa1First
        sta CRV
        lda #>Sa1First
        sta CRV+1
        stz CCNT
        ; Running: the writes of the SA-1's registers, to be ignored.
        lda #$FF
        sta CIWP
        lda #$80
        sta CBWE
        lda #1
        sta GO
        ldx #$4000
@wait:  lda DONE
        cmp #$A5
        beq @done
        dex
        bne @wait
        QVL_FAIL 1
@done:
        lda $3100
        sta f:QVL_RESULTS+0
        lda $3200
        sta f:QVL_RESULTS+1
        lda #$33
        sta f:$400000
        lda f:$400000
        sta f:QVL_RESULTS+2
        lda #$55
        sta f:$401000
        lda f:$401000
        sta f:QVL_RESULTS+3
        lda #$66
        sta $3000
        lda $3000
        sta f:QVL_RESULTS+4

        ; Reset and release: the SA-1 starts again at its second entry.
        lda #$20
        sta CCNT
        lda #<Sa1Second
        sta CRV
        lda #>Sa1Second
        sta CRV+1
        stz CCNT
        ldx #$4000
@wait2: lda f:DONE2
        cmp #$A6
        beq @done2
        dex
        bne @wait2
        QVL_FAIL 2
@done2:
        lda $3100
        sta f:QVL_RESULTS+5

        QVL_CHECK_RESULTS COUNT, Expected

Expected:
        .byte $11, $A2, $00, $55, $66, $11

; ---- SA-1 (emulation mode) ----------------------------------------------------

Sa1First:
        .a8
        .i8
@go:    lda $0010               ; GO, in the SA-1's view of I-RAM
        beq @go
        lda #$80
        sta SBWE                ; the console's registers: ignored
        lda #$0F
        sta BWPA
        stz SIWP
        lda #$A1
        sta $0100               ; dropped: CIWP is still 0
        lda #$FF
        sta CIWP                ; its own: taken
        lda #$A2
        sta $0200
        lda #$A5
        sta $0300               ; DONE
@idle:  bra @idle

Sa1Second:
        .a8
        .i8
        lda #$B1
        sta $0100               ; dropped: the release cleared CIWP
        lda #$A6
        sta f:DONE2
@idle:  bra @idle

        QVL_VECTORS
