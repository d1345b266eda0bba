; Enabling the NMI during V-blank while the NMI flag is still set raises the
; NMI at once, in the same V-blank.
; Results: $7E:0000 byte 1 once the handler ran, $7E:0001 the $4212 byte the
; handler read (bit 7: still in V-blank).
; Verdict: PASS when the handler ran within the V-blank (check 1: it ran after
; V-blank had ended; check 2: it did not run within 5000 loop passes).

.include "common.inc"
QVL_HEADER "CPU NMI LATE", QVL_REGION_USA

TAKEN  = $0000
STATUS = $0001

.segment "CODE"
Reset:
        QVL_INIT
        stz TAKEN
        ; Wait for V-blank with the NMI disabled; $4210 is not read, so its
        ; flag stays set.
@outside:
        lda HVBJOY
        bmi @outside            ; let a V-blank that is under way pass
@wait:  lda HVBJOY
        bpl @wait
        lda #$80
        sta NMITIMEN
        ldx #5000
@spin:  lda TAKEN
        bne @done
        dex
        bne @spin
        QVL_FAIL 2
@done:  lda STATUS
        bmi @pass
        QVL_FAIL 1
@pass:  QVL_PASS

NmiHandler:
        pha
        lda HVBJOY
        sta STATUS
        lda #$01
        sta TAKEN
        lda RDNMI
        pla
        rti

        QVL_VECTORS
