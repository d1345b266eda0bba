; General DMA into every port kind, checked by the test from the memories:
;   VRAM   mode 1 to $2118: Table[0..255] at word $1000 (step 1 after the high byte)
;          mode 1 to $2118 with step 32: Table[0..7] at words $2000, $2020, $2040, $2060
;          mode 1 to $2118 with the 8-bit remap: Table[0..15] at word $3000 + 8k
;   CGRAM  mode 0 to $2122: Table[0..511]
;   OAM    mode 0 to $2104: Table[0..543]
;   WRAM   mode 0 to $2180: Table[0..299] at $7E:4000
;          work RAM to work RAM ($7E:4000 -> $2180 with the port at $7E:5000),
;          16 bytes: nothing moves; then one CPU write of $AB to $2180
;   reverse mode 0 from $213B: the 512 bytes of colour memory to $7E:6000
; Results: $7E:0000/$7E:0001 = $4302/$4303 after the work-RAM-to-work-RAM
; transfer; verdict "PASS" at the end.
; Table[i] = (i * 37 + 11) & $FF, in bank $01.

.include "common.inc"

QVL_HEADER "DMA PORTS", QVL_REGION_USA

.segment "BANK1"
Table:
.repeat 1024, i
        .byte (i * 37 + 11) & $FF
.endrepeat

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP

        lda #$80                ; step 1 after the high byte
        sta VMAIN
        ldx #$1000
        stx VMADDL
        QVL_DMA0 $01, $18, Table, 256

        lda #$81                ; step 32 after the high byte
        sta VMAIN
        ldx #$2000
        stx VMADDL
        QVL_DMA0 $01, $18, Table, 8

        lda #$84                ; 8-bit remap, step 1
        sta VMAIN
        ldx #$3000
        stx VMADDL
        QVL_DMA0 $01, $18, Table, 16

        stz CGADD
        QVL_DMA0 $00, $22, Table, 512

        stz OAMADDL
        stz OAMADDH
        QVL_DMA0 $00, $04, Table, 544

        ldx #$4000
        stx WMADDL
        stz WMADDH
        QVL_DMA0 $00, $80, Table, 300

        ldx #$5000
        stx WMADDL
        stz WMADDH
        QVL_DMA0 $00, $80, $7E4000, 16
        lda A1T0L
        sta f:QVL_RESULTS
        lda A1T0H
        sta f:QVL_RESULTS + 1
        lda #$AB
        sta WMDATA

        stz CGADD
        QVL_DMA0 $80, $3B, $7E6000, 512

        QVL_PASS

        QVL_VECTORS
