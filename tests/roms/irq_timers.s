; NMI and H/V timer interrupts at programmed positions, with the counters
; latched through $2137 in the handler, and the $4210-$4212 flags.
;
; Results ($7E:0000 ..):
;   $00 word  NMIs counted by the handler (it keeps counting after the verdict)
;   $04 byte  $213D low byte latched on a line where $4212 reported V-blank
;   $05 byte  its bit 8
;   $06 byte  first $4210 read in V-blank (NMI flag set, NMI disabled)
;   $07 byte  second $4210 read right after it
;   $10 + 8k  interrupt record k: H low, H bit 8, V low, V bit 8, first and
;             second $4211 read
;     k = 0   V timer alone at line 100
;     k = 1   H and V timers at dot 200 of line 50
;     k = 2-4 H timer alone at dot 100, three interrupts in a row
; Verdict "PASS" once every record is stored.

.include "common.inc"

QVL_HEADER "IRQ TIMERS", QVL_REGION_USA

.segment "BSS"
irq_index: .res 2

.segment "CODE"
Reset:
        QVL_INIT
        ldx #$0000
        stx irq_index
        rep #$20
        .a16
        lda #$0000
        sta f:QVL_RESULTS
        sep #$20
        .a8

        ; $4212 and $4210 in V-blank.
        jsr WaitVblankStart
        lda SLHV
        lda STAT78
        lda OPVCT
        sta f:QVL_RESULTS + $04
        lda OPVCT
        and #$01
        sta f:QVL_RESULTS + $05
        lda RDNMI
        sta f:QVL_RESULTS + $06
        lda RDNMI
        sta f:QVL_RESULTS + $07

        ; V timer alone, line 100.
        lda #100
        sta VTIMEL
        stz VTIMEH
        lda #$20
        sta NMITIMEN
        ldy #$0008
        jsr WaitIrqs

        ; H and V timers, dot 200 of line 50.
        lda #200
        sta HTIMEL
        stz HTIMEH
        lda #50
        sta VTIMEL
        stz VTIMEH
        lda #$30
        sta NMITIMEN
        ldy #$0010
        jsr WaitIrqs

        ; H timer alone, dot 100: every line.
        lda #100
        sta HTIMEL
        stz HTIMEH
        lda #$10
        sta NMITIMEN
        ldy #$0028
        jsr WaitIrqs

        ; NMI from now on.
        lda #$80
        sta NMITIMEN
        QVL_PASS

; Enables interrupts until irq_index reaches Y, then masks them and turns
; the timers off.
WaitIrqs:
        cli
:       cpy irq_index
        beq :+
        bcs :-
:       sei
        stz NMITIMEN
        lda TIMEUP              ; drop a line raised meanwhile
        rts

WaitVblankStart:
        QVL_WAIT_VBLANK_START
        rts

IrqHandler:
        pha                     ; A and the indexes are 8 and 16 bits here
        lda SLHV
        phx
        lda STAT78              ; reset the byte toggles of $213C/$213D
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
        lda TIMEUP
        sta f:QVL_RESULTS + $15, x
        inx
        inx
        inx
        inx
        inx
        inx
        inx
        inx
        stx irq_index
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
