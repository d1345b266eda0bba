; Uploads a small program to the sound CPU through its boot program's port
; protocol, starts it and reads its results back through the ports.
;
; The sound program waits for a timer-2 match, puts 7 x 6 on port 1 and the
; marker $5A on port 0, then forever returns port 2 inverted on port 3.
;
; Results:
;   $7E:0000 byte  port 1 once the marker is there: 42
;   $7E:0001 byte  port 3 after $3C was written to port 2: $C3
; Checks (FAIL code): 1 no $AA/$BB announcement, 2 start of block not
; acknowledged, 3 a data byte not acknowledged, 4 start not acknowledged,
; 5 no marker, 6 wrong product, 7 port 3 never showed $C3.

.include "common.inc"
.include "spc_upload.inc"

QVL_HEADER "QUORVEL APU UPLOAD", QVL_REGION_USA

SPC_LOAD = $0300

.segment "RODATA"
SpcProgram:
        .byte $8F, $80, $FC     ; MOV $FC,#$80    timer 2 target
        .byte $8F, $04, $F1     ; MOV $F1,#$04    timer 2 on, boot program unmapped
        .byte $E4, $FF          ; wait: MOV A,$FF
        .byte $F0, $FC          ; BEQ wait
        .byte $E8, $07          ; MOV A,#7
        .byte $8D, $06          ; MOV Y,#6
        .byte $CF               ; MUL YA
        .byte $C4, $F5          ; MOV $F5,A
        .byte $8F, $5A, $F4     ; MOV $F4,#$5A
        .byte $E4, $F6          ; loop: MOV A,$F6
        .byte $48, $FF          ; EOR A,#$FF
        .byte $C4, $F7          ; MOV $F7,A
        .byte $2F, $F8          ; BRA loop
SpcProgramEnd:
SPC_SIZE = SpcProgramEnd - SpcProgram

.segment "CODE"
Reset:
        QVL_INIT

        SPC_UPLOAD SpcProgram, SPC_SIZE, SPC_LOAD

        lda #$5A
        WAIT_ECHO 5
        lda APUIO1
        sta f:QVL_RESULTS
        cmp #42
        beq ProductRight
        QVL_FAIL 6
ProductRight:
        lda #$3C
        sta APUIO2
        ldx #$FFFF
Inverted:
        lda APUIO3
        cmp #$C3
        beq SeenInverted
        dex
        bne Inverted
        QVL_FAIL 7
SeenInverted:
        sta f:QVL_RESULTS+1
        QVL_PASS

        QVL_VECTORS
