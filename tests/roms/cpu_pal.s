; A PAL cartridge (region code 2): 50 frames per second of 312 lines.
; Results: $7E:0000 word NMIs taken. Verdict PASS at once (the checks are the
; harness's: line counts and rates).

.include "common.inc"
QVL_HEADER "CPU PAL", QVL_REGION_EUROPE

NMIS = $0000

.segment "CODE"
Reset:
        QVL_INIT
        rep #$20
        .a16
        stz NMIS
        sep #$20
        .a8
        QVL_MARK_PASS
        lda #$80
        sta NMITIMEN
:       wai
        bra :-

NmiHandler:
        rep #$20
        .a16
        inc NMIS
        sep #$20
        .a8
        lda RDNMI
        rti

        QVL_VECTORS
