; A game byte for cheats to hold. Every NMI logs the work-RAM byte at
; $7E:0100 and the ROM byte at $01:8000, then stores the game's own value
; $11 back at $0100, as a game that keeps setting its variable would.
; Results: $7E:0200 word NMIs logged; $7E:1000 + n the $0100 byte seen by
; NMI n; $7E:1800 + n the ROM byte seen (up to 2048 NMIs). Battery RAM 2 KB
; at $70:0000 for codes on it. Verdict: PASS once the log runs.

.include "common.inc"
QVL_HEADER "CHEAT WRAM", QVL_REGION_USA, $01

GAME_BYTE = $0100
LOGGED    = $0200
GAME_LOG  = $7E1000
ROM_LOG   = $7E1800

.segment "BANK1"
RomByte: .byte $A5

.segment "CODE"
Reset:
        QVL_INIT
        lda #$11
        sta GAME_BYTE
        rep #$20
        .a16
        stz LOGGED
        sep #$20
        .a8
        QVL_MARK_PASS
        lda #$80
        sta NMITIMEN
@loop:  wai
        bra @loop

NmiHandler:
        rep #$30
        .a16
        .i16
        pha
        phx
        ldx LOGGED
        cpx #$0800
        bcs @done
        sep #$20
        .a8
        lda GAME_BYTE
        sta f:GAME_LOG,x
        lda f:RomByte
        sta f:ROM_LOG,x
        lda #$11
        sta GAME_BYTE
        rep #$20
        .a16
        inc LOGGED
@done:  sep #$20
        .a8
        lda RDNMI
        rep #$30
        .a16
        plx
        pla
        rti

        QVL_VECTORS
