; A steady tone and battery RAM for the emulator programs' tests: uploads a
; sound program that plays a 2 kHz square wave on voice 0 at full volume,
; writes "QVL1" to the start of battery RAM, then idles with the screen on.
;
; Results: $7E:0000 byte  1 once the sound program runs.
; Checks (FAIL code): 1 no boot announcement, 2 the upload stalled.

.include "common.inc"

QVL_HEADER "QUORVEL FE TONE", QVL_REGION_USA, $01

SPC_BASE = $0200

; One DSP register write in sound-CPU code: MOV $F2,#reg; MOV $F3,#value.
.macro DSP_SET reg, value
        .byte $8F, reg, $F2, $8F, value, $F3
.endmacro

.segment "RODATA"
Spc:
        DSP_SET $6C, $20        ; FLG: out of reset, unmuted, echo writes off
        DSP_SET $0C, $7F        ; main volume
        DSP_SET $1C, $7F
        DSP_SET $2C, $00        ; echo volume
        DSP_SET $3C, $00
        DSP_SET $5D, >(SpcDir - Spc + SPC_BASE)
        DSP_SET $00, $7F        ; voice 0 volume
        DSP_SET $01, $7F
        DSP_SET $02, $00        ; pitch $1000: one sample per output sample
        DSP_SET $03, $10
        DSP_SET $04, $00        ; source 0
        DSP_SET $05, $00        ; GAIN mode
        DSP_SET $07, $7F        ; direct gain, full
        DSP_SET $2D, $00
        DSP_SET $3D, $00
        DSP_SET $4D, $00
        DSP_SET $4C, $01        ; key on voice 0
        .byte $8F, $01, $F4     ; MOV $F4,#1: tell the main CPU
        .byte $2F, $FE          ; BRA *
        .res $100 - (* - Spc), $00
SpcDir:                         ; source 0: start and loop at the sample
        .word SpcSample - Spc + SPC_BASE, SpcSample - Spc + SPC_BASE
        .res $100 - (* - SpcDir), $00
SpcSample:                      ; one looping block: 8 high, 8 low samples
        .byte $B3, $77, $77, $77, $77, $99, $99, $99, $99
SpcEnd:

.segment "CODE"
Reset:
        QVL_INIT
        ; Battery RAM at $70:0000.
        lda #'Q'
        sta f:$700000
        lda #'V'
        sta f:$700001
        lda #'L'
        sta f:$700002
        lda #'1'
        sta f:$700003

        ldx #$FFFF
Boot:   lda APUIO0
        cmp #$AA
        bne NotYet
        lda APUIO1
        cmp #$BB
        beq Announced
NotYet: dex
        bne Boot
        QVL_FAIL 1
Announced:

        lda #<SPC_BASE
        sta APUIO2
        lda #>SPC_BASE
        sta APUIO3
        lda #1
        sta APUIO1
        lda #$CC
        sta APUIO0
        jsr WaitPort0
        ldy #0
Next:   lda Spc,y
        sta APUIO1
        tya
        sta APUIO0
        jsr WaitPort0
        iny
        cpy #SpcEnd - Spc
        bne Next
        lda #<SPC_BASE
        sta APUIO2
        lda #>SPC_BASE
        sta APUIO3
        stz APUIO1
        tya
        inc a
        inc a
        sta APUIO0
        jsr WaitPort0
        lda #1
Started:
        cmp APUIO0
        bne Started
        sta f:QVL_RESULTS

        lda #$0F
        sta INIDISP
Idle:   wai
        bra Idle

; Waits until port 0 echoes A.
WaitPort0:
        ldx #$FFFF
@loop:  cmp APUIO0
        beq @done
        dex
        bne @loop
        QVL_FAIL 2
@done:  rts

        QVL_VECTORS
