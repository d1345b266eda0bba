; Releasing the SA-1 from reset through $2200 puts its processor in the
; 65C816 reset state. A first SA-1 program leaves native mode, 16-bit
; registers, D = $1234, DB = $7E, S = $0345, X = $ABCD, Y = $5678,
; A = $BEEF and the flags N, V, D, C set, then spins in bank $01. The console
; holds the SA-1 in reset, points it at a second program and releases it;
; that program (which opens I-RAM to its writes again: the release clears
; CIWP) records its registers in I-RAM, and the console copies them to
; $7E:0000:
;    0 A low, 1 A high (kept: $EF $BE)   2 P as PHP pushes it ($F5: M, X, I
;    set, D clear, N V C kept)   3-4 S ($0145)   5-6 D ($0000)   7 DB (0)
;    8 PB (0)   9-10 X ($00CD)   11-12 Y ($0078)   13 emulation (1)
; Failed checks: 1-2 timeouts (first, second program), 100 + i byte i wrong.

.include "common.inc"
.include "sa1.inc"

SA1_HEADER "SA1 RESET STATE", $34, $05

OUT   = $3100                   ; I-RAM, the same address for both
READY = $3110
DONE  = $310F
AKEPT = $400000                 ; BW-RAM, open to the SA-1 after the release
COUNT = 14

.segment "CODE"
Reset:
        QVL_INIT
        SA1_CONSOLE_UNPROTECT
        stz DONE
        stz READY
        lda #<Sa1First
        sta CRV
        lda #>Sa1First
        sta CRV+1
        stz CCNT
        ldx #$4000
@first:
        lda READY
        cmp #$EF
        beq @ready
        dex
        bne @first
        QVL_FAIL 1
@ready:
        lda #$20
        sta CCNT                ; hold in reset
        lda #<Sa1Second
        sta CRV
        lda #>Sa1Second
        sta CRV+1
        stz CCNT                ; release
        ldx #$4000
@second:
        lda DONE
        cmp #$A5
        beq @done
        dex
        bne @second
        QVL_FAIL 2
@done:
        ldx #$0000
@copy:
        lda OUT,x
        sta f:QVL_RESULTS,x
        cmp Expected,x
        beq @next
        QVL_FAIL_AT_X
@next:  inx
        cpx #COUNT
        bne @copy
        QVL_PASS

Expected:
        .byte $EF, $BE, $F5, $45, $01, $00, $00, $00, $00, $CD, $00, $78, $00, $01

; ---- SA-1 ----------------------------------------------------------------

Sa1First:
        SA1_UNPROTECT
        clc
        xce
        rep #$30
        .a16
        .i16
        lda #$1234
        tcd
        lda #$0345
        tcs
        lda #$7E7E
        pha
        plb
        plb
        ldx #$ABCD
        ldy #$5678
        lda #$BEEF
        sep #$C9                ; N V D C
        sta f:READY             ; last: A and the flags are set
        jml Sa1Spin

Sa1Second:
        .a8
        .i8
        sta f:AKEPT             ; A low before anything changes it
        lda #$FF                ; (N set and Z clear, as they were)
        sta CIWP                ; the release closed I-RAM to the SA-1
        lda f:AKEPT
        sta OUT
        php
        pla
        sta OUT+2
        xba
        sta OUT+1
        tsc
        sta OUT+3
        xba
        sta OUT+4
        tdc
        sta OUT+5
        xba
        sta OUT+6
        phb
        pla
        sta OUT+7
        phk
        pla
        sta OUT+8
        clc
        xce                     ; native; the carry holds E
        lda #0
        rol a
        sta OUT+13
        rep #$10
        .i16
        stx OUT+9
        sty OUT+11
        lda #$A5
        sta DONE
@idle:  bra @idle
        .i16

.segment "BANK1"
Sa1Spin:
        bra Sa1Spin

        QVL_VECTORS
