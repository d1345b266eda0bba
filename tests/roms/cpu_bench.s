; Processor-bound workload for speed measurement: a loop of 16-bit
; arithmetic, read-modify-write on work RAM, indexed and indirect loads,
; branches and subroutine calls, with NMI on (one handler per frame) and
; the screen blanked.
; Results: $7E:0000 word outer passes (wraps), $7E:0002 word NMIs.
; No verdict.

.include "common.inc"
QVL_HEADER "CPU BENCH", QVL_REGION_USA

PASSES = $0000
NMIS   = $0002
PTR    = $0010
TABLE  = $0400          ; 512 bytes

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP             ; forced blank: the processor's work dominates
        rep #$30
        .a16
        .i16
        stz PASSES
        stz NMIS
        lda #TABLE
        sta PTR
        ldx #$0000
@init:  txa
        sta TABLE,x
        inx
        inx
        cpx #$0200
        bne @init
        sep #$20
        .a8
        lda #$80
        sta NMITIMEN
        cli
        rep #$20
        .a16

Outer:  ldx #$0000
        ldy #$0000
@inner: lda TABLE,x
        clc
        adc #$1234
        eor (PTR),y
        sta TABLE,x
        asl a
        rol TABLE,x
        lsr TABLE,x
        bcc :+
        inc TABLE,x
:       jsr Mix
        iny
        iny
        inx
        inx
        cpx #$0200
        bne @inner
        inc PASSES
        bra Outer

Mix:    pha
        xba
        and #$0F0F
        ora #$0101
        pla
        rts

NmiHandler:
        rep #$20
        inc NMIS
        rti

        QVL_VECTORS
