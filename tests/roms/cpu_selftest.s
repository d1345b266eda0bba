; Processor self-test: arithmetic (binary and decimal, 8 and 16 bits), shifts,
; transfers, the stack instructions, calls and returns, branches, every data
; addressing mode, block moves, bit tests, indirect jumps, BRK/COP in both
; modes, emulation-mode stack wrap and WDM. Expected values follow the
; 65C816 data sheet.
; Results: $7E:0000 word = number of the last check passed.
; Verdict: PASS, or FAIL with the number of the first failed check.

.include "common.inc"
QVL_HEADER "CPU SELFTEST", QVL_REGION_USA

PROGRESS = $0000
SCRATCH  = $0200        ; scratch bytes in low work RAM
DATA     = $0300        ; $A0..$A7 for the addressing-mode checks
BRKSEEN  = $0250
COPSEEN  = $0251
EBRKSEEN = $0252

; Records check n as passed, keeping A, P and the stack as they were. Written
; as raw bytes so that it assembles alike in every register width, and it
; runs alike in native and emulation mode (8-bit accumulator).
.macro PASSED n
        .byte $08                       ; php
        .byte $E2, $20                  ; sep #$20
        .byte $48                       ; pha
        .byte $A9, <(n)                 ; lda #<n
        .byte $8F                       ; sta long
        .faraddr QVL_RESULTS + PROGRESS
        .byte $A9, >(n)                 ; lda #>n
        .byte $8F
        .faraddr QVL_RESULTS + PROGRESS + 1
        .byte $68                       ; pla
        .byte $28                       ; plp
.endmacro

; After a comparison: fail with check n unless Z is set.
.macro EXPECT n
        beq :+
        pea n
        jmp Fail
:       PASSED n
.endmacro

; Fail with check n unless the branch condition given holds.
.macro EXPECT_BRANCH br, n
        br :+
        pea n
        jmp Fail
:       PASSED n
.endmacro

.segment "CODE"
Reset:
        QVL_INIT                ; A8 X16, D=0, DB=0
        rep #$20
        .a16
        stz PROGRESS
        sep #$20
        .a8

; ---- loads, stores, mirrors ----------------------------------------------
        lda #$5A
        cmp #$5A
        EXPECT 1
        sta SCRATCH
        lda #$00
        lda SCRATCH
        cmp #$5A
        EXPECT 2
        lda #$C3
        sta f:$7E0000 + SCRATCH + 1
        lda SCRATCH + 1         ; bank 0 low RAM mirrors $7E
        cmp #$C3
        EXPECT 3

; ---- binary arithmetic ----------------------------------------------------
        clc
        lda #$7F
        adc #$01
        EXPECT_BRANCH bvs, 4
        cmp #$80
        EXPECT 5
        clc
        lda #$FF
        adc #$01
        EXPECT_BRANCH bcs, 6
        cmp #$00
        EXPECT 7
        sec
        lda #$50
        sbc #$F0
        EXPECT_BRANCH bcc, 8    ; borrow
        EXPECT_BRANCH bvc, 9
        cmp #$60
        EXPECT 63
        sec
        lda #$80
        sbc #$01
        EXPECT_BRANCH bvs, 10
        cmp #$7F
        EXPECT 64
        lda #$10
        cmp #$20
        EXPECT_BRANCH bcc, 60
        cmp #$10
        EXPECT_BRANCH bcs, 61

; ---- decimal arithmetic ---------------------------------------------------
        sed
        clc
        lda #$19
        adc #$28
        cmp #$47
        EXPECT 11
        clc
        lda #$99
        adc #$01
        EXPECT_BRANCH bcs, 12
        cmp #$00
        EXPECT 65
        sec
        lda #$42
        sbc #$13
        cmp #$29
        EXPECT 13
        sec
        lda #$00
        sbc #$01
        EXPECT_BRANCH bcc, 14
        cmp #$99
        EXPECT 66
        rep #$20
        .a16
        clc
        lda #$1999
        adc #$0001
        cmp #$2000
        EXPECT 16
        sec
        lda #$1000
        sbc #$0001
        cmp #$0999
        EXPECT 62
        cld
        clc
        lda #$1234
        adc #$1111
        cmp #$2345
        EXPECT 15
        clc
        lda #$7FFF
        adc #$0001
        EXPECT_BRANCH bvs, 59
        sep #$20
        .a8

