; HDMA into the work-RAM port, one frame per table:
;   frame 1, channel 0 direct: $03 $11 | $82 $21 $22 | $80 $31 | $00
;            -> $7E:2000 = 11 21 22 31
;   frame 2, channel 1 indirect: $83 -> A1 A2 A3 | $01 -> B1 | $00
;            -> $7E:3000 = A1 A2 A3 B1
;   frame 3, channels 2 and 3 direct in one frame, each $02 -> one byte:
;            the lower channel goes first on a line -> $7E:3800 = C1 D1
; Verdict "PASS" after the third frame.

.include "common.inc"

QVL_HEADER "HDMA LINES", QVL_REGION_USA

.segment "RODATA"
DirectTable:   .byte $03, $11, $82, $21, $22, $80, $31, $00
IndirectTable: .byte $83
               .word .loword(DataA)
               .byte $01
               .word .loword(DataB)
               .byte $00
DataA:         .byte $A1, $A2, $A3
DataB:         .byte $B1
TableC:        .byte $02, $C1, $00
TableD:        .byte $02, $D1, $00

.macro CHANNEL n, control, table
        lda #(control)
        sta DMAP0 + (n) * 16
        lda #$80
        sta BBAD0 + (n) * 16
        ldx #.loword(table)
        stx A1T0L + (n) * 16
        lda #^(table)
        sta A1B0 + (n) * 16
        sta DMAP0 + (n) * 16 + 7   ; indirect bank: the tables' bank
.endmacro

.macro PORT address
        ldx #.loword(address)
        stx WMADDL
        stz WMADDH
.endmacro

.segment "CODE"
Reset:
        QVL_INIT

        jsr WaitVblankStart
        PORT $2000
        CHANNEL 0, $00, DirectTable
        lda #$01
        jsr OneFrame

        PORT $3000
        CHANNEL 1, $40, IndirectTable
        lda #$02
        jsr OneFrame

        PORT $3800
        CHANNEL 2, $00, TableC
        CHANNEL 3, $00, TableD
        lda #$0C
        jsr OneFrame

        QVL_PASS

; Runs HDMA on the channels in A for one whole frame (set in V-blank,
; started by the next frame, stopped at the following V-blank).
OneFrame:
        sta HDMAEN
        jsr WaitVblankStart
        stz HDMAEN
        rts

WaitVblankStart:
        QVL_WAIT_VBLANK_START
        rts

        QVL_VECTORS
