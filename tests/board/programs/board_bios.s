| A small BIOS for the board's tests, linked at 0xC00000. Every routine
| sits at a fixed offset so the tests can start or recognise it by address.

        .text
        .globl  _start
        .org    0x000
_start:
        .long   0x0010F300              | supervisor stack
        .long   start
        .org    0x014
        .long   zero_divide
        .org    0x064
        .long   vblank                  | level 1
        .long   timer                   | level 2
        .long   reset_level             | level 3

| Power-on: acknowledge everything, enable interrupts and keep busy.
        .org    0x100
start:
        move.w  #7, 0x3C000C
        clr.w   0x100020
        move.w  #0x2000, %sr
idle:
        addq.l  #1, %d7
        bra.s   idle

| Vertical blank: acknowledge, kick the watchdog unless told not to by
| the word at 0x100020, count frames at 0x100010.
        .org    0x200
vblank:
        move.w  #4, 0x3C000C
        tst.w   0x100020
        bne.s   1f
        move.b  %d0, 0x300001
1:      addq.w  #1, 0x100010
        rte

| Raster timer: acknowledge and count at 0x100012.
        .org    0x240
timer:
        move.w  #2, 0x3C000C
        addq.w  #1, 0x100012
        rte

        .org    0x280
reset_level:
        move.w  #1, 0x3C000C
        rte

        .org    0x2C0
zero_divide:
        rte

| Writes whose moment the board observes (the watchdog port shows it).
        .org    0x400
timed:
        move.l  #0x00010001, 0x300000
        movem.l %d0-%d1, 0x300000
        move.w  #1, 0x300000
        clr.l   0x300000
        move.b  #1, 0x300001
        stop    #0x2700

| Routines for host calls.
        .org    0x500
add_routine:
        move.l  %d0, %d2
        add.l   %d1, %d2
        move.l  %d2, 0x100040
        rts
        .org    0x520
pop_routine:
        addq.l  #4, %sp
        rts

| Raster timer set-up: control from D0, reload from D1 (low half last).
        .org    0x600
timer_setup:
        move.w  #0x2000, %sr
        move.w  %d0, 0x3C0006
        move.w  #0, 0x3C0008
        move.w  %d1, 0x3C000A
1:      addq.l  #1, %d7
        bra.s   1b

| One instruction each, for the cycle charges.
        .org    0x700
        divu.w  %d1, %d0
        stop    #0x2700
        .org    0x710
        divs.w  %d1, %d0
        stop    #0x2700
        .org    0x720
        muls.w  %d1, %d0
        stop    #0x2700
        .org    0x730
        mulu.w  %d1, %d0
        stop    #0x2700

| Runs of one instruction kind for the interrupt sampling points; each
| block enables interrupts first. A0 points at work RAM, D1 = 3.
        .macro  block offset, insn
        .org    \offset
        lea     0x100000, %a0
        moveq   #3, %d1
        move.l  #1000, %d0
        move.w  #0x2000, %sr
        .rept   12
        \insn
        .endr
        .endm

        block   0x1000, "nop"
        block   0x1100, "mulu.w %d1, %d0"
        block   0x1200, "move.w (%a0), %d1"
        block   0x1300, "lsl.w #1, %d0"
        block   0x1400, "divu.w %d1, %d0"
        block   0x1500, "add.l (%a0), %d0"
        block   0x1600, "cmpi.l #1, %d0"
        block   0x1700, "exg %d0, %d2"
        block   0x1800, "move.l %d0, %d2"
        block   0x1900, "clr.l %d0"
        block   0x1A00, "tst.w 0x100000"
