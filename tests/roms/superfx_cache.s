; The Super FX runs from its code cache while the console holds its buses
; (RON = RAN = 0); only a fetch that misses the cache waits for the bus.
;  1. Code written by the console into cache line 0 ($3100) runs with
;     RON = RAN = 0: IWT R2,#$1234; STOP.
;  2. Line 0 sets R3 and runs on into line 1, never loaded: the GSU waits
;     there with GO set; given ROM again it goes on at $01:0010 (ROM), sets
;     R5 and stops.
;  3. A loop at $01:8100 (CACHE; INC R4; BRA) loads its line from ROM; with
;     the buses taken away it keeps counting.
; Words at $7E:0000: R2 (1: $1234), R3 while waiting (2: $5555), SFR while
; waiting (bit 5 GO set), R5 (2: $6666), then R4 at two moments of 3.
; Failed checks: 1 step 1 never stopped, 2 step 2 never stopped, 3 step 2
; did not wait, 4 step 3 stood still, 10 + i/2 word i wrong.
        .include "common.inc"

GSU_R2L  = $3004
GSU_R3L  = $3006
GSU_R4L  = $3008
GSU_R5L  = $300A
GSU_R15L = $301E
GSU_R15H = $301F
GSU_SFR  = $3030
GSU_PBR  = $3034
GSU_CFGR = $3037
GSU_SCBR = $3038
GSU_CLSR = $3039
GSU_SCMR = $303A
GSU_CACHE = $3100

SCMR_BUSES = $19                ; mode 1, RON and RAN
SCMR_NONE  = $01                ; mode 1, both buses with the console

        .segment "HEADER"
        .byte "QVL SUPER FX CACHE   "
        .byte $20, $15, $07, $05, QVL_REGION_USA, $00, $00
        .word $FFFF, $0000

        .segment "CODE"
Reset:
        QVL_INIT
        stz GSU_SCBR
        stz GSU_CLSR
        lda #$80
        sta GSU_CFGR            ; no stop interrupt
        lda #$01
        sta GSU_PBR
        lda #SCMR_NONE
        sta GSU_SCMR

        ; 1: a program the console put in the cache.
        ldx #0
:       lda Line1,x
        sta GSU_CACHE,x
        inx
        cpx #16
        bne :-
        jsr StartAtZero
        jsr WaitStop
        bcc @stop1
        QVL_FAIL 1
@stop1: ldx GSU_R2L
        stx $0000

        ; 2: a miss waits for the bus.
        stz GSU_SFR             ; GO clear: the cache is emptied
        ldx #0
:       lda Line2,x
        sta GSU_CACHE,x
        inx
        cpx #16
        bne :-
        jsr StartAtZero
        ldx #$0800
:       dex
        bne :-
        lda GSU_SFR
        sta $0004
        stz $0005
        and #$20
        bne @waits
        QVL_FAIL 3
@waits: ldx GSU_R3L
        stx $0002
        lda #SCMR_BUSES
        sta GSU_SCMR
        jsr WaitStop
        bcc @stop2
        QVL_FAIL 2
@stop2: ldx GSU_R5L
        stx $0006

        ; 3: a loop loaded into the cache from ROM keeps running without it.
        stz GSU_SFR
        stz GSU_R15L
        lda #$81
        sta GSU_R15H            ; $01:8100
        ldx #$0400
:       dex
        bne :-
        lda #SCMR_NONE
        sta GSU_SCMR
        ldx #$0400
:       dex
        bne :-
        ldx GSU_R4L
        stx $0008
        ldx #$0800
:       dex
        bne :-
        ldx GSU_R4L
        stx $000A
        stz GSU_SFR             ; stop it
        rep #$20
        .a16
        lda $000A
        cmp $0008
        bne @counts
        sep #$20
        .a8
        QVL_FAIL 4
@counts:
        .a16
        ldx #0
@check: lda $0000,x
        cmp Want,x
        bne @bad
        inx
        inx
        cpx #8
        bne @check
        QVL_PASS
@bad:   .a16
        txa
        lsr a
        clc
        adc #10
        sta f:QVL_FAILCODE
        sep #$20
        .a8
        QVL_MARK_FAIL

; Starts the GSU at $01:0000 (cache line 0 while CBR is 0).
StartAtZero:
        stz GSU_R15L
        stz GSU_R15H
        rts

; Carry set when GO is still set after the wait.
WaitStop:
        ldx #$4000
:       lda GSU_SFR
        and #$20
        beq :+
        dex
        bne :-
        sec
        rts
:       clc
        rts

Want:   .word $1234, $5555, $0020, $6666

; GSU programs.
Line1:  .byte $F2, $34, $12     ; IWT R2,#$1234
        .byte $00, $01          ; STOP, NOP
        .res 11, $01
Line2:  .byte $F3, $55, $55     ; IWT R3,#$5555
        .res 13, $01            ; NOPs on into line 1

        .segment "BANK1"
        .res $10, $00
        .byte $F5, $66, $66     ; $01:0010 (ROM): IWT R5,#$6666
        .byte $00, $01          ; STOP, NOP
        .res $100 - $15, $00
        .byte $02               ; $01:8100: CACHE
        .byte $F4, $00, $00     ; IWT R4,#0
        .byte $D4               ; INC R4
        .byte $05, $FD          ; BRA back to the INC
        .byte $01               ; NOP

        .segment "CODE"
        QVL_VECTORS
