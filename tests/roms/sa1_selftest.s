; The SA-1 with both processors: the main program starts the SA-1, which runs
; its arithmetic unit, the variable-length bit reader, DMA (ROM and I-RAM to
; BW-RAM) and character conversion type 2, and leaves its results in BW-RAM
; from $40:0100; then interrupts run both ways (main to SA-1 waking a WAI,
; SA-1 to main). The main program compares the BW-RAM with its table and
; copies it to $7E:0000 (56 bytes):
;    0  multiply $1234 * -$0567 (5 bytes of $2306-$230A)
;    5  divide -7 / 2: quotient $FFFC, remainder 1
;   10  cumulative sum 100*200 - 300*400 + $7FFF*$7FFF, then $230B at 15
;       (set: the running sum went negative on the way)
;   16  bit reader: $230C/$230D, after $2258=$03, then $85 and its auto step
;   24  SA-1 DMA of 16 ROM bytes to BW-RAM
;   40  a 2-bit character from conversion type 2, moved by I-RAM DMA
; $7E:0040 the SA-1's IRQ count (at least 1), $7E:0041 the main IRQ count.
; Last, character conversion type 1 by DMA: VRAM word $1000 on gets a 2-bit
; character whose rows read $55/$33 (pixels 0, 1, 2, 3, 0, 1, 2, 3).
; Failed checks: 1-3 timeouts (SA-1 results, SA-1 IRQ, main IRQ), 100 + i a
; result byte i that differs.

.include "common.inc"

SA1_RESULTS = $400100
SA1_DONE    = $4000FF           ; $A5 once the results are written
SA1_ACK     = $400180           ; the SA-1's IRQ count after its WAI
RESULT_COUNT = 56

; SA-1 registers.
CCNT  = $2200
SIE   = $2201
SIC   = $2202
CRV   = $2203
CNV   = $2205
CIV   = $2207
SCNT  = $2209
CIE   = $220A
CIC   = $220B
BMAPS = $2224
BMAP  = $2225
DCNT  = $2230
CDMA  = $2231
SDA   = $2232
DDA   = $2235
DTC   = $2238
BRF   = $2240
MCNT  = $2250
MA    = $2251
MB    = $2253
VBD   = $2258
VDA   = $2259
SFR   = $2300
MR    = $2306
OF    = $230B
VDP   = $230C

SA1_IRQS = $0010                ; SA-1 side: an I-RAM byte

.pushseg
.segment "HEADER"
        .byte "SA1 SELFTEST"
        .res 21 - 12, $20
        .byte $23               ; map mode: SA-1
        .byte $35               ; ROM + RAM + battery + SA-1
        .byte $07               ; 128 KB
        .byte $05               ; 32 KB BW-RAM
        .byte QVL_REGION_USA
        .byte $00, $00
        .word $FFFF, $0000
.popseg

.segment "BSS"
MainIrqs: .res 1

.segment "CODE"
Reset:
        QVL_INIT
        lda #$FF
        sta $2229               ; I-RAM and BW-RAM open to the console's writes
        lda #$80
        sta $2226
        stz MainIrqs
        lda #<Sa1Start
        sta CRV
        lda #>Sa1Start
        sta CRV+1
        lda #<Sa1Irq
        sta CIV
        lda #>Sa1Irq
        sta CIV+1
        lda #<Sa1Nmi
        sta CNV
        lda #>Sa1Nmi
        sta CNV+1
        stz BMAPS
        lda #$00
        sta f:SA1_DONE
        sta f:SA1_ACK
        lda #$80
        sta SIE                 ; IRQs from the SA-1 reach the main processor
        cli
        stz CCNT                ; release the SA-1 at Sa1Start

        ldx #$0000
@wait_done:
        lda f:SA1_DONE
        cmp #$A5
        beq @done
        dex
        bne @wait_done
        QVL_FAIL 1
@done:
        ; IRQ to the SA-1 until it reports it woke from its WAI.
        ldy #$0100
@irq_again:
        lda #$80
        sta CCNT
        ldx #$0100
@wait_ack:
        lda f:SA1_ACK
        bne @acked
        dex
        bne @wait_ack
        dey
        bne @irq_again
        QVL_FAIL 2
@acked:
        ldx #$0000
@wait_main_irq:
        lda MainIrqs
        bne @main_irq
        dex
        bne @wait_main_irq
        QVL_FAIL 3
@main_irq:
        ldx #$0000
@copy:
        lda f:SA1_RESULTS,x
        sta f:QVL_RESULTS,x
        inx
        cpx #RESULT_COUNT
        bne @copy
        lda f:SA1_ACK
        sta f:QVL_RESULTS + $40
        lda MainIrqs
        sta f:QVL_RESULTS + $41
        ldx #$0000
@compare:
        lda f:SA1_RESULTS,x
        cmp Expected,x
        bne FailAtX
        inx
        cpx #RESULT_COUNT
        bne @compare

        ; Character conversion type 1: a 2-bit bitmap in BW-RAM, armed through
        ; $2230/$2236, reaches VRAM word $1000 as a planar character by DMA.
        lda #$80
        sta INIDISP
        lda #$E4                ; pixels 0, 1, 2, 3 in a byte, first lowest
        ldx #$0000
