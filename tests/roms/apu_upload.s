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

; Waits until port 0 reads A; fails with `code` after 65535 tries. X is used.
.macro WAIT_ECHO code
        .local loop, done
        ldx #$FFFF
loop:   cmp APUIO0
        beq done
        dex
        bne loop
        QVL_FAIL code
done:
.endmacro

.segment "CODE"
Reset:
        QVL_INIT

        ; The boot program announces itself with $AA on port 0 and $BB on port 1.
        ldx #$FFFF
Announce:
        lda APUIO0
        cmp #$AA
        bne NotYet
        lda APUIO1
        cmp #$BB
        beq Announced
NotYet:
        dex
        bne Announce
        QVL_FAIL 1
Announced:
        ; Block: destination on ports 2/3, non-zero port 1, $CC on port 0.
        lda #<SPC_LOAD
        sta APUIO2
        lda #>SPC_LOAD
        sta APUIO3
        lda #$01
        sta APUIO1
        lda #$CC
        sta APUIO0
        WAIT_ECHO 2

        ; Each byte on port 1, its index on port 0, then wait for the echo.
        ldy #$0000
UploadByte:
        lda SpcProgram,y
        sta APUIO1
        tya
        sta APUIO0
        WAIT_ECHO 3
        iny
        cpy #SPC_SIZE
        bne UploadByte

        ; Start: entry on ports 2/3, port 1 = 0, port 0 = last index + 2.
        lda #<SPC_LOAD
        sta APUIO2
        lda #>SPC_LOAD
        sta APUIO3
        stz APUIO1
        tya
        inc a
        sta APUIO0
        WAIT_ECHO 4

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
