; The main program idles in four kinds of loop to itself (BRA, JMP, BRL,
; JML) while an H timer interrupt comes on every line and the NMI every
; frame; the interrupt handler latches the counters, reads $4211 and the
; sound ports, and moves the program on to the next loop every fourth time
; by rewriting the return address. Before that it times the answers of the
; sound CPU's start-up ROM, which polls its ports in loops of its own. Run
; with and without the idle shortcut, every output must be the same.
;
; Results ($7E:0000 ..):
;   $00 word  NMIs counted
;   $02 word  turns of the main program's wait for the echo of $CC
;   $04 word  the same for the echo of 0, started after a V-blank's wait
;   $10 + 8k  interrupt record k: H low, H bit 8, V low, V bit 8, $4211,
;             port 0, port 1, the loop's number
; Verdict "PASS" once 16 records are stored (the NMI goes on counting).

.include "common.inc"

QVL_HEADER "IDLE LOOPS", QVL_REGION_USA

.segment "BSS"
irq_index: .res 2
SOUND_CC = $0002                ; $7E:0002 through the low mirror
SOUND_ZERO = $0004
loop_number: .res 2

.segment "CODE"
Reset:
        QVL_INIT
        ldx #$0000
        stx irq_index
        stx loop_number
        rep #$20
        .a16
        lda #$0000
        sta f:QVL_RESULTS
        sep #$20
        .a8
:       lda APUIO0              ; the sound CPU announces itself
        cmp #$AA
        bne :-
        ; How long the start-up ROM's polling loops take to answer: $CC,
        ; echoed on port 0, then (after a long wait in its next loop) 0.
        QVL_WAIT_VBLANK_START   ; the sound CPU waits on its own meanwhile
        lda #$01                ; a transfer to $0200
        sta APUIO1
        stz APUIO2
        lda #$02
        sta APUIO3
        ldx #$0000
        lda #$CC
        sta APUIO0
:       inx
        cmp APUIO0
        bne :-
        stx SOUND_CC
        QVL_WAIT_VBLANK_START
        ldx #$0000
        stz APUIO0
:       inx
        lda APUIO0
        bne :-
        stx SOUND_ZERO
        lda #100
        sta HTIMEL
        stz HTIMEH
        lda #$90                ; NMI and the H timer
        sta NMITIMEN
        cli
Loop0:  bra Loop0
Loop1:  jmp Loop1
Loop2:  brl Loop2
Loop3:  jml Loop3
Loop4:  sei
        stz NMITIMEN
        lda #$80
        sta NMITIMEN
        QVL_PASS

Loops:  .word Loop1, Loop2, Loop3, Loop4

IrqHandler:
        pha                     ; A 8 bits, the indexes 16 bits
        phx
        lda SLHV
        lda STAT78
        ldx irq_index
        lda OPHCT
        sta f:QVL_RESULTS + $10, x
        lda OPHCT
        and #$01
        sta f:QVL_RESULTS + $11, x
        lda OPVCT
        sta f:QVL_RESULTS + $12, x
        lda OPVCT
        and #$01
        sta f:QVL_RESULTS + $13, x
        lda TIMEUP
        sta f:QVL_RESULTS + $14, x
        lda APUIO0
        sta f:QVL_RESULTS + $15, x
        lda APUIO1
        sta f:QVL_RESULTS + $16, x
        lda loop_number
        sta f:QVL_RESULTS + $17, x
        rep #$21
        .a16
        txa
        adc #$0008
        sta irq_index
        and #$001F
        bne @same
        ; Every fourth interrupt: return into the next loop.
        ldx loop_number
        lda f:Loops, x
        sta 5, s                ; the stacked return address (after X, A, P)
        inx
        inx
        stx loop_number
@same:  sep #$20
        .a8
        plx
        pla
        rti

NmiHandler:
        pha
        lda RDNMI
        rep #$20
        .a16
        lda f:QVL_RESULTS
        inc a
        sta f:QVL_RESULTS
        sep #$20
        .a8
        pla
        rti

        QVL_VECTORS
