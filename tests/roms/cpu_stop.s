; STP stops the processor alone. Before it the program puts a checkerboard
; on screen (BG1, two colours), plays a tone on voice 0 (the sound program
; keys it on, then loops), enables NMI and a V-timer IRQ at line 100 with
; interrupts unmasked, writes its verdict and stops in V-blank. The picture,
; the sound, V-blank and the timer go on; the handlers never run.
; Results:
;   $7E:0010 word  NMIs taken (0: none after STP; none before, see below)
;   $7E:0012 word  IRQs taken (0)
;   $7E:0014 byte  1 once the sound program has keyed the voice on
; The verdict PASS is written just before STP.
; FAIL codes: 1-4 upload (spc_upload.inc), 5 the sound program did not start.

.include "common.inc"
.include "spc_upload.inc"
.include "apu_results.inc"

QVL_HEADER "QUORVEL CPU STOP", QVL_REGION_USA

SPC_LOAD = $0200
NMIS = $0010
IRQS = $0012

.segment "RODATA"
SpcProgram:
        DSP_WRITE $6C, $20      ; running, unmuted, echo writes off
        DSP_WRITE $0C, $7F      ; main volume
        DSP_WRITE $1C, $7F
        DSP_WRITE $2C, $00      ; no echo
        DSP_WRITE $3C, $00
        DSP_WRITE $5D, >(SPC_LOAD + $0100)
        DSP_WRITE $00, $7F      ; voice 0: volume, pitch $1000, source 0
        DSP_WRITE $01, $7F
        DSP_WRITE $02, $00
        DSP_WRITE $03, $10
        DSP_WRITE $04, $00
        DSP_WRITE $05, $00      ; GAIN direct, full
        DSP_WRITE $07, $7F
        DSP_WRITE $4C, $01      ; key on
        .byte $8F, $01, $F4     ; MOV $F4,#1: tell the main CPU
        .byte $2F, $FE          ; BRA *
        .res $100 - (* - SpcProgram), $00
        ; Source 0 starts and loops at one block: 8 high, 8 low samples.
        .word SPC_LOAD + $0104, SPC_LOAD + $0104
        .byte $B3, $77, $77, $77, $77, $99, $99, $99, $99
SpcProgramEnd:
SPC_SIZE = SpcProgramEnd - SpcProgram

.segment "CODE"
Reset:
        QVL_INIT
        QVL_MODE1_BG1_AT_6000
        ldx #$1010              ; tile 1 at word $1010: colour 1
        stx VMADDL
        QVL_VRAM_TILE4_COLOUR1
        ldx #$6000              ; the map: tiles 0 and 1 in a checkerboard
        stx VMADDL
        ldy #0
Map:    tya
        lsr a                   ; bit 0: the column's parity
        lsr a
        lsr a
        lsr a
        lsr a                   ; bit 0: the row's parity (32 cells a row)
        sta $20
        tya
        eor $20
        and #$01
        sta VMDATAL
        stz VMDATAH
        iny
        cpy #32 * 32
        bne Map
        stz CGADD               ; colour 0 dark blue, colour 1 yellow
        lda #$00
        sta CGDATA
        lda #$40
        sta CGDATA
        lda #$FF
        sta CGDATA
        lda #$03
        sta CGDATA
        lda #$01
        sta TM

        SPC_UPLOAD SpcProgram, SPC_SIZE, SPC_LOAD
        ldx #$FFFF
        lda #1
Started:
        cmp APUIO0
        beq Keyed
        dex
        bne Started
        QVL_FAIL 5
Keyed:  sta f:QVL_RESULTS + $14

        rep #$20
        .a16
        stz NMIS
        stz IRQS
        sep #$20
        .a8
        lda #100
        sta VTIMEL
        stz VTIMEH
        QVL_WAIT_VBLANK_START
        lda #$0F
        sta INIDISP
        lda RDNMI               ; this V-blank's NMI flag read away: no NMI at the enable
        QVL_MARK_PASS
        lda #$A0                ; NMI and the V-timer IRQ
        sta NMITIMEN
        cli
        stp

NmiHandler:
        QVL_NMI_COUNT_HANDLER NMIS
IrqHandler:
        QVL_IRQ_COUNT_HANDLER IRQS

        QVL_VECTORS
