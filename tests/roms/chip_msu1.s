; The MSU-1 through the bus ($2000-$2007): run from a folder that holds the
; game's data file and track 1 (the test puts them there).
;
; Results at $7E:0000: +0..5 the identification ports $2002-$2007
; ("S-MSU1"), +6 the status right after reset ($02), +8..11 the data bytes
; from position $000010, +12 the data position's next byte after a second
; seek to $000100, +13 the status with track 1 playing and repeating ($32).
; "PASS" is written once the results stand; the track plays on.

.include "common.inc"

QVL_HEADER "CHIP MSU1", QVL_REGION_USA

MSU_STATUS = $2000
MSU_SEEK   = $2000
MSU_DATA   = $2001
MSU_TRACK  = $2004
MSU_VOLUME = $2006
MSU_CONTROL = $2007

.segment "CODE"
Reset:
        QVL_INIT
        ldx #$0000
:       lda $2002,x
        sta f:QVL_RESULTS,x
        inx
        cpx #$0006
        bne :-
        lda MSU_STATUS
        sta f:QVL_RESULTS+6

        lda #$10                ; data position $00000010
        sta MSU_SEEK
        stz MSU_SEEK+1
        stz MSU_SEEK+2
        stz MSU_SEEK+3
        ldx #$0000
:       lda MSU_DATA
        sta f:QVL_RESULTS+8,x
        inx
        cpx #$0004
        bne :-

        stz MSU_SEEK            ; $00000100: only the write to $2003 moves
        lda #$01
        sta MSU_SEEK+1
        stz MSU_SEEK+3
        lda MSU_DATA
        sta f:QVL_RESULTS+12

        lda #$01                ; track 1
        sta MSU_TRACK
        stz MSU_TRACK+1
        lda #$FF
        sta MSU_VOLUME
        lda #$03                ; play, repeat
        sta MSU_CONTROL
        lda MSU_STATUS
        sta f:QVL_RESULTS+13

        QVL_PASS

QVL_VECTORS
