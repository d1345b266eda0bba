; Sound CPU timer 1 stopped and started through $F1 and gated through $F0,
; timed against the timer itself (128 cycles a period). The sound program
; keeps its findings in $30-$39 while it times, then sends them:
;   1 output after 2 matches and a while disabled (2: kept, no counting)
;   2 a second read (0: reading clears)
;   3 output after $F1 is written with the bit already set (2)
;   4 output after disable and enable (0: the enable edge clears it)
;   5, 6 target 3, enabled again with 2 periods counted: 1.5 periods later
;     no match yet (0: the divider was cleared), 3 periods later one (1)
;   7 target 1, $F0 bit 0 set in the low half of the stage for 2 periods (0)
;   8, 9 reopened: before the running stage wraps (0), after (1)
;   10 $F0 bit 0 set in the high half of the stage (1: the falling edge counts)
; FAIL codes: 1-4 upload (spc_upload.inc), 5 a result not sent, 16+k result
; k not as above.

.include "common.inc"
.include "spc_upload.inc"
.include "apu_results.inc"

QVL_HEADER "QUORVEL APU TIMERS", QVL_REGION_USA

SPC_LOAD = $0200
RESULTS = 10

; Waits 6 x n cycles (MOV Y,#n and DBNZ Y).
.macro SPC_DELAY n
        .local loop
        .byte $8D, n            ; MOV Y,#n
loop:   .byte $FE, SPC_REL(loop) ; DBNZ Y,loop
.endmacro
; Polls timer 1 until it has counted (7 cycles a turn).
.macro SPC_SYNC
        .local loop
loop:   .byte $E4, $FE          ; MOV A,$FE
        .byte $F0, SPC_REL(loop) ; BEQ loop
.endmacro

.segment "RODATA"
SpcProgram:
        .byte $8F, $30, $F1     ; MOV $F1,#$30   ports cleared, timers off
        .byte $8F, $01, $12     ; MOV $12,#1     result number
        .byte $8F, $01, $FB     ; MOV $FB,#1
        .byte $8F, $02, $F1     ; MOV $F1,#$02
        SPC_SYNC
        SPC_DELAY 53            ; 2.5 periods: two matches
        .byte $8F, $00, $F1     ; MOV $F1,#0
        SPC_DELAY 64
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $30          ; MOV $30,A
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $31          ; MOV $31,A

        .byte $8F, $02, $F1     ; MOV $F1,#$02
        SPC_SYNC
        SPC_DELAY 53
        .byte $8F, $02, $F1     ; MOV $F1,#$02   already set
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $32          ; MOV $32,A
        SPC_DELAY 43            ; two more matches
        .byte $8F, $00, $F1     ; MOV $F1,#0
        .byte $8F, $02, $F1     ; MOV $F1,#$02
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $33          ; MOV $33,A

        .byte $8F, $00, $F1     ; MOV $F1,#0
        .byte $8F, $03, $FB     ; MOV $FB,#3
        .byte $8F, $02, $F1     ; MOV $F1,#$02
        SPC_SYNC                ; just matched: the divider is 0
        SPC_DELAY 53            ; and now 2
        .byte $8F, $00, $F1     ; MOV $F1,#0
        .byte $8F, $02, $F1     ; MOV $F1,#$02
        SPC_DELAY 32
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $34          ; MOV $34,A
        SPC_DELAY 30
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $35          ; MOV $35,A

        .byte $8F, $00, $F1     ; MOV $F1,#0
        .byte $8F, $01, $FB     ; MOV $FB,#1
        .byte $8F, $02, $F1     ; MOV $F1,#$02
        SPC_SYNC
        SPC_DELAY 3
        .byte $8F, $0B, $F0     ; MOV $F0,#$0B   stage in its first quarter
        SPC_DELAY 45
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $36          ; MOV $36,A
        .byte $8F, $0A, $F0     ; MOV $F0,#$0A
        SPC_DELAY 5
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $37          ; MOV $37,A
        SPC_DELAY 12
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $38          ; MOV $38,A

        SPC_SYNC
        SPC_DELAY 15
        .byte $8F, $0B, $F0     ; MOV $F0,#$0B   stage in its third quarter
        .byte $E4, $FE          ; MOV A,$FE
        .byte $C4, $39          ; MOV $39,A
        .byte $8F, $0A, $F0     ; MOV $F0,#$0A

        .byte $CD, $00          ; MOV X,#0
Out:    .byte $F4, $30          ; MOV A,$30+X
        .byte $8D, $00          ; MOV Y,#0
        .byte $3F, <SPC_AT(Send), >SPC_AT(Send) ; CALL Send
        .byte $3D               ; INC X
        .byte $C8, RESULTS      ; CMP X,#RESULTS
        .byte $D0, SPC_REL(Out) ; BNE Out
        .byte $2F, $FE          ; BRA *
Send:   SPC_SEND_WORD
SpcProgramEnd:
SPC_SIZE = SpcProgramEnd - SpcProgram

Ranges:
        .word 2, 2, 0, 0, 2, 2, 0, 0, 0, 0
        .word 1, 1, 0, 0, 0, 0, 1, 1, 1, 1

        SPC_RESULTS_START
        QVL_PASS

        QVL_VECTORS
