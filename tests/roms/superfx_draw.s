; Super FX cartridge: the main processor clears the cartridge RAM it shows,
; starts a GSU program that plots a 32 x 32 pattern (colour (x XOR y) AND
; 15, mode 1, 128-line screen) into it, waits for it to stop, acknowledges
; its interrupt, DMAs the bitmap's first four character columns to video RAM
; and shows them on BG1.
; Results: $7E:0000 word R2 at the end (32), $7E:0002 byte $3031 as first
; read (bit 7: the stop interrupt), $7E:0004 word the wait-loop count. After
; the verdict it keeps restarting the GSU and counts its runs at $7E:0006, so
; the coprocessor is busy at almost any moment (for freeze-state tests).
        .include "common.inc"

GSU_R2L  = $3004
GSU_R15L = $301E
GSU_R15H = $301F
GSU_SFR  = $3030
GSU_SFRH = $3031
GSU_PBR  = $3034
GSU_CFGR = $3037
GSU_SCBR = $3038
GSU_CLSR = $3039
GSU_SCMR = $303A

        ; A Super FX cartridge with RAM: type $15, LoROM map mode $20.
        .segment "HEADER"
        .byte "QVL SUPER FX DRAW    "
        .byte $20, $15, $07, $05, QVL_REGION_USA, $00, $00
        .word $FFFF, $0000

        .segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP

        ; The 2 KB of RAM shown are cleared first: pixels of colour 0 are
        ; not plotted and keep what the RAM held.
        rep #$20
        .a16
        lda #$0000
        ldx #$0000
@clear: sta f:$700000,x
        inx
        inx
        cpx #$0800
        bne @clear
        sep #$20
        .a8

        ; Coprocessor set-up: screen at RAM 0, mode 1 with RAM and ROM
        ; access, normal clock, program bank 1 ($01:8000 of this image).
        stz GSU_SCBR
        lda #$19
        sta GSU_SCMR
        stz GSU_CLSR
        stz GSU_CFGR
        lda #$01
        sta GSU_PBR
        stz GSU_R15L
        lda #$80
        sta GSU_R15H            ; starts the GSU

        ldy #$0000
@wait:  iny
        lda GSU_SFR
        and #$20
        bne @wait
        sty $0004
        lda GSU_SFRH
        sta $0002
        lda GSU_SFRH            ; the first read acknowledged it
        and #$80
        beq @acked
        QVL_FAIL 2
@acked: ldx GSU_R2L
        stx $0000
        cpx #32
        beq @drawn
        QVL_FAIL 1
@drawn:
        ; Four character columns of 16 characters, 32 bytes each.
        lda #$80
        sta VMAIN
        ldx #$0000
        stx VMADDL
        QVL_DMA0 $01, <VMDATAL, $700000, $0800

        ; BG1 map at word $1000: cell (cx, cy) shows character cx * 16 + cy.
        ldy #$0000              ; cy
@row:   tya
        rep #$20
        .a16
        and #$00FF
        asl
        asl
        asl
        asl
        asl
        clc
        adc #$1000
        sta VMADDL
        sep #$20
        .a8
        ldx #$0000              ; cx
@cell:  txa
        asl
        asl
        asl
        asl
        sta $10
        tya
        clc
        adc $10
        sta VMDATAL
        stz VMDATAH
        inx
        cpx #4
        bne @cell
        iny
        cpy #4
        bne @row

        ; Palette: colour i = i x $0842 (all different).
        stz CGADD
        QVL_DMA0 $02, <CGDATA, Palette, 32

        lda #$01
        sta BGMODE
        lda #$10
        sta BG1SC
        stz BG12NBA
        lda #$01
        sta TM
        lda #$0F
        sta INIDISP
        QVL_MARK_PASS

        rep #$20
        .a16
        stz $0006
        sep #$20
        .a8
@again: stz GSU_R15L
        lda #$80
        sta GSU_R15H
@busy:  lda GSU_SFR
        and #$20
        bne @busy
        lda GSU_SFRH            ; acknowledge
        rep #$20
        .a16
        inc $0006
        sep #$20
        .a8
        bra @again

Palette:
        .repeat 16, i
        .word i * $0842
        .endrepeat

        ; The GSU program, hand-assembled (addresses in its bank 1, $8000).
        .segment "BANK1"
Gsu:
        .byte $A4, $20          ; 8000 ibt r4, 32
        .byte $A2, $00          ; 8002 ibt r2, 0
        .byte $A1, $00          ; 8004 outer: ibt r1, 0
        .byte $AC, $20          ; 8006 ibt r12, 32
        .byte $FD, $0B, $80     ; 8008 iwt r13, $800B
        .byte $B1               ; 800B inner: from r1
        .byte $3D, $C2          ; 800C xor r2
        .byte $4E               ; 800E color
        .byte $3C               ; 800F loop
        .byte $4C               ; 8010 plot (runs before the loop lands)
        .byte $D2               ; 8011 inc r2
        .byte $B2               ; 8012 from r2
        .byte $3F, $64          ; 8013 cmp r4
        .byte $08, $ED          ; 8015 bne outer ($8017 - $13)
        .byte $01               ; 8017 nop (delay slot)
        .byte $00               ; 8018 stop
        .byte $01               ; 8019 nop

        QVL_VECTORS
