; The echo delay (EDL, DSP $7D) and the echo page (ESA, $6D) while echo runs.
; Nothing feeds the echo, so every frame it writes is zero; the sound program
; puts $FF markers into the area and watches which ones the DSP clears (a
; wait gives up after about 110 ms: 1 = cleared, 0 = not). Results:
;   1 synced: $4000 cleared with EDL 2 running at $40
;   2 EDL 0 written: the old length runs on, $4FFC is still cleared
;   3 after the wrap, $4000 (the 4-byte buffer) is cleared every sample
;   4 ... but $4004 never again (0); 5 nor $4800 ($FF)
;   6 EDL 1 written: taken at once, $47FC cleared; 7 but not $4800 (0)
;   8 synced at $4000; EDL 2 written: 9 the old length wraps first, $4000
;     cleared 10 while $4800 is still $FF; 11 then $4800 cleared
;   12 synced; ESA $60 written: 13 $6800 cleared in the same pass,
;     14 $4800 no longer ($FF), 15 $6000 not yet ($FF: the index goes on)
;   16 EDL 0 at $40 again: $4000 cleared after the wrap
;   17 of 8 markers at $4000 read back 34 cycles later, how many are
;     cleared (8: more than a sample has passed)
;   18 of 8 read back at once, how many are intact (at least 6: the left
;     sample is written at one clock of the 32)
; FAIL codes: 1-4 upload (spc_upload.inc), 5 a result not sent, 16+k result
; k not as above.

.include "common.inc"
.include "spc_upload.inc"
.include "apu_results.inc"

QVL_HEADER "QUORVEL APU ECHO EDL", QVL_REGION_USA

SPC_LOAD = $0200
RESULTS = 18

.macro MARK address
        .byte $E8, $FF, $C5, <(address), >(address) ; MOV A,#$FF; MOV !address,A
.endmacro
.macro SEND_A
        .byte $8D, $00, $3F, <SPC_AT(Send), >SPC_AT(Send) ; MOV Y,#0; CALL Send
.endmacro
.macro WAIT_CLEARED address
        .byte $8F, <(address), $20, $8F, >(address), $21 ; pointer at $20
        .byte $3F, <SPC_AT(WaitZero), >SPC_AT(WaitZero)
        SEND_A
.endmacro
; Waits 6 x n cycles (MOV Y,#n and DBNZ Y).
.macro SPC_DELAY n
        .local loop
        .byte $8D, n            ; MOV Y,#n
loop:   .byte $FE, SPC_REL(loop) ; DBNZ Y,loop
.endmacro
.macro READ_BYTE address
        .byte $E5, <(address), >(address) ; MOV A,!address
        SEND_A
.endmacro

.segment "RODATA"
SpcProgram:
        .byte $8F, $30, $F1     ; MOV $F1,#$30   ports cleared
        .byte $8F, $01, $12     ; MOV $12,#1     result number
        DSP_WRITE $6C, $20      ; flags: running, echo writes off
        DSP_WRITE $4D, $00      ; no voice on the echo bus
        DSP_WRITE $0D, $00      ; no feedback
        DSP_WRITE $6D, $40      ; ESA
        DSP_WRITE $7D, $02      ; EDL 2: $4000-$4FFF
        DSP_WRITE $6C, $00      ; echo writes on

        MARK $4000
        WAIT_CLEARED $4000      ; 1
        DSP_WRITE $7D, $00
        MARK $4FFC
        WAIT_CLEARED $4FFC      ; 2
        MARK $4004
        MARK $4800
        MARK $4000
        WAIT_CLEARED $4000      ; 3
        WAIT_CLEARED $4004      ; 4
        READ_BYTE $4800         ; 5

        DSP_WRITE $7D, $01
        MARK $47FC
        WAIT_CLEARED $47FC      ; 6
        MARK $4800
        WAIT_CLEARED $4800      ; 7

        MARK $4000
        WAIT_CLEARED $4000      ; 8
        DSP_WRITE $7D, $02
        MARK $4000
        MARK $4800
        WAIT_CLEARED $4000      ; 9
        READ_BYTE $4800         ; 10
        WAIT_CLEARED $4800      ; 11

        MARK $4000
        WAIT_CLEARED $4000      ; 12
        DSP_WRITE $6D, $60
        MARK $4800
        MARK $6800
        MARK $6000
        WAIT_CLEARED $6800      ; 13
        READ_BYTE $4800         ; 14
        READ_BYTE $6000         ; 15

        DSP_WRITE $7D, $00
        DSP_WRITE $6D, $40
        MARK $4000
        WAIT_CLEARED $4000      ; 16
        .byte $8F, 8, $23       ; MOV $23,#8     trials
        .byte $8F, 0, $24       ; MOV $24,#0     count
Late:   MARK $4000
        SPC_DELAY 5
        .byte $E5, $00, $40     ; MOV A,!$4000
        .byte $D0, SPC_REL(LateOn) ; BNE LateOn
        .byte $AB, $24          ; INC $24
LateOn: .byte $6E, $23, SPC_REL(Late) ; DBNZ $23,Late
        .byte $E4, $24          ; MOV A,$24
        SEND_A                  ; 17
        .byte $8F, 8, $23       ; MOV $23,#8
        .byte $8F, 0, $24       ; MOV $24,#0
Soon:   MARK $4000
        .byte $E5, $00, $40     ; MOV A,!$4000
        .byte $68, $FF          ; CMP A,#$FF
        .byte $D0, SPC_REL(SoonOn) ; BNE SoonOn
        .byte $AB, $24          ; INC $24
SoonOn: .byte $6E, $23, SPC_REL(Soon) ; DBNZ $23,Soon
        .byte $E4, $24          ; MOV A,$24
        SEND_A                  ; 18
        .byte $2F, $FE          ; BRA *

        ; A = 1 once the byte at [$20] reads 0, A = 0 after 8192 tries.
WaitZero:
        .byte $8D, $00          ; MOV Y,#0
        .byte $8F, 32, $22      ; MOV $22,#32
        .byte $CD, $00          ; MOV X,#0
Try:    .byte $F7, $20          ; MOV A,[$20]+Y
        .byte $F0, SPC_REL(Found) ; BEQ Found
        .byte $1D               ; DEC X
        .byte $D0, SPC_REL(Try) ; BNE Try
        .byte $6E, $22, SPC_REL(Try) ; DBNZ $22,Try
        .byte $E8, $00          ; MOV A,#0
        .byte $6F               ; RET
Found:  .byte $E8, $01          ; MOV A,#1
        .byte $6F               ; RET

Send:   SPC_SEND_WORD
SpcProgramEnd:
SPC_SIZE = SpcProgramEnd - SpcProgram

Ranges:
        .word 1, 1, 1, 1, 1, 1, 0, 0, $FF, $FF
        .word 1, 1, 0, 0, 1, 1, 1, 1, $FF, $FF
        .word 1, 1, 1, 1, 1, 1, $FF, $FF, $FF, $FF
        .word 1, 1, 8, 8, 6, 8

        SPC_RESULTS_START
        QVL_PASS

        QVL_VECTORS
