; A general DMA on a channel that HDMA also uses: HDMA takes the channel at
; its frame set-up (line 0). Channel 1 runs HDMA (a table of one-line
; entries to COLDATA); in V-blank a $420B write starts channel 0 (4000 bytes,
; running on past line 0) with channel 1 pending.
;
; Results ($7E:0000 ..):
;   $00 word  channel 1's A address ($4312) after the write: still the table
;   $02 word  channel 1's count ($4315) after it: untouched (16)
;   $04 byte  V counter when the write returned, frame 1 (past line 0)
;   $06 word  channel 1's A address after a transfer on channel 1 alone
;             (4000 bytes from $8000) started on line 250: where HDMA's
;             set-up stopped it
;   $08 word  channel 1's count after it (the bytes it did not move)
;   $0A byte  V counter when that write returned (small: the DMA stopped
;             at line 0)
; Verdict "PASS" when channel 1 kept its table and the second transfer
; stopped at line 0.

.include "common.inc"

QVL_HEADER "DMA HDMA CHANNEL", QVL_REGION_USA

.segment "RODATA"
Table:
.repeat 100, k
        .byte 1, $E0 | (k & $1F)
.endrepeat
        .byte 0

.segment "BSS"
line:   .res 1

.macro CHECK_WORD slot, value, code
        .local ok
        rep #$20
        .a16
        lda f:QVL_RESULTS + (slot)
        cmp #(value)
        sep #$20
        .a8
        beq ok
        QVL_FAIL code
ok:
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        jsr SetHdma1
        lda #$02
        sta HDMAEN

        ; Channel 0: 4000 bytes of ROM to the work-RAM port ($7F:0000).
        stz DMAP0
        lda #<WMDATA
        sta BBAD0
        ldx #$8000
        stx A1T0L
        stz A1B0
        ldx #4000
        stx DAS0L
        ldx #16
        stx $4315               ; channel 1's count, as a general DMA sees it
        jsr WramPort
        lda #250
        jsr WaitLine
        lda #$03
        sta MDMAEN
        jsr Vcount
        sta f:QVL_RESULTS + $04
        ldx $4312
        stx a:$0000
        ldx $4315
        stx a:$0002

        ; Channel 1 alone, the source moving under its own HDMA set-up.
        lda #240
        jsr WaitLine
        stz $4310
        lda #<WMDATA
        sta $4311
        ldx #$8000
        stx $4312
        stz $4314
        ldx #4000
        stx $4315
        jsr WramPort
        lda #250
        jsr WaitLine
        lda #$02
        sta MDMAEN
        jsr Vcount
        sta f:QVL_RESULTS + $0A
        ldx $4312
        stx a:$0006
        ldx $4315
        stx a:$0008
        jsr SetHdma1

        CHECK_WORD $00, Table, 1
        CHECK_WORD $02, 16, 2
        lda f:QVL_RESULTS + $0A
        cmp #4
        bcc @early
        QVL_FAIL 3
@early: rep #$20
        .a16
        lda f:QVL_RESULTS + $08
        sep #$20
        .a8
        bne @left
        QVL_FAIL 4
@left:  QVL_PASS

; Channel 1: direct HDMA to COLDATA from Table.
SetHdma1:
        stz $4310
        lda #<COLDATA
        sta $4311
        ldx #.loword(Table)
        stx $4312
        lda #^Table
        sta $4314
        rts

WramPort:
        stz WMADDL
        stz WMADDM
        lda #$01
        sta WMADDH
        rts

; The V counter's low byte.
Vcount:
        lda SLHV
        lda STAT78
        lda OPVCT
        rts

; Waits for line A (below 256) of the V counter.
WaitLine:
        sta line
:       jsr Vcount
        cmp line
        bne :-
        rts

        QVL_VECTORS
