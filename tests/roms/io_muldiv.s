; The multiplier and divider: each case leaves its four result bytes
; ($4214 $4215 $4216 $4217) at $7E:0000 + 4 * case, in the order below.
;
;   0  0x1234 / 0x10        4  0x8000 / 0x01
;   1  0x1234 / 0 (by zero) 5  0xFF * 0xFF (RDDIV then holds the multiplier)
;   2  0xFFFF / 0xFF        6  0x12 * 0x34
;   3  0x0005 / 0x07        7  0x00 * 0x99
; Verdict "PASS" once all are stored; the values are checked by the test.

.include "common.inc"

QVL_HEADER "IO MULDIV", QVL_REGION_USA

.macro SETTLE
        .repeat 8
        nop                     ; the hardware needs up to 16 cycles
        .endrepeat
.endmacro

.macro STORE_RESULTS slot
        lda RDDIVL
        sta f:QVL_RESULTS + (slot) * 4
        lda RDDIVH
        sta f:QVL_RESULTS + (slot) * 4 + 1
        lda RDMPYL
        sta f:QVL_RESULTS + (slot) * 4 + 2
        lda RDMPYH
        sta f:QVL_RESULTS + (slot) * 4 + 3
.endmacro

.macro DIVIDE dividend, divisor, slot
        lda #<(dividend)
        sta WRDIVL
        lda #>(dividend)
        sta WRDIVH
        lda #(divisor)
        sta WRDIVB
        SETTLE
        STORE_RESULTS slot
.endmacro

.macro MULTIPLY fa, fb, slot
        lda #(fa)
        sta WRMPYA
        lda #(fb)
        sta WRMPYB
        SETTLE
        STORE_RESULTS slot
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        DIVIDE $1234, $10, 0
        DIVIDE $1234, $00, 1
        DIVIDE $FFFF, $FF, 2
        DIVIDE $0005, $07, 3
        DIVIDE $8000, $01, 4
        MULTIPLY $FF, $FF, 5
        MULTIPLY $12, $34, 6
        MULTIPLY $00, $99, 7
        QVL_PASS

        QVL_VECTORS
