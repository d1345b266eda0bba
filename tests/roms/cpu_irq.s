; H/V timer IRQs counted frame by frame, four frames per timer set-up:
; after NMI 1 the V timer alone (line 100), after NMI 5 the H timer alone
; (dot 200), after NMI 9 both (dot 200 of line 100), after NMI 13 none.
; Results: $7E:0100 + 2n = the IRQs taken between NMI n-1 and NMI n (words),
; $7E:0000 word NMIs taken. PASS after NMI 17.

.include "common.inc"
QVL_HEADER "CPU IRQ", QVL_REGION_USA

NMIS     = $0000
IRQS     = $0002
PERFRAME = $0100

.segment "CODE"
Reset:
        QVL_INIT
        rep #$20
        .a16
        stz NMIS
        stz IRQS
        ldx #$0000
@clear: stz PERFRAME,x
        inx
        inx
        cpx #64
        bne @clear
        sep #$20
        .a8
        lda #200
        sta HTIMEL
        stz HTIMEH
        lda #100
        sta VTIMEL
        stz VTIMEH
        lda #$80
        sta NMITIMEN
        cli

        ldy #1
        lda #$A0                ; NMI + V timer
        jsr SetAfter
        ldy #5
        lda #$90                ; NMI + H timer
        jsr SetAfter
        ldy #9
        lda #$B0                ; NMI + H and V timers
        jsr SetAfter
        ldy #13
        lda #$80                ; NMI only
        jsr SetAfter
        ldy #17
        jsr WaitNmis
        QVL_PASS

; Waits until Y NMIs have been taken, then writes A to $4200.
SetAfter:
        pha
        jsr WaitNmis
        pla
        sta NMITIMEN
        rts

WaitNmis:
@w:     cpy NMIS
        bne @w
        rts

NmiHandler:
        rep #$30
        .a16
        .i16
        pha
        phx
        lda NMIS
        asl a
        tax
        lda IRQS
        sta PERFRAME,x
        stz IRQS
        inc NMIS
        sep #$20
        .a8
        lda RDNMI
        rep #$30
        .a16
        plx
        pla
        rti

IrqHandler:
        QVL_IRQ_COUNT_HANDLER IRQS

        QVL_VECTORS
