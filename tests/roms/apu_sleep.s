; The sound CPU's SLEEP halts it for good with PC past the opcode: the
; uploaded program puts $5A on port 0, sleeps, and would put $A5 there if
; it ever went on. The main CPU checks port 0 a few frames later.
; FAIL codes: 1-4 upload (spc_upload.inc), 5 no marker, 6 the program went
; on past SLEEP.

.include "common.inc"
.include "spc_upload.inc"

QVL_HEADER "QUORVEL APU SLEEP", QVL_REGION_USA

SPC_LOAD = $0300

.segment "RODATA"
SpcProgram:
        .byte $8F, $5A, $F4     ; MOV $F4,#$5A
        .byte $EF               ; SLEEP
        .byte $8F, $A5, $F4     ; MOV $F4,#$A5
        .byte $2F, $FE          ; BRA *
SpcProgramEnd:
SPC_SIZE = SpcProgramEnd - SpcProgram

.segment "CODE"
Reset:
        QVL_INIT
        SPC_UPLOAD SpcProgram, SPC_SIZE, SPC_LOAD
        lda #$5A
        WAIT_ECHO 5
        ldy #3
@frame: QVL_WAIT_VBLANK_START
        dey
        bne @frame
        lda APUIO0
        cmp #$5A
        beq @halted
        QVL_FAIL 6
@halted:
        QVL_PASS

        QVL_VECTORS