@bitmap:
        sta f:$400400,x
        inx
        cpx #16
        bne @bitmap
        lda #$02                ; 2 bits per pixel, one character per line
        sta CDMA
        lda #$B0
        sta DCNT
        stz DDA
        lda #$03
        sta DDA+1               ; arms the conversion
        lda #$80
        sta VMAIN
        ldx #$1000
        stx VMADDL
        QVL_DMA0 $01, $18, $400400, 16
        lda #$80
        sta CDMA                ; ends it
        QVL_PASS

; Check 100 + X failed.
FailAtX:
        QVL_FAIL_AT_X

IrqHandler:
        pha
        lda SFR
        bpl :+
        lda #$80
        sta SIC                 ; acknowledge the SA-1's request
        inc MainIrqs
:       pla
        rti

; ---- the SA-1's program (it runs from the same ROM) --------------------------

.macro STORE_SUM at
        .repeat 5, i
        lda MR + i
        sta f:SA1_RESULTS + (at) + i
        .endrepeat
.endmacro

.macro MAC_OPERANDS a_value, b_value
        lda #<(a_value)
        sta MA
        lda #>(a_value)
        sta MA+1
        lda #<(b_value)
        sta MB
        lda #>(b_value)
        sta MB+1                ; runs the operation
.endmacro

Sa1Start:
        .a8
        lda #$FF
        sta $222A               ; and to the SA-1's
        lda #$80
        sta $2227
        clc
        xce
        rep #$10
        .i16
        sep #$20
        .a8
        ldx #$07FF              ; the SA-1's stack in its I-RAM
        txs
        stz SA1_IRQS

        ; Arithmetic unit.
        stz MCNT                ; multiply
        MAC_OPERANDS $1234, -$0567
        STORE_SUM 0
        lda #$01                ; divide
        sta MCNT
        MAC_OPERANDS -7, 2
        STORE_SUM 5
        lda #$02                ; cumulative sum, cleared
        sta MCNT
        MAC_OPERANDS 100, 200
        MAC_OPERANDS -300, 400
        MAC_OPERANDS $7FFF, $7FFF
        STORE_SUM 10
        lda OF
        sta f:SA1_RESULTS + 15

        ; Variable-length bit reader over BitData.
        stz VBD
        lda #<BitData
        sta VDA
        lda #>BitData
        sta VDA+1
        lda #^BitData
        sta VDA+2
        lda VDP
        sta f:SA1_RESULTS + 16
        lda VDP+1
        sta f:SA1_RESULTS + 17
        lda #$03
        sta VBD
        lda VDP
        sta f:SA1_RESULTS + 18
        lda VDP+1
        sta f:SA1_RESULTS + 19
        lda #$85                ; automatic, 5 bits
        sta VBD
        lda VDP
        sta f:SA1_RESULTS + 20
        lda VDP+1               ; steps on after the read
        sta f:SA1_RESULTS + 21
        lda VDP
        sta f:SA1_RESULTS + 22
        lda #$00
        sta f:SA1_RESULTS + 23

        ; DMA: 16 ROM bytes to BW-RAM $0118.
        lda #$84
        sta DCNT
        ldx #.loword(DmaData)
        stx SDA
        lda #^DmaData
        sta SDA+2
        ldx #16
        stx DTC
        ldx #$0118
        stx DDA
        stz DDA+2               ; starts the transfer

        ; Character conversion type 2: four writes of two pixel rows each
        ; make one 2-bit character at I-RAM $0300.
        lda #$A0
        sta DCNT
        lda #$02
        sta CDMA
        ldx #$0300
        stx DDA
        ldy #4
@rows:
        ldx #$0000
@pixels:
        lda PixelRows,x
        sta BRF,x
        inx
        cpx #16
        bne @pixels
        dey
        bne @rows
        ; ... and I-RAM DMA moves it to BW-RAM $0128.
        lda #$86
        sta DCNT
        ldx #$0300
        stx SDA
        stz SDA+2
        ldx #16
        stx DTC
        ldx #$0128
        stx DDA
        stz DDA+2

        ; Results ready; then sleep until the main processor's IRQ.
        lda #$80
        sta CIE
        lda #$A5
        sta f:SA1_DONE
        cli
        wai
        lda SA1_IRQS
        sta f:SA1_ACK
        lda #$80
        sta SCNT                ; IRQ to the main processor
@idle:
        bra @idle

Sa1Irq:
        pha
        lda #$80
        sta CIC                 ; clears the request
        inc SA1_IRQS
        pla
        rti

Sa1Nmi:
        rti

.segment "RODATA"
BitData:
        .byte $35, $AC, $5F, $81, $7E, $24, $99, $10
DmaData:
        .byte $10, $21, $32, $43, $54, $65, $76, $87, $98, $A9, $BA, $CB, $DC, $ED, $FE, $0F
PixelRows:
        .byte 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3

BITS = $815FAC35
PRODUCT = $1234 * -$0567
CSUM = 100 * 200 - 300 * 400 + $7FFF * $7FFF
Expected:
        .dword PRODUCT & $FFFFFFFF
        .byte $FF
        .byte $FC, $FF, $01, $00, $00
        .dword CSUM
        .byte $00
        .byte $80               ; the negative running sum left 40 bits on the way
        .byte $35, $AC, <(BITS >> 3), <(BITS >> 11), $AC, $5F, <(BITS >> 13), $00
        .byte $10, $21, $32, $43, $54, $65, $76, $87, $98, $A9, $BA, $CB, $DC, $ED, $FE, $0F
        .byte $55, $33, $55, $33, $55, $33, $55, $33, $55, $33, $55, $33, $55, $33, $55, $33

        QVL_VECTORS
