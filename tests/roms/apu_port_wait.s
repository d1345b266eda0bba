; The main CPU waits on the sound ports in several loop shapes while the
; sound CPU answers after delays of its own, and the beam position is taken
; the moment each wait ends (the polling shortcut must end every wait on the
; very turn a plain run ends it).
;
; The sound program takes each new value on its port 0 as a command c: it
; counts down port 1's value, puts c | $80 on port 1, counts down port 2's
; value, then puts c on ports 0 and 2.
;
; Results: $7E:0000 + 4 * n, for wait n from 0 to 21: H counter (low, high
; bit), V counter (low, high bit) latched right after the wait.
;   0-2   LDA $2140 / CMP # / BNE           3-5  BIT $2140 / BEQ (and LDA / CMP)
;   6-8   16-bit LDA $2140 / CMP # / BNE    9-10 LDA long
;   11-12 LDA dp, D = $2101                 13-14 a wait with a counter in RAM
;   15    the last command's answer after the counter ran out
;   16-21 16-bit again, with port 0's answer well after port 1's
; $7E:0080-$7E:0081: what was left of the counter in waits 13 and 14.
; Checks (FAIL code): 1-4 the upload (see spc_upload.inc), 5 port 0 is not
; the last command at the end.

.include "common.inc"
.include "spc_upload.inc"

QVL_HEADER "QUORVEL APU PORT WAIT", QVL_REGION_USA

SPC_LOAD = $0300
Counter = $0100

.segment "RODATA"
SpcProgram:
        .byte $E4, $F4          ; 0300 MOV A,$F4      the value there now is no command
        .byte $C4, $10          ; 0302 MOV $10,A
        .byte $E4, $F4          ; 0304 loop: MOV A,$F4
        .byte $64, $10          ; 0306 CMP A,$10
        .byte $F0, $FA          ; 0308 BEQ loop
        .byte $C4, $10          ; 030A MOV $10,A
        .byte $F8, $F5          ; 030C MOV X,$F5
        .byte $1D               ; 030E d1: DEC X
        .byte $D0, $FD          ; 030F BNE d1
        .byte $E4, $10          ; 0311 MOV A,$10
        .byte $08, $80          ; 0313 OR A,#$80
        .byte $C4, $F5          ; 0315 MOV $F5,A
        .byte $F8, $F6          ; 0317 MOV X,$F6
        .byte $1D               ; 0319 d2: DEC X
        .byte $D0, $FD          ; 031A BNE d2
        .byte $E4, $10          ; 031C MOV A,$10
        .byte $C4, $F4          ; 031E MOV $F4,A
        .byte $C4, $F6          ; 0320 MOV $F6,A
        .byte $2F, $E0          ; 0322 BRA loop
SpcProgramEnd:
SPC_SIZE = SpcProgramEnd - SpcProgram

; Delays on ports 1 and 2, then the command on port 0.
.macro ASK c, d1, d2
        lda #d1
        sta APUIO1
        lda #d2
        sta APUIO2
        lda #c
        sta APUIO0
.endmacro

.define LATCH QVL_LATCH_HV

.macro WAIT_CMP c
        .local w
w:      lda APUIO0
        cmp #c
        bne w
.endmacro

; c odd, the value before it even.
.macro WAIT_BIT c
        .local w
        lda #$01
w:      bit APUIO0
        beq w
.endmacro

; Ports 0 and 1 together: port 1 changes first.
.macro WAIT_WORD c
        .local w
        rep #$20
        .a16
w:      lda APUIO0
        cmp #((c | $80) << 8) | c
        bne w
        sep #$20
        .a8
.endmacro

.macro WAIT_LONG c
        .local w
w:      lda f:$002140
        cmp #c
        bne w
.endmacro

; Through a direct page off a page boundary (its extra cycle).
.macro WAIT_DP c
        .local w
        pea $2101
        pld
w:      lda $3F
        cmp #c
        bne w
        pea $0000
        pld
.endmacro

; Gives up after 255 turns; what is left of the count goes to result byte r.
.macro WAIT_COUNTED c, r
        .local w, done
        lda #$FF
        sta Counter
w:      lda APUIO0
        cmp #c
        beq done
        dec Counter
        bne w
done:   lda Counter
        sta f:QVL_RESULTS + r
.endmacro

.segment "CODE"
Reset:
        QVL_INIT

        SPC_UPLOAD SpcProgram, SPC_SIZE, SPC_LOAD
        QVL_WAIT_VBLANK_START   ; the sound program has taken its first value

        ASK $20, 1, 1
        WAIT_CMP $20
        LATCH 0
        ASK $22, 60, 3
        WAIT_CMP $22
        LATCH 1
        ASK $24, 250, 200
        WAIT_CMP $24
        LATCH 2
        ASK $25, 1, 1
        WAIT_BIT $25
        LATCH 3
        ASK $26, 3, 3
        WAIT_CMP $26
        LATCH 4
        ASK $27, 90, 7
        WAIT_BIT $27
        LATCH 5
        ASK $28, 1, 1
        WAIT_WORD $28
        LATCH 6
        ASK $2A, 40, 40
        WAIT_WORD $2A
        LATCH 7
        ASK $2C, 200, 3
        WAIT_WORD $2C
        LATCH 8
        ASK $2E, 17, 2
        WAIT_LONG $2E
        LATCH 9
        ASK $30, 150, 150
        WAIT_LONG $30
        LATCH 10
        ASK $32, 5, 9
        WAIT_DP $32
        LATCH 11
        ASK $34, 120, 60
        WAIT_DP $34
        LATCH 12
        ASK $36, 2, 2
        WAIT_COUNTED $36, $80
        LATCH 13
        ASK $38, 250, 250
        WAIT_COUNTED $38, $81
        LATCH 14
        WAIT_CMP $38
        LATCH 15
        ; More of the 16-bit wait, where port 1 alone changes in one turn.
        ASK $3A, 7, 30
        WAIT_WORD $3A
        LATCH 16
        ASK $3C, 13, 30
        WAIT_WORD $3C
        LATCH 17
        ASK $3E, 77, 30
        WAIT_WORD $3E
        LATCH 18
        ASK $40, 130, 30
        WAIT_WORD $40
        LATCH 19
        ASK $42, 222, 30
        WAIT_WORD $42
        LATCH 20
        ASK $44, 31, 30
        WAIT_WORD $44
        LATCH 21

        lda APUIO0
        cmp #$44
        beq Answered
        QVL_FAIL 5
Answered:
        QVL_PASS

        QVL_VECTORS
