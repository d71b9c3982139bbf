| A busy loop with the mix of a game's main code: moves in every
| addressing mode, arithmetic, compares and branches, shifts, bit
| operations, MOVEM and subroutine calls. Work RAM is at 0x100000.

        .text
        .globl  _start
_start:
        dc.l    0x0010F000              | initial SSP
        dc.l    start                   | initial PC

start:
        lea     0x100000, a5            | work RAM
        lea     table(pc), a4
        moveq   #0, d6
outer:
        move.w  #63, d7
loop:
        lea     0x100100, a0
        move.l  (a4), d0                | (An)
        move.w  2(a4), d1               | d16(An)
        move.w  d7, d2
        and.w   #7, d2
        move.b  4(a4,d2.w), d3          | d8(An,Xn)
        move.l  d0, (a0)+               | (An)+
        move.w  d1, -(a0)               | -(An)
        move.w  d1, 0x100200            | abs.L
        move.w  0x100200, d4
        move.l  table+4(pc), d5         | d16(PC)
        add.l   d0, d5
        sub.w   d3, d4
        addq.w  #1, d6
        addi.w  #0x1234, d4
        cmp.w   d4, d1
        bge.s   1f
        neg.w   d4
1:      eor.l   d5, d0
        or.w    d1, d0
        and.l   #0x00FF00FF, d0
        lsl.l   #3, d0
        asr.w   #2, d1
        ror.l   #4, d5
        btst    #3, d1
        beq.s   2f
        bset    d2, (a5)
        bra.s   3f
2:      bclr    d2, (a5)
3:      move.l  d0, 8(a5)
        add.w   d1, 12(a5)
        tst.w   12(a5)
        swap    d5
        ext.l   d1
        movem.l d0-d3/a0-a1, -(sp)
        jsr     sub
        movem.l (sp)+, d0-d3/a0-a1
        mulu.w  d1, d2
        clr.w   14(a5)
        lea     16(a5), a1
        move.w  (a1)+, d0
        cmpi.w  #100, d6
        bne.s   4f
        moveq   #0, d6
4:      dbra    d7, loop
        bra     outer

sub:
        move.l  a5, a2
        moveq   #3, d0
5:      add.w   d0, (a2)+
        dbra    d0, 5b
        rts

        .even
table:
        dc.l    0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978
