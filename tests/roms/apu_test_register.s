; The sound CPU's test register $F0. A measuring loop runs under twelve
; settings of the wait-state bits and counts its turns between two outputs
; of timer 0 (target 0: 256 x 128 timer steps); the counts must lie within
; one of what the console gives. Then: bit 1 clear drops writes to RAM; a
; write to $F0 with the P flag set is ignored; bit 0 set or bit 3 clear
; stops the timers, which count again once both are back.
; Bit 2 takes RAM off the bus while the sound CPU runs on: code the main
; CPU puts in the ports ($F2 $F3 are the DSP address $8F and DSP register
; $0F = $0E, then the ports $F0 $FA $30 $F5) runs MOV $F0,#$0E (bit 2 on)
; and MOV $F5,$30, which sends $30, the operand fetched last, not RAM's $77;
; then $F8-$FF read zero, NOPs, and from $0100 every fetch gives that $00
; again, up to the boot program, which runs: it announces $AA/$BB. An upload
; through it to $0000-$00F0 (the boot program's pointer, read from the bus,
; is $0000 too) ends with $0A to $F0, bit 2 off, and starts the program
; again, which sends $5A and sets speed setting 2: the sound CPU freezes and
; never sends $EE.
; Results (words at $7E:0000): 12 counts, then the RAM byte after a dropped
; write ($AA), the RAM byte after a write under an ignored $F0 ($55), the
; timer-2 outputs after 192 cycles stopped by bit 0, by bit 3, and running,
; and 0 for the start of the bit 2 part; at $7E:0040 what port 1 showed
; after the code in the ports ($30).
; FAIL codes: 1-4 upload (spc_upload.inc), 5 a result not sent, 16+k result
; k out of range, 41 port 1 not $30, 42 no $AA/$BB from the boot program,
; 43 no $5A, 44 the sound CPU went on at speed setting 2.

.include "common.inc"
.include "spc_upload.inc"
.include "apu_results.inc"

QVL_HEADER "QUORVEL APU TEST REG", QVL_REGION_USA

SPC_LOAD = $0200
RESULTS = 18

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

        ; Bit 2: code in the registers, RAM off the bus, the boot program.
        .byte $8F, $77, $30     ; MOV $30,#$77
        .byte $8F, $80, $F1     ; MOV $F1,#$80   boot program mapped, timers off
        .byte $E4, $FD          ; MOV A,$FD      timer outputs read, so zero
        .byte $E4, $FE          ; MOV A,$FE
        .byte $E4, $FF          ; MOV A,$FF
        .byte $8F, $00, $F8     ; MOV $F8,#0
        .byte $8F, $00, $F9     ; MOV $F9,#0
        DSP_WRITE $0F, $0E
        .byte $8F, $8F, $F2     ; MOV $F2,#$8F   $F2 reads $8F, $F3 $0E
        .byte $E8, $00          ; MOV A,#0
        .byte $FD               ; MOV Y,A
        .byte $3F, <SPC_AT(Send), >SPC_AT(Send)
Ports:  .byte $E4, $F7          ; MOV A,$F7      the main CPU writes port 3 last
        .byte $68, $F5          ; CMP A,#$F5
        .byte $D0, SPC_REL(Ports) ; BNE Ports
        .byte $5F, $F2, $00     ; JMP !$00F2

        ; Started again through the boot program, bit 2 off.
Continue: .byte $8F, $5A, $F4   ; MOV $F4,#$5A
        .byte $8F, $8A, $F0     ; MOV $F0,#$8A   speed setting 2: frozen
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
        .word $AA, $AA, $55, $55, 0, 0, 0, 0, 12, 13, 0, 0

; Sound RAM $0000-$00F0 as the upload leaves it: $0A to the test register last.
Page0:  .res $F0, 0
        .byte $0A

        SPC_RESULTS_START
        QVL_WAIT_VBLANK_START   ; the sound CPU has seen the last result's ack
        lda #$F0
        sta APUIO0
        lda #$FA
        sta APUIO1
        lda #$30
        sta APUIO2
        lda #$F5
        sta APUIO3
        ldx #$FFFF
@port1: lda APUIO1
        bne @sent
        dex
        bne @port1
@sent:  sta f:QVL_RESULTS + $40
        cmp #$30
        beq @ran
        QVL_FAIL 41
@ran:   ldy #30                 ; the NOPs up to $FFC0 take about 8 frames
@boot:  lda APUIO0
        cmp #$AA
        bne @later
        lda APUIO1
        cmp #$BB
        beq @booted
@later: QVL_WAIT_VBLANK_START
        dey
        bne @boot
        QVL_FAIL 42
@booted:
        SPC_UPLOAD Page0, $F1, $0000, SPC_AT(Continue)
        lda #$5A
        WAIT_ECHO 43
        ldy #3
@frame: QVL_WAIT_VBLANK_START
        dey
        bne @frame
        lda APUIO0
        cmp #$5A
        beq @frozen
        QVL_FAIL 44
@frozen:
        QVL_PASS

        QVL_VECTORS
