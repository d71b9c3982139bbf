; Writes the YM2610's first address port over and over.
        .text
        .org    0x0000
        ld      a, 0x27
loop:   out     (0x04), a
        jr      loop
