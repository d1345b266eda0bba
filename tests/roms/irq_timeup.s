; TIMEUP ($4211): set when the H/V timer condition is met whatever the I
; flag, cleared by a read and by turning the timers off, held until read.
;
; Results ($7E:0000 ..):
;   $00 byte  TIMEUP once the V timer line (50) has passed, interrupts masked
;   $01 byte  a second read right after it (clear)
;   $02 byte  TIMEUP after the V timer line (70) has passed and the timers
;             were turned off (clear)
;   $03 byte  interrupt entries of a V timer interrupt (line 150) whose
;             handler reads TIMEUP only on its third entry (3)
;   $10 + k   k = 0-12: dots from the H timer position (dot 20 + k of line
;             120 + 2k) to the counter latch right after a TIMEUP polling
;             loop saw the flag; the loop takes 13 dots a turn, so the
;             phases cover every position of the read in the loop
;   $20 + k   TIMEUP read again right after that loop saw the flag: clear in
;             every phase, also where the loop's read fell on the very
;             cycle of the condition (the read that sees the flag clears it)
; Verdict "PASS" when every value holds; a late flag (a poll that misses a
; condition met earlier in its own instruction) shows as a delay over 28.

.include "common.inc"

QVL_HEADER "IRQ TIMEUP", QVL_REGION_USA

MAX_DELAY = 28

.segment "BSS"
line:     .res 1
entries:  .res 1
target:   .res 1

; Fails with code unless (result byte & mask) == value.
.macro CHECK_BYTE slot, mask, value, code
        .local ok
        lda f:QVL_RESULTS + (slot)
        and #(mask)
        cmp #(value)
        beq ok
        QVL_FAIL code
ok:
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        stz entries
        jsr WaitVblankStart

        ; Masked: the flag still rises.
        lda #50
        sta VTIMEL
        stz VTIMEH
        lda #$20
        sta NMITIMEN
        lda #60
        jsr WaitLine
        lda TIMEUP
        sta f:QVL_RESULTS + $00
        lda TIMEUP
        sta f:QVL_RESULTS + $01

        ; Turning the timers off clears it.
        lda #70
        sta VTIMEL
        lda #80
        jsr WaitLine
        stz NMITIMEN
        lda TIMEUP
        sta f:QVL_RESULTS + $02

        ; Unread, the line stays up: the handler is entered again at once.
        lda #150
        sta VTIMEL
        lda #$20
        sta NMITIMEN
        cli
        lda #160
        jsr WaitLine
        sei
        lda entries
        sta f:QVL_RESULTS + $03

        ; Polling TIMEUP: each phase of the condition against the loop.
        ldx #$0000
@phase: txa
        clc
        adc #20
        sta target
        sta HTIMEL
        stz HTIMEH
        txa
        asl a
        adc #120
        sta VTIMEL
        stz VTIMEH
        dec a
        jsr WaitLine            ; on the line before
        lda #$30
        sta NMITIMEN
        lda TIMEUP
:       lda TIMEUP
        bpl :-
        lda SLHV
        lda TIMEUP
        sta f:QVL_RESULTS + $20, x
        lda STAT78
        lda OPHCT
        sec
        sbc target
        sta f:QVL_RESULTS + $10, x
        lda OPHCT
        stz NMITIMEN
        inx
        cpx #13
        bne @phase

        CHECK_BYTE $00, $80, $80, 1
        CHECK_BYTE $01, $80, $00, 2
        CHECK_BYTE $02, $80, $00, 3
        CHECK_BYTE $03, $FF, $03, 4
        ldx #$0000
@check: lda f:QVL_RESULTS + $10, x
        cmp #MAX_DELAY + 1
        bcc @clear
        QVL_FAIL 5
@clear: lda f:QVL_RESULTS + $20, x
        bpl @next
        QVL_FAIL 6
@next:  inx
        cpx #13
        bne @check
        QVL_PASS

; Waits for line A (below 256) of the V counter.
WaitLine:
        sta line
:       lda SLHV
        lda STAT78
        lda OPVCT
        cmp line
        bne :-
        rts

WaitVblankStart:
        QVL_WAIT_VBLANK_START
        rts

IrqHandler:
        pha
        inc entries
        lda entries
        cmp #3
        bcc :+
        lda TIMEUP
        stz NMITIMEN
:       pla
        rti

        QVL_VECTORS