; ---- read-modify-write ----------------------------------------------------
        lda #$FF
        sta SCRATCH
        inc SCRATCH
        EXPECT 17
        dec SCRATCH
        lda SCRATCH
        cmp #$FF
        EXPECT 18
        lda #$81
        asl a
        EXPECT_BRANCH bcs, 19
        cmp #$02
        EXPECT 20
        lsr a
        EXPECT_BRANCH bcc, 21
        sec
        ror a                   ; $01 -> $80, C = 1
        EXPECT_BRANCH bcs, 22
        rol a                   ; $80 -> $01, C = 1
        cmp #$01
        EXPECT 23
        rep #$20
        .a16
        lda #$00FF
        sta SCRATCH + $10
        inc SCRATCH + $10
        lda SCRATCH + $10
        cmp #$0100
        EXPECT 24
        asl SCRATCH + $10
        lda SCRATCH + $10
        cmp #$0200
        EXPECT 25
        sep #$20
        .a8
        lda #$0F
        sta SCRATCH
        lda #$F0
        tsb SCRATCH             ; Z from A & M = 0
        EXPECT 45
        lda SCRATCH
        cmp #$FF
        EXPECT 67
        lda #$0F
        trb SCRATCH
        EXPECT_BRANCH bne, 46
        lda SCRATCH
        cmp #$F0
        EXPECT 68

; ---- index registers and transfers ----------------------------------------
        ldx #$1234
        sep #$10                ; 8-bit index registers drop their high bytes
        .i8
        rep #$10
        .i16
        cpx #$0034
        EXPECT 26
        ldy #$FFFF
        iny
        EXPECT 27
        dey
        cpy #$FFFF
        EXPECT 28
        rep #$20
        .a16
        lda #$BEEF
        tax
        txy
        tya
        cmp #$BEEF
        EXPECT 29
        xba
        cmp #$EFBE
        EXPECT 30
        lda #$8000
        xba                     ; N and Z follow the new low byte ($80)
        EXPECT_BRANCH bmi, 57
        lda #$1234
        sep #$20
        .a8
        lda #$56                ; the hidden high byte stays
        rep #$20
        .a16
        cmp #$1256
        EXPECT 58
        lda #SCRATCH
        tcd                     ; D = $0200
        sep #$20
        .a8
        lda #$77
        sta $10                 ; direct page: $0210
        lda SCRATCH + $10
        cmp #$77
        EXPECT 31
        rep #$20
        .a16
        tdc
        cmp #SCRATCH
        EXPECT 69
        lda #$0000
        tcd
        sep #$20
        .a8

; ---- stack ------------------------------------------------------------------
        rep #$20
        .a16
        lda #$1357
        pha
        lda #$0000
        pla
        cmp #$1357
        EXPECT 32
        sep #$20
        .a8
        sec
        php
        clc
        plp
        EXPECT_BRANCH bcs, 33
        rep #$20
        .a16
        pea $ABCD
        pla
        cmp #$ABCD
        EXPECT 34
        lda #$2468
        sta a:$0010
        pei ($10)
        pla
        cmp #$2468
        EXPECT 37
        per PerMark
PerMark:
        pla
        cmp #.loword(PerMark)
        EXPECT 38
        lda #$4242
        pha
        lda #$0000
        lda $01,s
        cmp #$4242
        EXPECT 39
        pla
        lda #$5566
        sta DATA + $10
        pea DATA + $0E
        ldy #$0002
        lda ($01,s),y
        cmp #$5566
        EXPECT 40
        pla
        lda #$1200
        tcd
        phd
        lda #$0000
        tcd
        pld
        tdc
        cmp #$1200
        EXPECT 36
        lda #$0000
        tcd
        sep #$20
        .a8
        lda #$7E
        pha
        plb
        phb
        pla
        cmp #$7E
        EXPECT 70
        phk
        plb
        phb
        pla
        cmp #$00
        EXPECT 35

; ---- calls, returns and branches -------------------------------------------
        lda #$00
        jsr SetA11
        cmp #$11
        EXPECT 41
        jsl FarGetBank
        cmp #$01
        EXPECT 42
        bra :+
        pea 43
        jmp Fail
:       brl :+
        pea 44
        jmp Fail
:       lda #$00
        EXPECT_BRANCH beq, 71
        lda #$80
        EXPECT_BRANCH bmi, 72
        EXPECT_BRANCH bne, 73
        lda #$01
        EXPECT_BRANCH bpl, 74

; ---- addressing modes -------------------------------------------------------
        ldx #$0000
@fill:  txa
        clc
        adc #$A0
        sta DATA,x
        inx
        cpx #8
        bne @fill
        rep #$20
        .a16
        lda #DATA
        sta SCRATCH + $20       ; (dp) pointer -> DATA
        lda #DATA + 6
        sta SCRATCH + $22       ; (dp,X) pointer with X = 2
        lda #DATA
        sta SCRATCH + $30       ; [dp] pointer -> $7E:DATA
        sep #$20
        .a8
        lda #$7E
        sta SCRATCH + $32
        rep #$20
        .a16
        lda #SCRATCH
        tcd                     ; D = $0200
        sep #$20
        .a8
        ldx #$0002
        ldy #$0004
        lda #$99
        sta SCRATCH + $12
        lda $10,x               ; $0212
        cmp #$99
        EXPECT 80
        lda ($20)
        cmp #$A0
        EXPECT 81
        lda ($20),y
        cmp #$A4
        EXPECT 82
        lda [$30]
        cmp #$A0
        EXPECT 83
        lda [$30],y
        cmp #$A4
        EXPECT 84
        lda ($20,x)             ; pointer at $0222
        cmp #$A6
        EXPECT 85
        lda DATA,x
        cmp #$A2
        EXPECT 86
        lda DATA,y
        cmp #$A4
        EXPECT 87
        lda f:$7E0000 + DATA,x
        cmp #$A2
        EXPECT 88
        ldx #$0007
        lda $7E0000 + DATA - 1,x
        cmp #$A6
        EXPECT 89
        rep #$20
        .a16
        lda #$0000
        tcd
        sep #$20
        .a8

