; The CPU's data ports of the picture processor, written and read back:
;   $00-$07  OAM words 0-3 read through $2138 after writing 11 22 33 44 55 66 77 88
;   $08-$09  high-table byte pair 0 after writing A5 5A at word $100
;   $0A      high-table byte 0 read at word $100 after writing C3 at word $110
;   $10-$13  colour memory read through $213B: colour 5 = $7FFF, colour 6 = $1234
;   $20-$33  VRAM words read back through $2139/$213A (the address set anew
;            before each): $1000 $1001 $1002 (low bytes 01 02 03 only, step
;            after the low byte), $2000 $2001 (AA BB, CC DD), $3000 $3020
;            (step 32: 11 12, 13 14), $3100 $3180 (step 128: 21 22, 23 24),
;            $3408 (8-bit remap of $3401: 31 32)
;   $40/$41  $213F read twice after a falling edge of $4201 bit 7 in V-blank
;   $42-$45  the latched H counter (low, bit 8) and V counter (low, bit 8)
; Verdict "PASS" at the end.

.include "common.inc"

QVL_HEADER "PPU PORTS", QVL_REGION_USA

.segment "RODATA"
ReadBack: .word $1000, $1001, $1002, $2000, $2001, $3000, $3020, $3100, $3180, $3408
ReadBackEnd:

.macro PUT reg, value
        lda #(value)
        sta reg
.endmacro

.macro VADDR address
        ldx #(address)
        stx VMADDL
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        PUT INIDISP, $80

        ; Object memory.
        stz OAMADDL
        stz OAMADDH
        .repeat 8, i
        PUT OAMDATA, (i + 1) * $11
        .endrepeat
        stz OAMADDL
        PUT OAMADDH, $01
        PUT OAMDATA, $A5
        PUT OAMDATA, $5A
        stz OAMADDL
        stz OAMADDH
        ldx #$0000
:       lda $2138
        sta f:QVL_RESULTS, x
        inx
        cpx #$0008
        bne :-
        stz OAMADDL
        PUT OAMADDH, $01
        lda $2138
        sta f:QVL_RESULTS + $08
        lda $2138
        sta f:QVL_RESULTS + $09
        PUT OAMADDL, $10
        PUT OAMADDH, $01
        PUT OAMDATA, $C3
        stz OAMADDL
        PUT OAMADDH, $01
        lda $2138
        sta f:QVL_RESULTS + $0A

        ; Colour memory.
        PUT CGADD, 5
        PUT CGDATA, $FF
        PUT CGDATA, $FF
        PUT CGDATA, $34
        PUT CGDATA, $12
        PUT CGADD, 5
        .repeat 4, i
        lda $213B
        sta f:QVL_RESULTS + $10 + i
        .endrepeat

        ; VRAM.
        PUT VMAIN, $00
        VADDR $1000
        PUT VMDATAL, $01
        PUT VMDATAL, $02
        PUT VMDATAL, $03
        PUT VMAIN, $80
        VADDR $2000
        PUT VMDATAL, $AA
        PUT VMDATAH, $BB
        PUT VMDATAL, $CC
        PUT VMDATAH, $DD
        PUT VMAIN, $81
        VADDR $3000
        PUT VMDATAL, $11
        PUT VMDATAH, $12
        PUT VMDATAL, $13
        PUT VMDATAH, $14
        PUT VMAIN, $82
        VADDR $3100
        PUT VMDATAL, $21
        PUT VMDATAH, $22
        PUT VMDATAL, $23
        PUT VMDATAH, $24
        PUT VMAIN, $84
        VADDR $3401
        PUT VMDATAL, $31
        PUT VMDATAH, $32

        PUT VMAIN, $80
        ldy #$0000
:       ldx ReadBack, y
        stx VMADDL
        tyx
        lda $2139
        sta f:QVL_RESULTS + $20, x
        lda $213A
        sta f:QVL_RESULTS + $21, x
        iny
        iny
        cpy #(ReadBackEnd - ReadBack)
        bne :-

        ; Counter latch by the I/O port, in V-blank.
        QVL_WAIT_VBLANK_START
        PUT WRIO, $80
        stz WRIO
        lda STAT78
        sta f:QVL_RESULTS + $40
        lda STAT78
        sta f:QVL_RESULTS + $41
        lda OPHCT
        sta f:QVL_RESULTS + $42
        lda OPHCT
        and #$01
        sta f:QVL_RESULTS + $43
        lda OPVCT
        sta f:QVL_RESULTS + $44
        lda OPVCT
        and #$01
        sta f:QVL_RESULTS + $45
        PUT WRIO, $FF

        QVL_PASS

        QVL_VECTORS
