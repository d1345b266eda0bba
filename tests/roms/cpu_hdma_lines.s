; HDMA follows the line events: set up on line 0 of every frame, one transfer
; per line on lines 0 to 224. Channel 0 writes one byte per line to the
; work-RAM port $2180 (from $7F:0000 on), the byte being the line number, so
; every frame leaves 225 bytes 0, 1, ... 224 in a row.
; Enabled during V-blank; results: $7E:0000 word NMIs taken, the bytes from
; $7F:0000. Verdict PASS once enabled.

.include "common.inc"
QVL_HEADER "CPU HDMA LINES", QVL_REGION_USA

NMIS = $0000

.segment "RODATA"
HdmaTable:
        .byte $80 | 112         ; repeat: a byte on each of 112 lines
.repeat 112, i
        .byte i
.endrepeat
        .byte $80 | 113
.repeat 113, i
        .byte 112 + i
.endrepeat
        .byte $80 | 100         ; lines past 224 (never reached)
.repeat 100
        .byte $EE
.endrepeat
        .byte $00

.segment "CODE"
Reset:
        QVL_INIT
        rep #$20
        .a16
        stz NMIS
        sep #$20
        .a8
        stz WMADDL
        stz WMADDM
        lda #$01
        sta WMADDH              ; $7F:0000
        stz DMAP0               ; one register, A bus to B bus, direct table
        lda #<WMDATA
        sta BBAD0
        ldx #.loword(HdmaTable)
        stx A1T0L
        lda #^HdmaTable
        sta A1B0
        QVL_WAIT_VBLANK_START   ; now in V-blank
        lda #$01
        sta HDMAEN
        lda #$80
        sta NMITIMEN
        QVL_PASS

NmiHandler:
        QVL_NMI_COUNT_HANDLER NMIS

        QVL_VECTORS
