; Where the H/V timer never fires: HTIME 340 on any line; HTIME 339 on the
; short line (line 240 of every other frame without interlace) and on line
; 261 without interlace; a line the frame does not have (line 262 of the
; 262-line frames with interlace). Each case counts the timer interrupts of
; two whole frames (V-blank start to V-blank start twice).
;
; Results ($7E:0000 .., words):
;   $00  H timer alone, HTIME 340: 0
;   $02  H timer alone, HTIME 339: 521 (2 x 262 lines, less line 261 twice
;        and the short line once)
;   $04  H timer alone, HTIME 338: 524
;   $06  H and V timers at 339, line 261: 0
;   $08  H and V timers at 339, line 240: 1 (only the frame whose line 240
;        is whole)
;   $0A  H and V timers at 338, line 240: 2
;   $0C  V timer alone, line 262: 0
;   $0E  the same with interlace: 1 (the 263-line frame)
;   $10  H and V timers at 339, line 240, with interlace: 2 (no short line)
;   $12  H and V timers at 339, line 261, with interlace: 2
; Verdict "PASS" when every count holds.

.include "common.inc"

QVL_HEADER "IRQ NEVER", QVL_REGION_USA

.segment "BSS"
count:  .res 2
mode:   .res 1

; Counts the interrupts of two frames with HTIME h, VTIME v and the timer
; enables e ($4200 value), storing the count at slot.
.macro MEASURE slot, h, v, e
        ldx #(h)
        stx HTIMEL
        ldx #(v)
        stx VTIMEL
        lda #(e)
        jsr Measure
        ldx count
        stx a:slot            ; work RAM through bank 0
.endmacro

.macro CHECK_WORD slot, value, code
        .local ok
        ldx a:slot
        cpx #(value)
        beq ok
        QVL_FAIL code
ok:
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        MEASURE $00, 340, 0, $10
        MEASURE $02, 339, 0, $10
        MEASURE $04, 338, 0, $10
        MEASURE $06, 339, 261, $30
        MEASURE $08, 339, 240, $30
        MEASURE $0A, 338, 240, $30
        MEASURE $0C, 0, 262, $20
        lda #$01                ; interlace, from the next frame on
        sta SETINI
        jsr WaitVblankStart
        MEASURE $0E, 0, 262, $20
        MEASURE $10, 339, 240, $30
        MEASURE $12, 339, 261, $30
        stz SETINI

        CHECK_WORD $00, 0, 1
        CHECK_WORD $02, 521, 2
        CHECK_WORD $04, 524, 3
        CHECK_WORD $06, 0, 4
        CHECK_WORD $08, 1, 5
        CHECK_WORD $0A, 2, 6
        CHECK_WORD $0C, 0, 7
        CHECK_WORD $0E, 1, 8
        CHECK_WORD $10, 2, 9
        CHECK_WORD $12, 2, 10
        QVL_PASS

; From a V-blank start, two frames with the timers at A; the count in count.
Measure:
        sta mode
        jsr WaitVblankStart
        ldx #$0000
        stx count
        lda mode
        sta NMITIMEN
        cli
        jsr WaitVblankStart
        jsr WaitVblankStart
        sei
        stz NMITIMEN
        lda TIMEUP
        rts

WaitVblankStart:
        QVL_WAIT_VBLANK_START
        rts

IrqHandler:
        pha
        lda TIMEUP
        rep #$20
        .a16
        inc count
        sep #$20
        .a8
        pla
        rti

        QVL_VECTORS
