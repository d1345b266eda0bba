; Bench: a CGRAM write on every line by HDMA over the busy picture of
; gfx_busy: channel 0 (mode 3: CGADD twice, CGDATA twice) sets BG1's colour 1
; to red k mod 32, blue 31 - k mod 32 on line k.
; Verdict "PASS" once the scene is set up and HDMA runs.

.include "common.inc"

QVL_HEADER "QUORVEL CGRAM HDMA", QVL_REGION_USA

.segment "RODATA"
ColourTable:
.repeat 224, k
        .byte 1, 1, 1, <((k .mod 32) | ((31 - k .mod 32) << 10)), >((k .mod 32) | ((31 - k .mod 32) << 10))
.endrepeat
        .byte 0

.segment "CODE"
Reset:
        QVL_INIT
        jsr BusyScene
        QVL_HDMA0 $03, <CGADD, ColourTable
        QVL_SCREEN_ON_WITH_HDMA $01
        QVL_PASS

NmiHandler:
        rti

.include "bench_scene.inc"

        QVL_VECTORS
