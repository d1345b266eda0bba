; Controller ports: every frame, after the automatic read, one record of
; what the console sees, at $7E:0100 + 32 * (n mod 64) for the n-th frame
; (n from 0; $7E:0010 holds the number of records written):
;   +0-7   $4218-$421F, the automatic read
;   +8, +9 $4016 and $4017 read once with the latch held at 1
;   +10-13 port 1, data bit 0 of 32 serial reads, 8 per byte, first read in bit 7
;   +14-17 port 1, data bit 1
;   +18-21 port 2, data bit 0
;   +22-25 port 2, data bit 1
; The I/O lines ($4201 bits 6 and 7) are high for the automatic read and the
; first 16 serial reads and low for the last 16, as a multi-player adapter
; wants them for its pad pairs.

.include "common.inc"

QVL_HEADER "INPUT PORTS", QVL_REGION_USA

COUNT = $10     ; word
REC   = $12     ; word: where the bytes of this frame go
ACC   = $14     ; 4 bytes: the bit streams being shifted in
LEFT  = $18     ; serial bytes still to read

.segment "CODE"
Reset:
        QVL_INIT
        rep #$20
        .a16
        stz COUNT
        sep #$20
        .a8
        QVL_AUTO_READ_ON

Frame:
        QVL_WAIT_AUTO_READ
        rep #$20
        .a16
        lda COUNT
        and #$003F
        asl
        asl
        asl
        asl
        asl
        clc
        adc #$0100
        sta REC
        sep #$20
        .a8
        ldy #$0000
:       lda JOY1L,y
        sta (REC),y
        iny
        cpy #$0008
        bne :-
        lda #$01                ; latch held: one read of each port
        sta JOYSER0
        lda JOYSER0
        sta (REC),y
        iny
        lda JOYSER1
        sta (REC),y
        stz JOYSER0
        lda #$04
        sta LEFT
ByteLoop:
        lda LEFT
        cmp #$02
        bne :+
        lda #$3F                ; I/O lines low for the second half
        sta WRIO
:       ldx #$0008
BitLoop:
        lda JOYSER0
        lsr a
        rol ACC
        lsr a
        rol ACC+1
        lda JOYSER1
        lsr a
        rol ACC+2
        lsr a
        rol ACC+3
        dex
        bne BitLoop
        ldy #10
        lda ACC
        sta (REC),y
        ldy #14
        lda ACC+1
        sta (REC),y
        ldy #18
        lda ACC+2
        sta (REC),y
        ldy #22
        lda ACC+3
        sta (REC),y
        rep #$20
        .a16
        inc REC
        sep #$20
        .a8
        dec LEFT
        bne ByteLoop
        lda #$FF
        sta WRIO
        rep #$20
        .a16
        inc COUNT
        sep #$20
        .a8
        jmp Frame

        QVL_VECTORS
