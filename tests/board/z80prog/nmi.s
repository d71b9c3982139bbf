; The NMI line as the latches drive it. The main loop keeps switching the
; NMI off and on (ports 0x18 and 0x08), which gives the Z80 a new rising edge
; whenever a command is still waiting. The handler counts its entries in RAM
; and reports the count; only the third entry reads the command (port 0).

        .equ    COUNT, 0xF800

        .text
        .org    0x0000
start:  di
        ld      sp, 0x0000
        xor     a
        ld      (COUNT), a
loop:   out     (0x18), a
        out     (0x08), a
        jr      loop

        .org    0x0066
nmi:    push    af
        ld      a, (COUNT)
        inc     a
        ld      (COUNT), a
        out     (0x0C), a
        cp      3
        jr      nz, nmi_done
        in      a, (0x00)
nmi_done:
        pop     af
        retn
