; The sound CPU's test register $F0. A measuring loop runs under twelve
; settings of the wait-state bits and counts its turns between two outputs
; of timer 0 (target 0: 256 x 128 timer steps); the counts must lie within
; one of what the console gives. Then: bit 1 clear drops writes to RAM; a
; write to $F0 with the P flag set is ignored; bit 0 set or bit 3 clear
; stops the timers, which count again once both are back; bit 2 halts the
; sound CPU for good.
; Results (words at $7E:0000): 12 counts, then the RAM byte after a dropped
; write ($AA), the RAM byte after a write under an ignored $F0 ($55), the
; timer-2 outputs after 192 cycles stopped by bit 0, by bit 3, and running.
; FAIL codes: 1-4 upload (spc_upload.inc), 5 a result not sent, 16+k result
; k out of range, 40 the sound CPU went on after the halt.

.include "common.inc"
.include "spc_upload.inc"
.include "apu_results.inc"

QVL_HEADER "QUORVEL APU TEST REG", QVL_REGION_USA

SPC_LOAD = $0200
RESULTS = 17

.segment "RODATA"
SpcProgram:
        .byte $8F, $30, $F1     ; MOV $F1,#$30   ports cleared, timers off, boot program unmapped
        .byte $8F, $00, $FA     ; MOV $FA,#0     timer 0 target 0
        .byte $8F, $01, $10     ; MOV $10,#1     the word 1 at $10
        .byte $8F, $00, $11     ; MOV $11,#0
        .byte $8F, $01, $12     ; MOV $12,#1     result number
        .byte $8F, $00, $13     ; MOV $13,#0     setting index
Next:   .byte $F8, $13          ; MOV X,$13
        .byte $F5, <SPC_AT(Settings), >SPC_AT(Settings) ; MOV A,!Settings+X
        .byte $C4, $F0          ; MOV $F0,A
        .byte $8F, $00, $F1     ; MOV $F1,#0
        .byte $8F, $01, $F1     ; MOV $F1,#1     timer 0 restarted
        .byte $E8, $00          ; MOV A,#0
        .byte $FD               ; MOV Y,A
        ; The loop: ADDW from RAM, MOV X from $FD, BEQ back: eight RAM
        ; cycles and four internal ones a turn.
First:  .byte $7A, $10          ; ADDW YA,$10
        .byte $F8, $FD          ; MOV X,$FD
        .byte $F0, SPC_REL(First) ; BEQ First
        .byte $DA, $14          ; MOVW $14,YA
Second: .byte $7A, $10          ; ADDW YA,$10
        .byte $F8, $FD          ; MOV X,$FD
        .byte $F0, SPC_REL(Second) ; BEQ Second
        .byte $9A, $14          ; SUBW YA,$14
        .byte $8F, $0A, $F0     ; MOV $F0,#$0A   back to full speed
        .byte $3F, <SPC_AT(Send), >SPC_AT(Send) ; CALL Send
        .byte $AB, $13          ; INC $13
        .byte $78, 12, $13      ; CMP $13,#12
        .byte $D0, SPC_REL(Next) ; BNE Next

        ; Bit 1 clear: the write to $20 is dropped.
        .byte $8F, $AA, $20     ; MOV $20,#$AA
        .byte $8F, $08, $F0     ; MOV $F0,#$08
        .byte $8F, $55, $20     ; MOV $20,#$55
        .byte $8F, $0A, $F0     ; MOV $F0,#$0A
        .byte $E4, $20          ; MOV A,$20
        .byte $8D, $00          ; MOV Y,#0
        .byte $3F, <SPC_AT(Send), >SPC_AT(Send)

        ; P set: the same $F0 value written through !$00F0 is ignored.
        .byte $E8, $08          ; MOV A,#$08
        .byte $40               ; SETP
        .byte $C5, $F0, $00     ; MOV !$00F0,A
        .byte $20               ; CLRP
        .byte $8F, $55, $20     ; MOV $20,#$55
        .byte $E4, $20          ; MOV A,$20
        .byte $8D, $00          ; MOV Y,#0
        .byte $3F, <SPC_AT(Send), >SPC_AT(Send)

        ; Timer 2, target 1: stopped by bit 0, stopped by bit 3, running.
        .byte $8F, $01, $FC     ; MOV $FC,#1
        .byte $8F, $04, $F1     ; MOV $F1,#$04
        .byte $8F, $0B, $F0     ; MOV $F0,#$0B
        .byte $3F, <SPC_AT(Measure), >SPC_AT(Measure)
        .byte $8F, $02, $F0     ; MOV $F0,#$02
        .byte $3F, <SPC_AT(Measure), >SPC_AT(Measure)
        .byte $8F, $0A, $F0     ; MOV $F0,#$0A
        .byte $3F, <SPC_AT(Measure), >SPC_AT(Measure)

        ; Bit 2: halted, the marker never reaches port 0.
        .byte $8F, $0E, $F0     ; MOV $F0,#$0E
        .byte $8F, $EE, $F4     ; MOV $F4,#$EE
        .byte $2F, $FE          ; BRA *

        ; Clears timer 2's output, waits 192 cycles, sends what it counted.
Measure: .byte $E4, $FF         ; MOV A,$FF
        .byte $8D, 32           ; MOV Y,#32
Delay:  .byte $FE, SPC_REL(Delay) ; DBNZ Y,Delay
        .byte $E4, $FF          ; MOV A,$FF
        .byte $3F, <SPC_AT(Send), >SPC_AT(Send) ; Y is 0
        .byte $6F               ; RET

Send:   SPC_SEND_WORD
Settings:
        .byte $0A, $1A, $2A, $3A, $4A, $5A, $6A, $7A, $CA, $DA, $EA, $FA
SpcProgramEnd:
SPC_SIZE = SpcProgramEnd - SpcProgram

; What the console counts under each setting, plus or minus one.
Ranges:
        .word 2730, 2732, 1638, 1640, 909, 911, 481, 483
        .word 2048, 2050, 1365, 1367, 818, 820, 454, 456
        .word 818, 820, 682, 684, 511, 513, 341, 343
        .word $AA, $AA, $55, $55, 0, 0, 0, 0, 12, 13

        SPC_RESULTS_START
        ldy #3
@frame: QVL_WAIT_VBLANK_START
        dey
        bne @frame
        lda APUIO0
        cmp #RESULTS
        beq @halted
        QVL_FAIL 40
@halted:
        QVL_PASS

        QVL_VECTORS
