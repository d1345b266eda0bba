; Bus sharing: the SA-1 waits while the console uses the same memory. The
; SA-1 counts turns of a loop (INC dp; BRA) in I-RAM $0010, its code in ROM,
; in I-RAM or in BW-RAM; the console counts the turns of one frame, first
; asleep in WAI between two NMIs (the SA-1 alone), then busy in a loop in
; the same memory as the SA-1's code. Words at $7E:0000:
;    0 ROM alone   2 ROM shared   4 I-RAM alone   6 I-RAM shared
;    8 BW-RAM alone  10 BW-RAM shared
;   12 the turns during a 32 KB DMA from ROM to work RAM (SA-1 code in ROM)
;   14 one frame's turns, the console asleep, eight HDMA channels reading
;      four bytes a line each from ROM
; On the console the shared rates are about 5.0 of 10.74 MHz on ROM, 3.7 of
; 10.74 on I-RAM, 2.7 of 5.37 on BW-RAM, 5.1 of 10.74 during DMA from ROM,
; 8.5 of 10.74 during HDMA from ROM. Failed checks: 1-3 a shared count
; not between a quarter and three quarters of its alone count (ROM, I-RAM,
; BW-RAM), 4 the SA-1 never counted, 5 (6) no fewer turns during the DMA
; (with HDMA) than alone.

.include "common.inc"
.include "sa1.inc"

SA1_HEADER "SA1 BUS SHARE", $34, $05

COUNTER  = $3010                ; the SA-1's count, as the console reads it
IRAM_SA1 = $0200                ; the SA-1's loop copy in I-RAM ($3200 for the console)
IRAM_CON = $3400                ; the console's measuring copy in I-RAM
BW_SA1   = $6000                ; BW-RAM offset 0 through the SA-1's window
BW_CON   = $401000              ; the console's copy in BW-RAM

.segment "BSS"
Before: .res 2
Result: .res 2                  ; the turns of the last measured frame

; Stores Result at results word `at`. A 8-bit.
.macro KEEP at
        rep #$20
        .a16
        lda Result
        sta f:QVL_RESULTS+at
        sep #$20
        .a8
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        SA1_CONSOLE_UNPROTECT
        stz BMAP                ; the SA-1's window: BW-RAM offset 0
        ; The loops where they run.
        ldx #0
@copy:  lda Sa1Loop,x
        sta IRAM_SA1 + $3000,x
        sta f:$400000,x
        inx
        cpx #Sa1LoopEnd - Sa1Loop
        bne @copy
        ldx #0
@copy2: lda Measure,x
        sta IRAM_CON,x
        sta f:BW_CON,x
        inx
        cpx #MeasureEnd - Measure
        bne @copy2
        lda #$80
        sta NMITIMEN

        ldx #Sa1Loop
        jsr StartSa1
        jsr Alone
        KEEP 0
        jsl Measure
        KEEP 2

        ldx #IRAM_SA1
        jsr StartSa1
        jsr Alone
        KEEP 4
        jsl IRAM_CON
        KEEP 6

        ldx #BW_SA1
        jsr StartSa1
        jsr Alone
        KEEP 8
        jsl BW_CON
        KEEP 10

        ; DMA and HDMA from ROM, the SA-1 on ROM.
        ldx #Sa1Loop
        jsr StartSa1
        stz WMADDL
        stz WMADDM
        lda #$01
        sta WMADDH              ; work RAM $7F:0000
        lda #$00
        sta DMAP0
        lda #$80
        sta BBAD0               ; the work-RAM port
        ldx #$8000
        stx A1T0L
        stz A1B0
        ldx #$8000
        stx DAS0L
        wai                     ; a fresh frame
        ldx COUNTER
        stx Before
        lda #$01
        sta MDMAEN
        rep #$20
        .a16
        lda COUNTER
        sec
        sbc Before
        sta f:QVL_RESULTS+12
        sep #$20
        .a8

        ldx #0
@hdma:  lda #$04                ; four registers, table in ROM
        sta DMAP0,x
        lda #$26                ; the window positions $2126-$2129
        sta BBAD0,x
        rep #$20
        .a16
        lda #HdmaTable
        sta A1T0L,x
        txa
        clc
        adc #$0010
        tax
        sep #$20
        .a8
        stz A1B0 - $10,x
        cpx #$80
        bne @hdma
        lda #$FF
        sta HDMAEN
        jsr Alone
        KEEP 14
        stz HDMAEN

        rep #$20
        .a16
        lda f:QVL_RESULTS
        bne @counted
        sep #$20
        .a8
        QVL_FAIL 4
@counted:
        .a16
        lda f:QVL_RESULTS+12
        cmp f:QVL_RESULTS
        bcc @dma_ok
        sep #$20
        .a8
        QVL_FAIL 5
@dma_ok:
        .a16
        lda f:QVL_RESULTS+14
        cmp f:QVL_RESULTS
        bcc @hdma_ok
        sep #$20
        .a8
        QVL_FAIL 6
@hdma_ok:
        .a16
        ldx #0
@check: lda f:QVL_RESULTS,x     ; alone
        lsr a
        lsr a
        cmp f:QVL_RESULTS+2,x   ; a quarter < shared
        bcs @bad
        lda f:QVL_RESULTS,x
        lsr a
        sta Before
        lsr a
        clc
        adc Before              ; three quarters
        cmp f:QVL_RESULTS+2,x
        bcc @bad
        inx
        inx
        inx
        inx
        cpx #12
        bne @check
        QVL_PASS
@bad:   .a16
        txa
        lsr a
        lsr a
        inc a
        sta f:QVL_FAILCODE
        sep #$20
        .a8
        QVL_MARK_FAIL

; Starts the SA-1 afresh at X and lets it run into its loop.
StartSa1:
        lda #$20
        sta CCNT
        stx CRV
        stz CCNT
        ldx #$0100
:       dex
        bne :-
        rts

; The SA-1's turns in one frame with the console asleep, in Result.
Alone:
        wai
        ldx COUNTER
        stx Before
        wai
        rep #$20
        .a16
        lda COUNTER
        sec
        sbc Before
        sta Result
        sep #$20
        .a8
        rts

; The same with the console busy; run from the memory under test (copied
; there), so it keeps to relative branches and long data addresses.
Measure:
        lda #$00
        sta f:NMITIMEN
        QVL_WAIT_VBLANK_START
        rep #$20
        .a16
        lda COUNTER
        sta f:Before
        sep #$20
        .a8
        QVL_WAIT_VBLANK_START
        rep #$20
        .a16
        lda COUNTER
        sec
        sbc f:Before
        sta f:Result
        sep #$20
        .a8
        lda #$80
        sta f:NMITIMEN
        rtl
MeasureEnd:

; 224 lines of four bytes each, every line.
HdmaTable:
        .byte $F0
        .res 112 * 4, $00
        .byte $F0
        .res 112 * 4, $00
        .byte $00

; The SA-1's loop (it starts in emulation mode); copied to I-RAM and BW-RAM.
Sa1Loop:
        .a8
        .i8
        SA1_UNPROTECT
        clc
        xce
        rep #$30
        .a16
        .i16
        lda #$0000
        tcd
@turn:  inc $10
        bra @turn
Sa1LoopEnd:
        .a8
        .i16

        QVL_VECTORS
