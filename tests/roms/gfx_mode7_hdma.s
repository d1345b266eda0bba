; Mode 7 with a per-line matrix: HDMA channel 0 (mode 2) writes M7A on every
; line, A(k) = $0100 + 4 k on console line k; B = C = 0, D = $0100, centre
; and offsets 0, plane wrapping.
; Plane: map cell (cx, cy) holds tile 1 + (cx & 127); every texel of tile t
; is t. So pixel x of line k shows colour 1 + ((A(k) x >> 11) & 127).
; Colour i (BGR 5-5-5) = (i & 31) | (i >> 5) << 5.
; Verdict "PASS" once the scene is set up and HDMA runs.

.include "common.inc"

QVL_HEADER "QUORVEL GFX MODE7", QVL_REGION_USA

M7A = $211B
M7B = $211C
M7C = $211D
M7D = $211E

.segment "RODATA"
MatrixTable:
.repeat 224, k
        .byte 1, <($0100 + 4 * k), >($0100 + 4 * k)
.endrepeat
        .byte 0

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        lda #$07
        sta BGMODE
        stz M7SEL

        ; Map bytes (low bytes of words 0-16383): 1 + (word & 127).
        stz VMAIN               ; step after the low byte
        ldx #$0000
        stx VMADDL
@map:   txa
        and #$7F
        inc a
        sta VMDATAL
        inx
        cpx #16384
        bne @map

        ; Texels (high bytes): word >> 6 = the tile number.
        lda #$80
        sta VMAIN
        ldx #$0000
        stx VMADDL
@tex:   rep #$20
        .a16
        txa
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        sep #$20
        .a8
        sta VMDATAH
        inx
        cpx #16384
        bne @tex

        ; Colours 1-128.
        lda #1
        sta CGADD
        ldx #$0001
@pal:   txa
        and #$1F
        sta $00
        txa
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a                   ; i >> 5 (0-4): green 0-4
        sta $01
        lda $01
        asl a
        asl a
        asl a
        asl a
        asl a
        ora $00
        sta CGDATA              ; low byte: red | green << 5 (green < 8)
        lda $01
        lsr a
        lsr a
        lsr a
        sta CGDATA
        inx
        cpx #129
        bne @pal

        ; Matrix: A from HDMA, B = C = 0, D = 1.0; centre and offsets 0.
        stz M7B
        stz M7B
        stz M7C
        stz M7C
        stz M7D
        lda #$01
        sta M7D
        stz $211F
        stz $211F
        stz $2120
        stz $2120
        stz BG1HOFS
        stz BG1HOFS
        stz BG1VOFS
        stz BG1VOFS

        QVL_HDMA0 $02, <M7A, MatrixTable

        lda #$01
        sta TM
        jsr WaitVblankStart
        lda #$01
        sta HDMAEN
        lda #$0F
        sta INIDISP
        QVL_PASS

WaitVblankStart:
        QVL_WAIT_VBLANK_START
        rts

        QVL_VECTORS
