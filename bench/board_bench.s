| A busy game-like program for the board's benchmark, linked at 0xC00000
| as the BIOS: copies and sums work RAM in a loop, never stops; the
| vertical-blank handler acknowledges, kicks the watchdog, saves and
| restores registers and writes a palette entry.

        .text
        .globl  _start
        .org    0x000
_start:
        .long   0x0010F300
        .long   start
        .org    0x064
        .long   vblank
        .long   vblank
        .long   vblank

        .org    0x100
start:
        move.w  #7, 0x3C000C
        move.w  #0x2000, %sr
frame:
        lea     0x100000, %a0
        lea     0x108000, %a1
        move.w  #255, %d3
loop:
        move.w  (%a0)+, %d1
        add.w   %d1, %d2
        eor.w   %d2, %d1
        move.w  %d1, (%a1)+
        move.l  %d2, %d4
        lsr.l   #3, %d4
        and.w   #0x1F, %d4
        cmp.w   #7, %d4
        bne.s   1f
        addq.w  #1, %d5
1:      tst.b   0x10F000
        dbra    %d3, loop
        bra.s   frame

        .org    0x200
vblank:
        movem.l %d0-%d7/%a0-%a6, -(%sp)
        move.w  #7, 0x3C000C
        move.b  %d0, 0x300001
        move.w  %d5, 0x400000
        addq.w  #1, 0x10F002
        movem.l (%sp)+, %d0-%d7/%a0-%a6
        rte
