; A mouse probe for port 1: sets the mouse to the fast speed (2) by clock
; pulses with the latch held, then reads it by hand once a frame (latch,
; 32 serial reads of $4016) and logs every non-zero horizontal step.
; Results, copied to battery RAM at $70:0000 whenever they change:
;   $00  the status byte of the last read (buttons, speed in bits 5-4,
;        signature 1 in bits 3-0)
;   $01  the last vertical step, $02 the last horizontal step (bit 7 towards
;        smaller coordinates, bits 6-0 the count)
;   $03  the number of non-zero horizontal steps logged (mod 256)
;   $10-$1F  the last 16 of them, the newest at $1F
; Verdict PASS once the speed reads 2; FAIL 1 when it never does or the
; signature is not the mouse's.

.include "common.inc"

QVL_HEADER "INPUT MOUSE", QVL_REGION_USA, $01

RAW = $0200     ; the four bytes of a read
SRAM = $700000

.segment "CODE"
Reset:
        QVL_INIT
        ldx #0
        lda #0
:       sta f:QVL_RESULTS, x
        inx
        cpx #$20
        bne :-
        ldy #4                  ; at most three pulses to reach speed 2
Speed:  jsr ReadMouse
        lda RAW + 1
        and #$0F
        cmp #$01
        bne Bad
        lda RAW + 1
        and #$30
        cmp #$20
        beq Fast
        lda #$01                ; a clock pulse with the latch held: next speed
        sta JOYSER0
        lda JOYSER0
        stz JOYSER0
        dey
        bne Speed
Bad:    QVL_FAIL 1
Fast:   QVL_MARK_PASS
        jsr Publish

Frame:  QVL_WAIT_VBLANK_START
        jsr ReadMouse
        lda RAW + 1
        sta f:QVL_RESULTS
        lda RAW + 2
        sta f:QVL_RESULTS + 1
        lda RAW + 3
        sta f:QVL_RESULTS + 2
        beq Frame               ; no horizontal step: nothing new to log
        ldx #0                  ; shift the log down, the new step last
:       lda f:QVL_RESULTS + $11, x
        sta f:QVL_RESULTS + $10, x
        inx
        cpx #15
        bne :-
        lda RAW + 3
        sta f:QVL_RESULTS + $1F
        lda f:QVL_RESULTS + 3
        inc a
        sta f:QVL_RESULTS + 3
        jsr Publish
        bra Frame

; Latch, then 32 reads of port 1's data bit 0 into RAW, first read in bit 7.
ReadMouse:
        lda #$01
        sta JOYSER0
        stz JOYSER0
        ldx #0
@byte:  ldy #8
@bit:   lda JOYSER0
        lsr a
        rol RAW, x
        dey
        bne @bit
        inx
        cpx #4
        bne @byte
        rts

; The results into battery RAM.
Publish:
        ldx #0
:       lda f:QVL_RESULTS, x
        sta f:SRAM, x
        inx
        cpx #$20
        bne :-
        rts

        QVL_VECTORS
