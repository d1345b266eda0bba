; The SA-1's view of BW-RAM through its banks: $40-$4F and, mirrored on,
; $50-$5F (32 KB here, so every bank repeats it from $0000 and $8000); banks
; $F0-$FF are ROM (the fourth megabyte's slot), where a write changes
; nothing. Bytes at $7E:0000 (expected in Expected):
;   0  the SA-1's read of $50:0000 ($40:0000 = $C5)
;   1  of $5C:0000 ($C5)
;   2  of $5D:8001 ($40:0001 = $3A)
;   3  $F0:0000 after the SA-1 wrote $AA there, as it read before (1 if so)
;   4  $FC:0000 the same
;   5  the console's read of $40:0002 after the SA-1 wrote $7B to $5F:0002
;   6  I-RAM $0300 after the SA-1 ran a routine in BW-RAM through $40:1000
;      and through $51:1000 (INC $0300; RTL): 2
; Failed checks: 1 the SA-1 timed out, 100 + i byte i wrong.

.include "common.inc"
.include "sa1.inc"

SA1_HEADER "SA1 BWRAM BANKS", $34, $05

DONE  = $3310                   ; SA-1 results in I-RAM page 3
S_50  = $3311
S_5C  = $3312
S_5D  = $3313
S_F0  = $3314
S_FC  = $3315
COUNT = 7

.segment "CODE"
Reset:
        QVL_INIT
        SA1_CONSOLE_UNPROTECT
        stz DONE
        stz $3300
        lda #$C5
        sta f:$400000
        lda #$3A
        sta f:$400001
        lda #$00
        sta f:$400002
        ldx #0
@copy:  lda Routine,x
        sta f:$401000,x
        inx
        cpx #RoutineEnd - Routine
        bne @copy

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
        lda S_50
        sta f:QVL_RESULTS+0
        lda S_5C
        sta f:QVL_RESULTS+1
        lda S_5D
        sta f:QVL_RESULTS+2
        lda S_F0
        sta f:QVL_RESULTS+3
        lda S_FC
        sta f:QVL_RESULTS+4
        lda f:$400002
        sta f:QVL_RESULTS+5
        lda $3300
        sta f:QVL_RESULTS+6

        QVL_CHECK_RESULTS COUNT, Expected

Expected:
        .byte $C5, $C5, $3A, $01, $01, $7B, $02

; Copied to BW-RAM $40:1000 and run there by the SA-1.
Routine:
        inc a:$0300
        rtl
RoutineEnd:

; ---- SA-1 (emulation mode) ----------------------------------------------------

; ROM byte at bank:0000 unchanged by a write of $AA: 1 to the result, else 0.
.macro ROM_KEEPS bank, result
        .local same
        lda f:bank << 16
        tay
        lda #$AA
        sta f:bank << 16
        tya
        ldx #0
        cmp f:bank << 16
        bne same
        inx
same:   stx result
.endmacro

Sa1Start:
        .a8
        .i8
        SA1_UNPROTECT
        lda f:$500000
        sta S_50
        lda f:$5C0000
        sta S_5C
        lda f:$5D8001
        sta S_5D
        ROM_KEEPS $F0, S_F0
        ROM_KEEPS $FC, S_FC
        lda #$7B
        sta f:$5F0002
        jsl $401000
        jsl $511000
        lda #$A5
        sta DONE
@idle:  bra @idle

        QVL_VECTORS
