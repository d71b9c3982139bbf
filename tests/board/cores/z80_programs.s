; Small programs for the Z80 core's behaviour tests. Each block sits at a
; fixed address that z80_behaviour_test.cpp names; the comments give the
; addresses of the instructions the tests look at.

        .org 0x0000
reset:  jr reset

        .org 0x0008
rst08:  jr rst08                ; IM 0 with RST 08h on the bus lands here

        .org 0x0038
int38:  jr int38                ; IM 1, and IM 0 with RST 38h

        .org 0x0066
nmi:    retn                    ; NMI handler: straight back, IFF1 from IFF2

        .org 0x0100             ; EI holds interrupts off for one instruction
        di
        ld a,0x55               ; 0x0101
        ei                      ; 0x0103
        ld b,1                  ; 0x0104 still runs
        ld c,2                  ; 0x0106 return address
spin1:  jr spin1

        .org 0x0120             ; each EI of a chain extends the delay
        ei
        ei
        ei                      ; 0x0122
        nop                     ; 0x0123 still runs
        nop                     ; 0x0124 return address
spin2:  jr spin2

        .org 0x0140
        halt                    ; 0x0140
        nop                     ; 0x0141 fetched while halted, return address

        .org 0x0160
        ld a,i                  ; 0x0160
        nop                     ; 0x0162

        .org 0x0180
        ld ix,0x1234            ; 0x0180: DD 21 34 12, one instruction
        nop                     ; 0x0184

        .org 0x01A0
        retn
        .org 0x01B0
        reti

        .org 0x0200             ; the loop interrupted by the tests
loop:   nop
        jr loop

        .org 0x0300
im2:    jr im2                  ; IM 2 handler, reached through the table

        .org 0x1234
        .word 0x0300            ; IM 2 table entry for I = 0x12, bus = 0x34
