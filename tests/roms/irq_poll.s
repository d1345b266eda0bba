; The CPU looks at NMI and IRQ just before the last cycle of each
; instruction. A change of I by CLI, SEI, REP, SEP or PLP, made in the last
; cycle, shows one instruction late; the I that RTI pulls acts at once.
;
; Each I-flag case runs with an IRQ pending (a V timer line passed with I
; set, TIMEUP unread), A = 0, then the instruction, then INC A three times;
; the handler notes A and the P it pushed.
;
; Results ($7E:0000 ..):
;   $00/$01   REP #$04: A, pushed P (1: one INC A ran first; I clear)
;   $02/$03   PLP of a P with I clear: A, P (1; I clear)
;   $04/$05   CLI: A, P (1; I clear)
;   $06/$07   CLI, SEI: A, P (0: taken after SEI; I set, SEI's change made)
;   $08/$09   REP #$04, SEP #$04: A, P (0; I set)
;   $0A/$0B   RTI pulling a P with I clear: A, P (0: before the INC A at
;             the return address; I clear)
;   $10 + k   k = 0-7: dots from the H timer position (dot 200 + k of line
;             120 + 4k) to the H counter latched by the last LDA $2137 of a
;             chain of them (30 clocks each) before the handler ran. The
;             latch is the instruction's last cycle and the flag rises 14
;             clocks (three dots and a half) into the timer's dot: an IRQ
;             that comes due in the last cycle waits for the next
;             instruction, so every phase gives 3 to 10 (taking it at once
;             would give 2 in some phase).
; Verdict "PASS" when every value holds.

.include "common.inc"

QVL_HEADER "IRQ POLL", QVL_REGION_USA

.segment "BSS"
line:   .res 1
seenA:  .res 1
seenP:  .res 1
target: .res 1
mode:   .res 1                  ; the handler notes 0: A, 1: the latched H;
                                ; 2: turns on the H timer

; Fails with code unless the result byte is value.
.macro CHECK_BYTE slot, value, code
        .local ok
        lda f:QVL_RESULTS + (slot)
        cmp #(value)
        beq ok
        QVL_FAIL code
ok:
.endmacro

; Fails with code unless the I bit of the result byte is value.
.macro CHECK_I slot, value, code
        .local ok
        lda f:QVL_RESULTS + (slot)
        and #$04
        cmp #(value)
        beq ok
        QVL_FAIL code
ok:
.endmacro

; Raises the IRQ line with I set; A = 0 after it.
.macro PEND
        jsr Pend
.endmacro

; Stores what the handler saw at slot and slot + 1.
.macro NOTE slot
        sei
        lda seenA
        sta f:QVL_RESULTS + (slot)
        lda seenP
        sta f:QVL_RESULTS + (slot) + 1
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        stz mode

        PEND
        rep #$04
        inc a
        inc a
        inc a
        NOTE $00

        PEND
        pea $2000               ; P = $20 (M 8-bit, X 16-bit, I clear) on top
        plb                     ; (drop the $00 below it)
        plp
        inc a
        inc a
        inc a
        NOTE $02

        PEND
        cli
        inc a
        inc a
        inc a
        NOTE $04

        PEND
        cli
        sei
        inc a
        inc a
        inc a
        NOTE $06

        PEND
        rep #$04
        sep #$04
        inc a
        inc a
        inc a
        NOTE $08

        PEND
        phk
        pea .loword(@back)
        lda #$20                ; P: M 8-bit, X 16-bit, I clear
        pha
        lda #$00
        rti
@back:  inc a
        inc a
        inc a
        NOTE $0A

        ; The last cycle: a chain of LDA $2137, each latching in its last
        ; cycle, runs across the H timer position. It starts at the same
        ; point of the line in every phase: after a WAI woken by a V timer
        ; interrupt at the line's start, whose handler turns on the H timer.
        ldx #$0000
@phase: txa
        clc
        adc #200
        sta target
        sta HTIMEL
        stz HTIMEH
        txa
        asl a
        asl a
        adc #120
        sta VTIMEL
        stz VTIMEH
        dec a
        jsr WaitLine            ; the line before
        lda #2
        sta mode
        lda #$20
        sta NMITIMEN
        cli
        wai
        .repeat 40
        lda SLHV
        .endrepeat
        sei
        stz NMITIMEN
        lda TIMEUP
        lda seenA               ; the latched H counter (low byte)
        sec
        sbc target
        sta f:QVL_RESULTS + $10, x
        inx
        cpx #8
        beq @done
        jmp @phase
@done:

        CHECK_BYTE $00, $01, 1
        CHECK_BYTE $02, $01, 2
        CHECK_BYTE $04, $01, 3
        CHECK_BYTE $06, $00, 4
        CHECK_BYTE $08, $00, 5
        CHECK_BYTE $0A, $00, 6
        CHECK_I $01, $00, 7
        CHECK_I $03, $00, 8
        CHECK_I $05, $00, 9
        CHECK_I $07, $04, 10
        CHECK_I $09, $04, 11
        CHECK_I $0B, $00, 12
        ldx #$0000
@check: lda f:QVL_RESULTS + $10, x
        cmp #3
        bcs @low
        QVL_FAIL 13
@low:   cmp #11
        bcc @high
        QVL_FAIL 14
@high:  inx
        cpx #8
        bne @check
        QVL_PASS

; Arms the V timer for line 40 with I set, waits until line 41 has begun
; (the line stays raised: TIMEUP is not read), and returns with A = 0.
Pend:
        sei
        lda #40
        sta VTIMEL
        stz VTIMEH
        lda #$20
        sta NMITIMEN
        lda #41
        jsr WaitLine
        lda #$00
        rts

; Waits for line A (below 256) of the V counter, coming from another line.
WaitLine:
        QVL_WAIT_LINE_FROM_ANOTHER line

; Notes A and the pushed P, or (with the H timer on) the latched H counter.
IrqHandler:
        sta seenA
        lda 1, s
        sta seenP
        lda mode
        beq @plain
        cmp #2
        bne @latch
        lda TIMEUP              ; the line's start: on to the H timer
        lda #1
        sta mode
        lda #$30
        sta NMITIMEN
        rti
@latch: lda STAT78
        lda OPHCT
        sta seenA
        lda OPHCT
@plain: lda TIMEUP
        stz NMITIMEN
        rti

        QVL_VECTORS
