; Controller probe for network play: every frame, after the automatic read,
; one record of what the console reads at $7E:0000, copied to battery RAM at
; $70:0000 as well (an emulator that is a player saves it when it ends):
;   +0-7    $4218-$421F, the automatic read
;   +8, +9  $4017 and $4016 read once with the latch held at 1 (bit 1 of
;           $4017: a multi-player-5 adapter in port 2)
;   +10-12  port 1, data bit 0 of 24 serial reads, 8 per byte, first read in bit 7
;   +13-15  port 2, data bit 0 of the same reads (an adapter's first pad)
;   +16-18  port 2, data bit 1 (its second pad)
;   +19-21  port 2, data bit 0 of 24 more reads with its I/O line low (third pad)
;   +22-24  port 2, data bit 1 of those (fourth pad)
;   +26     word: frames recorded
; A pad plugged in sends 16 button bits, then ones; an empty place sends zeros.

.include "common.inc"

QVL_HEADER "NET PADS", QVL_REGION_USA, $01

REC    = $00        ; the record (direct page = $7E:0000)
FRAMES = $1A
RECLEN = $1C
P1D0   = $80        ; 3 bytes each: the bit streams being shifted in
P2D0   = $83
P2D1   = $86

.segment "CODE"
Reset:
        QVL_INIT
        rep #$20
        .a16
        stz FRAMES
        sep #$20
        .a8
        QVL_AUTO_READ_ON

Frame:
        QVL_WAIT_AUTO_READ
        ldx #$0000
:       lda JOY1L,x
        sta REC,x
        inx
        cpx #$0008
        bne :-
        lda #$01                ; latch held: one read of each port
        sta JOYSER0
        lda JOYSER1
        sta REC+8
        lda JOYSER0
        sta REC+9
        stz JOYSER0
        jsr Read24
        ldx #$0000
:       lda P1D0,x              ; the three streams lie in the order of the record
        sta REC+10,x
        inx
        cpx #$0009
        bne :-
        lda #$7F                ; port 2's I/O line low: the adapter's second pair
        sta WRIO
        jsr Read24
        ldx #$0000
:       lda P2D0,x
        sta REC+19,x
        inx
        cpx #$0006
        bne :-
        lda #$FF
        sta WRIO
        rep #$20
        .a16
        inc FRAMES
        sep #$20
        .a8
        ldx #$0000
:       lda REC,x
        sta f:$700000,x
        inx
        cpx #RECLEN
        bne :-
        jmp Frame

; 24 serial reads of both ports into P1D0, P2D0 and P2D1.
Read24:
        ldy #24
@bit:   lda JOYSER0
        lsr a
        rol P1D0+2
        rol P1D0+1
        rol P1D0
        lda JOYSER1
        lsr a
        rol P2D0+2
        rol P2D0+1
        rol P2D0
        lsr a
        rol P2D1+2
        rol P2D1+1
        rol P2D1
        dey
        bne @bit
        rts

QVL_VECTORS
