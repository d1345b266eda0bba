; The console waits on the SA-1 in every idle form: WAI, a branch and a jump
; to itself ended by the SA-1's IRQ, with IRQs masked a poll of an I-RAM
; byte and of the SA-1's message in $2300, and a WAI; then, the SA-1 held in
; reset, a WAI for NMI and a branch to itself ended by the V timer; last a
; WAI for NMI with the SA-1 running again. The SA-1 acts after a delay of
; its own loop turns and counts its turns while it waits for a command.
; Results at $7E:0000: for each of the nine waits, H and V (9 bits, words)
; latched right after it ends; at 36 the SA-1's wait-turn count.

.include "common.inc"
.include "sa1.inc"

SA1_HEADER "SA1 IDLE WAITS", $34, $05

CMD   = $3000                   ; I-RAM: 1 IRQ, 2 set FLAG, 3 message 5
DELAY = $3001                   ; outer turns of the SA-1's delay
FLAG  = $3002
CNT   = $3003                   ; word

.define LATCH QVL_LATCH_HV

; Give the SA-1 a command to carry out after `delay` turns.
.macro ASK command, delay
        lda #delay
        sta DELAY
        lda #command
        sta CMD
.endmacro

; Where the IRQ handler resumes the code instead of returning.
.macro ESCAPE_TO label
        rep #$20
        .a16
        lda #label
        sta Escape
        sep #$20
        .a8
.endmacro

.segment "CODE"
Reset:
        QVL_INIT
        SA1_CONSOLE_UNPROTECT
        lda #$FF
        sta WRIO
        stz CMD
        stz FLAG
        stz CNT
        stz CNT+1
        rep #$20
        .a16
        stz Escape
        lda #Sa1Start
        sta CRV
        sep #$20
        .a8
        lda #$80
        sta SIE                 ; the SA-1's IRQ reaches the console
        stz CCNT
        cli

        ASK 1, 9
        wai
        LATCH 0

        ESCAPE_TO @after1
        ASK 1, 23
@self1: bra @self1
@after1:
        LATCH 1

        ESCAPE_TO @after2
        ASK 1, 5
@self2: jmp @self2
@after2:
        LATCH 2

        sei                     ; polls with IRQs masked
        ASK 2, 17
@poll1: lda FLAG
        beq @poll1
        LATCH 3

        ASK 3, 11
@poll2: lda $2300
        and #$0F
        cmp #$05
        bne @poll2
        LATCH 4

        ASK 1, 7
        wai                     ; wakes with IRQs masked, enters nothing
        LATCH 5
        lda #$80
        sta SIC
        cli

        lda #$20
        sta CCNT                ; the SA-1 held in reset
        lda #$80
        sta NMITIMEN
        wai
        LATCH 6
        ESCAPE_TO @after7
        lda #150
        sta VTIMEL
        stz VTIMEH
        lda #$A0
        sta NMITIMEN
@self7: bra @self7
@after7:
        LATCH 7
        lda #$80
        sta NMITIMEN

        stz CCNT                ; running again, waiting for a command
        wai
        LATCH 8
        stz NMITIMEN
        sei
        lda CNT
        sta f:QVL_RESULTS+36
        lda CNT+1
        sta f:QVL_RESULTS+37
        QVL_PASS

IrqHandler:
        sep #$20
        .a8
        lda TIMEUP
        lda #$80
        sta SIC
        rep #$20
        .a16
        lda Escape
        beq @back
        sta 2,s                 ; the pushed return address
        stz Escape
@back:
        rti
        .a8

; ---- SA-1 (emulation mode, A and X/Y 8-bit) ---------------------------------

Sa1Start:
        .a8
        .i8
        SA1_UNPROTECT
@idle:
        inc CNT
        bne @count
        inc CNT+1
@count:
        lda CMD
        beq @idle
        stz CMD
        ldy DELAY
@outer: ldx #0
@inner: dex
        bne @inner
        dey
        bne @outer
        cmp #1
        bne @not1
        lda #$80
        sta SCNT                ; IRQ to the console
        bra @idle
@not1:  cmp #2
        bne @not2
        sta FLAG
        bra @idle
@not2:  lda #$05
        sta SCNT                ; message 5, no IRQ
        bra @idle

.segment "BSS"
Escape: .res 2

.segment "CODE"
        QVL_VECTORS
