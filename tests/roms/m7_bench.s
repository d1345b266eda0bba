; Bench workload: a Mode 7 plane in perspective, with the matrix and the
; scroll rewritten on every line by HDMA (channels 0-3: M7A-M7D, channel 4:
; M7HOFS/M7VOFS), the camera turning a little every frame, 64 sprites over
; the plane, and the sound unit playing four looped voices.
; Results: $7E:0000 word = frames shown.
; Verdict "PASS" once the scene runs (written at once, the ROM goes on).

.include "common.inc"
.include "spc_upload.inc"

QVL_HEADER "QUORVEL M7 BENCH", QVL_REGION_USA

M7A = $211B
M7B = $211C
M7C = $211D
M7D = $211E
M7HOFS = $210D
M7X = $211F
M7Y = $2120

FRAMES = $0000
SPC_LOAD = $0400

; Perspective: line k (of 224) is at depth 96 / (k + 24); the scale of
; the plane per screen pixel follows it.
.define SCALE(k) (($0100 * 96) / ((k) + 24))

.segment "RODATA"
; A and D: the scale; B and C: a slight shear that grows down the screen.
ScaleTable:
.repeat 224, k
        .byte 1, <SCALE(k), >SCALE(k)
.endrepeat
        .byte 0
ShearTable:
.repeat 224, k
        .byte 1, <(k * 2), >(k * 2)
.endrepeat
        .byte 0
NegShearTable:
.repeat 224, k
        .byte 1, <(-(k * 2)), >(-(k * 2))
.endrepeat
        .byte 0
; Scroll: horizontal and vertical offsets per line (mode 3: H twice, V twice).
ScrollTable:
.repeat 224, k
        .byte 1, <(k / 2), >(k / 2), <(k * 3), >(k * 3)
.endrepeat
        .byte 0

; Map (low bytes of VRAM words 0-16383): cell (cx, cy) holds (cx ^ cy) & 63.
.segment "BANK1"
MapTable:
.repeat 16384, i
        .byte (i ^ (i >> 7)) & 63
.endrepeat
; Texels (high bytes): tile t, pixel p: 1 + (4 t + p / 8 + p) & 255.
.segment "BANK2"
TexelTable:
.repeat 16384, i
        .byte <(((i >> 3) & 7) + ((i >> 4) & $FC) + (i & 7) + 1)
.endrepeat
.segment "RODATA"

; The sound program: four voices on one looped BRR block (a square wave),
; full volume, no echo; then it idles.
SpcProgram:
        .byte $CD, $00          ; MOV X,#0
@regs:  .byte $F5, <(SpcRegs - SpcProgram + SPC_LOAD), >(SpcRegs - SpcProgram + SPC_LOAD) ; MOV A,regs+X
        .byte $C4, $F2          ; MOV $F2,A
        .byte $3D               ; INC X
        .byte $F5, <(SpcRegs - SpcProgram + SPC_LOAD), >(SpcRegs - SpcProgram + SPC_LOAD)
        .byte $C4, $F3          ; MOV $F3,A
        .byte $3D               ; INC X
        .byte $C8, SPC_REG_COUNT * 2 ; CMP X,#count
        .byte $D0, $F0          ; BNE regs
        .byte $2F, $FE          ; BRA *
SpcRegs:
        .byte $6C, $20          ; FLG: echo writes off, not muted
        .byte $5D, >SPC_DIR     ; DIR
        .byte $0C, $7F, $1C, $7F ; MVOL L/R
        .byte $2C, $00, $3C, $00 ; EVOL L/R
        .byte $3D, $00, $4D, $00 ; NON, EON
.repeat 4, v
        .byte v * $10 + 0, $40  ; VOLL
        .byte v * $10 + 1, $40  ; VOLR
        .byte v * $10 + 2, <($0800 + v * $180) ; PITCHL
        .byte v * $10 + 3, >($0800 + v * $180) ; PITCHH
        .byte v * $10 + 4, $00  ; SRCN 0
        .byte v * $10 + 5, $00  ; ADSR off: GAIN
        .byte v * $10 + 7, $7F  ; GAIN: direct, full
.endrepeat
        .byte $5C, $00          ; KOFF none
        .byte $4C, $0F          ; KON voices 0-3
SpcRegsEnd:
SPC_REG_COUNT = (SpcRegsEnd - SpcRegs) / 2
SPC_DIR = SPC_LOAD + $0200
        .res SPC_DIR - SPC_LOAD - (* - SpcProgram), 0
        .word SPC_DIR + 4, SPC_DIR + 4 ; sample 0: start, loop
        ; One block, end + loop: eight bytes of $77 then eight of $99 (shift 12).
        .byte $C3, $77, $77, $77, $77, $99, $99, $99, $99
