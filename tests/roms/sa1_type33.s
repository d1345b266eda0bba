; Cartridge type $33 (ROM + SA-1, no BW-RAM battery) runs its SA-1: the
; SA-1 program writes $5A to I-RAM $0100, which the console reads at
; $00:3100 and copies to $7E:0000. Failed check 1: the SA-1 never ran.

.include "common.inc"
.include "sa1.inc"

SA1_HEADER "SA1 TYPE 33", $33, $00

.segment "CODE"
Reset:
        QVL_INIT
        SA1_CONSOLE_UNPROTECT
        stz $3100
        lda #<Sa1Start
        sta CRV
        lda #>Sa1Start
        sta CRV+1
        stz CCNT                ; release the SA-1
        ldx #$4000
@wait:
        lda $3100
        cmp #$5A
        beq @ran
        dex
        bne @wait
        QVL_FAIL 1
@ran:
        sta f:QVL_RESULTS
        QVL_PASS

Sa1Start:
        SA1_UNPROTECT
        lda #$5A
        sta $0100
@idle:
        bra @idle

        QVL_VECTORS
