; A voice that plays, ends without loop, runs on silent through its sample,
; stops at pitch 0 (every voice silent and still) and is keyed on again. The
; sound program reads the voice's ENVX and OUTX and ENDX at each stage.
; Results:
;   1-3 just after key-on: ENVX $7F (GAIN direct $7F), OUTX 1-$7F, ENDX 0
;   4 ENDX bit 0 shows up (the end block decoded): 1; 5-6 ENVX, OUTX now 0
;   7 ENDX just after writing 0 to it: 0
;   8 ENDX bit 0 shows up again: silent, it still loops through the sample
;   9-11 pitch 0, ENDX cleared, 10 ms later: ENDX 0, ENVX 0, OUTX 0
;   12-14 keyed on again: ENVX $7F, OUTX 1-$7F, ENDX 0
;   15 and it ends again: 1
; FAIL codes: 1-4 upload (spc_upload.inc), 5 a result not sent, 16+k result
; k not as above.

.include "common.inc"
.include "spc_upload.inc"
.include "apu_results.inc"

QVL_HEADER "QUORVEL APU QUIET", QVL_REGION_USA

SPC_LOAD = $0200
RESULTS = 15

.macro SEND_A
        .byte $8D, $00, $3F, <SPC_AT(Send), >SPC_AT(Send) ; MOV Y,#0; CALL Send
.endmacro
.macro SEND_REG reg
        .byte $8F, reg, $F2     ; MOV $F2,#reg
        .byte $E4, $F3          ; MOV A,$F3
        SEND_A
.endmacro
; Waits about n x 1.5 ms.
.macro WAIT_MS15 n
        .byte $8F, n, $22       ; MOV $22,#n
        .byte $3F, <SPC_AT(Wait), >SPC_AT(Wait)
.endmacro
.macro SEND_ENDX_SEEN
        .byte $3F, <SPC_AT(WaitEndx), >SPC_AT(WaitEndx)
        SEND_A
.endmacro

.segment "RODATA"
SpcProgram:
        .byte $8F, $30, $F1     ; MOV $F1,#$30   ports cleared
        .byte $8F, $01, $12     ; MOV $12,#1     result number
        DSP_WRITE $6C, $20      ; running, echo writes off
        DSP_WRITE $5D, >SPC_DIR
        DSP_WRITE $0C, $7F
        DSP_WRITE $1C, $7F
        DSP_WRITE $00, $7F      ; voice 0: volume, source 0, GAIN direct $7F
        DSP_WRITE $01, $7F
        DSP_WRITE $04, $00
        DSP_WRITE $05, $00
        DSP_WRITE $07, $7F
        WAIT_MS15 2             ; every voice silent and still
        DSP_WRITE $02, $00      ; pitch $0800
        DSP_WRITE $03, $08
        DSP_WRITE $4C, $01      ; key on
        WAIT_MS15 1
        SEND_REG $08            ; 1
        SEND_REG $09            ; 2
        SEND_REG $7C            ; 3
        SEND_ENDX_SEEN          ; 4
        SEND_REG $08            ; 5
        SEND_REG $09            ; 6
        DSP_WRITE $7C, $00
        SEND_REG $7C            ; 7
        SEND_ENDX_SEEN          ; 8
        DSP_WRITE $02, $00      ; pitch 0: it stops where it is
        DSP_WRITE $03, $00
        DSP_WRITE $7C, $00
        WAIT_MS15 7
        SEND_REG $7C            ; 9
        SEND_REG $08            ; 10
        SEND_REG $09            ; 11
        DSP_WRITE $03, $08      ; pitch $0800 again
        DSP_WRITE $4C, $01
        WAIT_MS15 1
        SEND_REG $08            ; 12
        SEND_REG $09            ; 13
        SEND_REG $7C            ; 14
        SEND_ENDX_SEEN          ; 15
        .byte $2F, $FE          ; BRA *

        ; Waits $22 x 256 turns of DBNZ Y.
Wait:   .byte $8D, $00          ; MOV Y,#0
Wait1:  .byte $FE, SPC_REL(Wait1) ; DBNZ Y,Wait1
        .byte $6E, $22, SPC_REL(Wait) ; DBNZ $22,Wait
        .byte $6F               ; RET

        ; A = 1 once ENDX bit 0 is set, 0 after about 250 ms.
WaitEndx:
        .byte $8F, 64, $22      ; MOV $22,#64
        .byte $CD, $00          ; MOV X,#0
Poll:   .byte $8F, $7C, $F2     ; MOV $F2,#$7C
        .byte $E4, $F3          ; MOV A,$F3
        .byte $28, $01          ; AND A,#$01
        .byte $D0, SPC_REL(Seen) ; BNE Seen
        .byte $1D               ; DEC X
        .byte $D0, SPC_REL(Poll) ; BNE Poll
        .byte $6E, $22, SPC_REL(Poll) ; DBNZ $22,Poll
Seen:   .byte $6F               ; RET

Send:   SPC_SEND_WORD

SPC_DIR = SPC_LOAD + $0200
        .res SPC_DIR - SPC_LOAD - (* - SpcProgram), 0
        .word SPC_DIR + 4, SPC_DIR + 4 ; source 0: start, loop
        ; Three blocks of a steady positive level, then an end block without loop.
        .byte $B0, $77, $77, $77, $77, $77, $77, $77, $77
        .byte $B0, $77, $77, $77, $77, $77, $77, $77, $77
        .byte $B0, $77, $77, $77, $77, $77, $77, $77, $77
        .byte $B1, $77, $77, $77, $77, $77, $77, $77, $77
SpcProgramEnd:
SPC_SIZE = SpcProgramEnd - SpcProgram

Ranges:
        .word $7F, $7F, 1, $7F, 0, 0
        .word 1, 1, 0, 0, 0, 0
        .word 0, 0, 1, 1
        .word 0, 0, 0, 0, 0, 0
        .word $7F, $7F, 1, $7F, 0, 0
        .word 1, 1

        SPC_RESULTS_START
        QVL_PASS

        QVL_VECTORS
