; An IRQ or NMI that comes due while a general DMA runs is taken at the
; first instruction boundary at least three CPU cycles after the transfer,
; counting what is left of the instruction that wrote $420B (the $420C write
; of a 16-bit store). A V timer interrupt (line 100) comes due during a
; 400-byte transfer started on line 99; the handler notes A and X.
;
; Results ($7E:0000 ..), A counting up from $01 (the value written to $420B):
;   $00 byte  A seen after STA $420B, INC A, INC A, ... (3: two increments,
;             2 + 2 cycles)
;   $01 byte  A seen after STA $420B, LDX #$1234, INC A, ... (1: the load
;             has three cycles)
;   $02 word  X seen in that case ($1234: the load ran)
;   $04 byte  A seen after STA $420B, LDA $0100 (4 cycles, loads $40),
;             INC A, ... ($40: the handler comes right after the load)
;   $05 byte  A seen after a 16-bit STA $420B, INC A, INC A, ... (2: the
;             $420C write and one increment)
;   $06 byte  A seen by the NMI handler after STA $420B, INC A, INC A, ...
;             with V-blank beginning during the transfer (3, as the IRQ)
; Verdict "PASS" when all hold.

.include "common.inc"

QVL_HEADER "IRQ AFTER DMA", QVL_REGION_USA

.segment "BSS"
line:   .res 1
seenA:  .res 1
seenX:  .res 2
loaded: .res 1

.macro ARM
        jsr Arm
.endmacro

.macro CHECK_BYTE slot, value, code
        .local ok
        lda f:QVL_RESULTS + (slot)
        cmp #(value)
        beq ok
        QVL_FAIL code
ok:
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        lda #$40
        sta loaded

        ARM
        sta MDMAEN
        inc a
        inc a
        inc a
        inc a
        inc a
        inc a
        sei
        lda seenA
        sta f:QVL_RESULTS + $00

        ARM
        sta MDMAEN
        ldx #$1234
        inc a
        inc a
        inc a
        inc a
        inc a
        sei
        lda seenA
        sta f:QVL_RESULTS + $01
        ldx #$0000
        rep #$20
        .a16
        lda seenX
        sta f:QVL_RESULTS + $02
        sep #$20
        .a8

        ARM
        sta MDMAEN
        lda loaded
        inc a
        inc a
        inc a
        inc a
        sei
        lda seenA
        sta f:QVL_RESULTS + $04

        ARM
        rep #$20
        .a16
        sta MDMAEN              ; $420B = $01, then $420C = $00
        inc a
        inc a
        inc a
        inc a
        sep #$24
        .a8
        lda seenA
        sta f:QVL_RESULTS + $05

        ; The NMI: V-blank begins during the transfer.
        jsr Arm
        sei
        stz NMITIMEN
        lda #224
        jsr WaitLine
        lda #$80
        sta NMITIMEN
        lda #$01
        sta MDMAEN
        inc a
        inc a
        inc a
        inc a
        inc a
        inc a
        stz NMITIMEN
        lda seenA
        sta f:QVL_RESULTS + $06

        CHECK_BYTE $00, $03, 1
        CHECK_BYTE $01, $01, 2
        CHECK_BYTE $02, $34, 3
        CHECK_BYTE $03, $12, 3
        CHECK_BYTE $04, $40, 4
        CHECK_BYTE $05, $02, 5
        CHECK_BYTE $06, $03, 6
        QVL_PASS

; Sets up channel 0 for 400 bytes of ROM to the work-RAM port ($7F:0000),
; and ends on line 99 with the V timer armed for line 100, interrupts
; enabled, A = $01 and X = 0.
Arm:
        stz DMAP0
        lda #<WMDATA
        sta BBAD0
        ldx #$8000
        stx A1T0L
        stz A1B0
        ldx #400
        stx DAS0L
        stz WMADDL
        stz WMADDM
        lda #$01
        sta WMADDH
        lda #100
        sta VTIMEL
        stz VTIMEH
        lda #99
        jsr WaitLine
        lda #$20
        sta NMITIMEN
        ldx #$0000
        lda #$01
        cli
        rts

; Waits for line A (below 256) of the V counter, coming from another line.
WaitLine:
        QVL_WAIT_LINE_FROM_ANOTHER line

IrqHandler:
        sep #$20
        .a8
        sta seenA
        stx seenX
        lda TIMEUP
        stz NMITIMEN
        rti

NmiHandler:
        sep #$20
        sta seenA
        lda RDNMI
        rti

        QVL_VECTORS
