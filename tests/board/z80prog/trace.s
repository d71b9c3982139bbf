; Straight-line code for the trace files: four NOPs, then port writes of
; known values, then a loop.
        .text
        .org    0x0000
        nop
        nop
        nop
        nop
        ld      a, 0x11
        out     (0x20), a
        ld      a, 0x22
        out     (0x21), a
loop:   jr      loop