SpcProgramEnd:
SPC_SIZE = SpcProgramEnd - SpcProgram

.segment "CODE"
Reset:
        QVL_INIT
        lda #$80
        sta INIDISP
        SPC_UPLOAD SpcProgram, SPC_SIZE, SPC_LOAD

        lda #$07
        sta BGMODE
        stz M7SEL               ; plane wraps
        ; The plane's map and texels by DMA from the tables in banks 1 and 2
        ; (a loop of the processor's took dozens of frames).
        stz VMAIN               ; map: low bytes
        ldx #$0000
        stx VMADDL
        QVL_DMA0 $00, <VMDATAL, MapTable, $4000
        lda #$80
        sta VMAIN               ; texels: high bytes
        ldx #$0000
        stx VMADDL
        QVL_DMA0 $00, <VMDATAH, TexelTable, $4000

        ; Sprite tile 0 (4 bpp at word $6000): colour 1 everywhere, as a 16x16 of tiles 0, 1, 16, 17.
        lda #$80
        sta VMAIN
        ldy #$6000
        jsr SpriteTile
        ldy #$6010
        jsr SpriteTile
        ldy #$6100
        jsr SpriteTile
        ldy #$6110
        jsr SpriteTile
        lda #$63                ; 16x16 and 32x32 sprites, names at word $6000
        sta OBSEL

        ; Palettes: the plane's 256 colours, then sprite palette 0 colour 1 white.
        stz CGADD
        QVL_COLOUR_RAMP $0000, $0421, (256 * $0421) & $FFFF
        lda #$81
        sta CGADD
        lda #$FF
        sta CGDATA
        lda #$7F
        sta CGDATA

        ; 64 sprites in a grid over the plane, the rest off screen.
        stz OAMADDL
        stz OAMADDH
        ldx #$0000
@oam:   txa
        asl a
        asl a
        asl a
        asl a
        asl a                   ; x = 32 (i & 7)
        sta OAMDATA
        txa
        and #$38
        asl a
        asl a                   ; y = 32 (i / 8)
        clc
        adc #16
        sta OAMDATA
        stz OAMDATA             ; tile 0
        lda #$30                ; priority 3
        sta OAMDATA
        inx
        cpx #64
        bne @oam
@off:   stz OAMDATA
        lda #$F0
        sta OAMDATA
        stz OAMDATA
        stz OAMDATA
        inx
        cpx #128
        bne @off
        ldx #$0000
@hi:    stz OAMDATA             ; small sprites, x below 256
        inx
        cpx #32
        bne @hi

        lda #$11                ; plane and sprites
        sta TM
        lda #$80
        sta M7X
        stz M7X
        lda #$80
        sta M7Y
        stz M7Y

        ; HDMA: channels 0-3 the matrix (mode 2), channel 4 the scroll (mode 3).
        QVL_HDMA0 $02, <M7A, ScaleTable
        lda #$02
        sta $4310
        lda #<M7B
        sta $4311
        ldx #.loword(ShearTable)
        stx $4312
        lda #^ShearTable
        sta $4314
        lda #$02
        sta $4320
        lda #<M7C
        sta $4321
        ldx #.loword(NegShearTable)
        stx $4322
        lda #^NegShearTable
        sta $4324
        lda #$02
        sta $4330
        lda #<M7D
        sta $4331
        ldx #.loword(ScaleTable)
        stx $4332
        lda #^ScaleTable
        sta $4334
        lda #$03
        sta $4340
        lda #<M7HOFS
        sta $4341
        ldx #.loword(ScrollTable)
        stx $4342
        lda #^ScrollTable
        sta $4344

        rep #$20
        .a16
        stz FRAMES
        sep #$20
        .a8
        QVL_SCREEN_ON_WITH_HDMA $1F
        QVL_MARK_PASS
@idle:  wai
        bra @idle

; Y = VRAM word address of a 4 bpp tile of colour 1.
SpriteTile:
        sty VMADDL
        QVL_VRAM_TILE4_COLOUR1
        rts

; Counts frames and moves the rotation centre a little, so the camera turns.
NmiHandler:
        rep #$20
        .a16
        pha
        inc FRAMES
        sep #$20
        .a8
        lda RDNMI
        lda FRAMES
        sta M7X
        stz M7X
        rep #$20
        .a16
        pla
        rti

        QVL_VECTORS