; ---- block moves --------------------------------------------------------------
        rep #$30
        .a16
        .i16
        lda #$0003
        ldx #DATA
        ldy #DATA + $100
        mvn #$7E, #$7E
        cmp #$FFFF
        EXPECT 90
        cpx #DATA + 4
        EXPECT 91
        cpy #DATA + $104
        EXPECT 92
        lda DATA + $102         ; DB is now $7E: the same bytes
        cmp #$A3A2
        EXPECT 93
        lda #$0003
        ldx #DATA + 3
        ldy #DATA + $203
        mvp #$7E, #$7E
        cpx #DATA - 1
        EXPECT 94
        lda DATA + $200
        cmp #$A1A0
        EXPECT 95
        sep #$20
        .a8
        phk
        plb

; ---- bit tests -------------------------------------------------------------------
        lda #$C0
        sta SCRATCH
        lda #$00
        bit SCRATCH
        EXPECT_BRANCH bmi, 47
        EXPECT_BRANCH bvs, 75
        EXPECT_BRANCH beq, 76
        clv
        lda #$01
        bit #$C0                ; immediate: Z only
        EXPECT_BRANCH bvc, 48
        EXPECT_BRANCH beq, 77

; ---- indirect jumps ---------------------------------------------------------------
        rep #$20
        .a16
        lda #.loword(JmpTarget)
        sta a:$0240
        lda #.loword(JmlTarget)
        sta a:$0244
        sep #$20
        .a8
        lda #^JmlTarget
        sta a:$0246
        jmp ($0240)
        pea 49
        jmp Fail
JmpTarget:
        PASSED 49
        ldx #$0002
        jmp (JumpTable,x)
        pea 50
        jmp Fail
JumpTarget2:
        PASSED 50
        jml [$0244]
        pea 51
        jmp Fail
AfterJml:
        PASSED 51

; ---- software interrupts ----------------------------------------------------------
        stz BRKSEEN
        stz COPSEEN
        stz EBRKSEEN
        brk
        .byte $00               ; signature byte, skipped by the return
        lda BRKSEEN
        cmp #$01
        EXPECT 52
        cop $00
        lda COPSEEN
        cmp #$01
        EXPECT 53

; ---- emulation mode ---------------------------------------------------------------
        sec
        xce
        .i8
        ldx #$00
        txs                     ; S = $0100
        lda #$3C
        pha                     ; writes $0100, S wraps to $01FF
        tsx
        cpx #$FF
        EXPECT 54
        pla
        cmp #$3C
        EXPECT 78
        brk
        .byte $00
        lda EBRKSEEN
        cmp #$01
        EXPECT 55
        clc
        xce
        rep #$10
        .i16
        ldx #$1FFF
        txs

; ---- WDM is a two-byte no-op ------------------------------------------------------
        lda #$21
        .byte $42, $EA          ; WDM with a NOP as its operand byte
        cmp #$21
        EXPECT 56

        QVL_PASS

; Stores the failed check's number (on the stack) and stops.
Fail:
        clc
        xce
        rep #$30
        .a16
        .i16
        pla
        sep #$20
        .a8
        sta f:QVL_FAILCODE
        xba
        sta f:QVL_FAILCODE + 1
        lda #'F'
        sta f:QVL_VERDICT
        lda #'A'
        sta f:QVL_VERDICT + 1
        lda #'I'
        sta f:QVL_VERDICT + 2
        lda #'L'
        sta f:QVL_VERDICT + 3
:       bra :-

SetA11:
        lda #$11
        rts

JumpTable:
        .word 0
        .word .loword(JumpTarget2)

BrkHandler:
        pha
        lda #$01
        sta BRKSEEN
        pla
        rti

CopHandler:
        pha
        lda #$01
        sta COPSEEN
        pla
        rti

EmuIrqHandler:                  ; emulation BRK (and IRQ)
        pha
        lda #$01
        sta EBRKSEEN
        pla
        rti

.segment "BANK1"
FarGetBank:
        phk
        pla
        rtl
JmlTarget:
        jml AfterJml

        QVL_VECTORS
