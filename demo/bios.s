| The board's own small BIOS, mapped at 0xC00000. At power-on its first
| 128 bytes are also the 68000's vectors. It tests work RAM, clears the
| video chip, greets the sound board, reads the calendar, shows what it
| found with the board's fix font, and then hands the machine to the
| cartridge: cartridge vectors, cartridge fix tiles, jump to its entry.

        .include "board.inc"
        .include "routines.inc"

        .equ BIOS_STACK, 0x10F800
        .equ bios_frames, 0x10FF00      | word, counted by the vblank interrupt
        .equ bios_clock, 0x10FF02       | 6 bytes
        .equ bios_text, 0x10FF10        | 32 bytes
        .equ BOOT_FRAMES, 120           | the boot screen stays at least this long
        .equ TEXT, 0x0000               | fix palette 0, tiles 0x00-0x7F

        .section .text
        .global _start
_start:
        .long BIOS_STACK
        .long bios_reset
        .rept 22
        .long bios_fault                | bus error .. reserved
        .endr
        .long bios_fault                | spurious
        .long bios_vblank               | level 1
        .long bios_raster               | level 2
        .long bios_level3               | level 3
        .rept 4
        .long bios_fault
        .endr

        .org 0x100
        .ascii "VEXA BIOS 1.0"
        .even

| Service jump table.
        .org 0x400
        jmp bios_calendar

bios_reset:
        move.w #0x2700,sr
        lea BIOS_STACK,sp
        move.b d0,WATCHDOG
        move.w #7,IRQ_ACK
        move.b d0,BIOS_VECTORS
        move.b d0,BIOS_FIX
        move.b d0,PALETTE_BANK0
        move.b d0,SHADOW_OFF
        move.b d0,BACKUP_LOCK

| Work RAM test, two patterns per long word, without touching the stack.
        lea RAM,a0
        move.w #0x3FFF,d0
        moveq #0,d7
ram_loop:
        move.l #0x5AA5C33C,(a0)
        cmp.l #0x5AA5C33C,(a0)
        bne.s ram_bad
        move.l #0xA55A3CC3,(a0)
        cmp.l #0xA55A3CC3,(a0)
        beq.s ram_next
ram_bad:
        moveq #1,d7
ram_next:
        clr.l (a0)+
        move.w d0,d1
        and.w #0x0FFF,d1
        bne.s ram_kick_done
        move.b d0,WATCHDOG
ram_kick_done:
        dbra d0,ram_loop

        bsr clear_video
        move.b d0,WATCHDOG
        move.w #0x7FFF,PALETTES+2       | text
        move.w #0x1125,PALETTES+4       | its shadow
        move.w #0x0114,BACKDROP

        lea t_title,a0
        moveq #11,d0
        moveq #5,d1
        bsr bios_print
        lea t_version,a0
        moveq #8,d0
        moveq #7,d1
        bsr bios_print
        lea t_ram,a0
        moveq #4,d0
        moveq #10,d1
        bsr bios_print
        lea t_ok,a0
        tst.w d7
        beq.s 1f
        lea t_bad,a0
1:      moveq #26,d0
        moveq #10,d1
        bsr bios_print

        clr.w bios_frames
        move.w #0x2000,sr               | vblank interrupts from here on

        | Calendar.
        lea bios_clock,a0
        bsr bios_calendar
        lea t_calendar,a0
        moveq #4,d0
        moveq #12,d1
        bsr bios_print
        bsr format_clock
        lea bios_text,a0
        moveq #17,d0
        moveq #12,d1
        bsr bios_print

        | Sound board: a ping must come back as 0xFF within a second.
        lea t_sound,a0
        moveq #4,d0
        moveq #14,d1
        bsr bios_print
        move.b #0x7F,SOUND
        move.w bios_frames,d6
        add.w #60,d6
ping_wait:
        cmp.b #0xFF,SOUND
        beq.s ping_ok
        cmp.w bios_frames,d6
        bne.s ping_wait
        lea t_none,a0
        bra.s ping_show
ping_ok:
        lea t_ok,a0
ping_show:
        moveq #26,d0
        moveq #14,d1
        bsr bios_print

        | Cartridge header.
        lea CART_HEADER,a0
        lea t_magic,a1
        moveq #7,d0
cart_cmp:
        cmpm.b (a0)+,(a1)+
        bne.s no_cart
        dbra d0,cart_cmp
        lea t_cart,a0
        moveq #4,d0
        moveq #17,d1
        bsr bios_print
        movea.l CART_HEADER+12,a0
        moveq #4,d0
        moveq #19,d1
        bsr bios_print
        lea t_start,a0
        moveq #4,d0
        moveq #23,d1
        bsr bios_print
boot_wait:
        cmp.w #BOOT_FRAMES,bios_frames
        bcs.s boot_wait

        | Hand over: the cartridge's vectors and fix tiles, then its entry.
        move.w #0x2700,sr
        move.w #7,IRQ_ACK
        move.b d0,CART_VECTORS
        move.b d0,CART_FIX
        movea.l CART_HEADER+8,a0
        jmp (a0)

no_cart:
        lea t_nocart,a0
        moveq #4,d0
        moveq #17,d1
        bsr bios_print
no_cart_loop:
        bra.s no_cart_loop              | the vblank interrupt keeps the watchdog fed

| Clears all of VRAM: tile maps, fix map and the sprite control words.
clear_video:
        clear_video_body

| a0 = text ending in 0, d0 = column, d1 = row.
bios_print:
        move.w #32,VRAM_MOD
        move.w d0,d3
        lsl.w #5,d3
        add.w d1,d3
        add.w #FIX_MAP,d3
        move.w d3,VRAM_ADDR
1:      moveq #0,d3
        move.b (a0)+,d3
        beq.s 2f
        add.w #TEXT,d3
        move.w d3,VRAM_DATA
        bra.s 1b
2:      rts

| "20YY-MM-DD HH:MM:SS" from bios_clock into bios_text.
format_clock:
        lea bios_text,a0
        lea bios_clock,a1
        move.b #'2',(a0)+
        move.b #'0',(a0)+
        move.b 5(a1),d0
        bsr put_bcd
        move.b #'-',(a0)+
        moveq #0,d0
        move.b 4(a1),d0
        lsr.b #4,d0                     | the month is a plain number
        divu #10,d0
        add.b #'0',d0
        move.b d0,(a0)+
        swap d0
        add.b #'0',d0
        move.b d0,(a0)+
        move.b #'-',(a0)+
        move.b 3(a1),d0
        bsr put_bcd
        move.b #' ',(a0)+
        move.b 2(a1),d0
        bsr put_bcd
        move.b #':',(a0)+
        move.b 1(a1),d0
        bsr put_bcd
        move.b #':',(a0)+
        move.b (a1),d0
        bsr put_bcd
        clr.b (a0)
        rts

| Two digits of the BCD byte d0 at (a0)+.
put_bcd:
        move.b d0,d1
        lsr.b #4,d1
        add.b #'0',d1
        move.b d1,(a0)+
        and.b #15,d0
        add.b #'0',d0
        move.b d0,(a0)+
        rts

| Calendar service. The chip is a serial device: a command is four bits
| clocked in least significant bit first and latched by the strobe. "Time
| read" copies the clock into the 48-bit shift register, "register shift"
| puts its bit 0 on the data output; each clock pulse then moves the next
| bit there. "Register hold" at the end returns the output to the 1 Hz wave.
| (a0) receives six bytes: seconds, minutes, hours, day, month << 4 |
| weekday, year.
bios_calendar:
        movem.l d0-d3/a0-a1,-(sp)
        lea CALENDAR,a1
        moveq #3,d0                     | time read
        bsr.s cal_command
        moveq #1,d0                     | register shift
        bsr.s cal_command
        moveq #5,d2
cal_byte:
        moveq #7,d1
cal_bit:
        move.b STATUS,d3
        add.b d3,d3                     | data output (bit 7) into X
        roxr.b #1,d0                    | first bit ends in bit 0
        move.b #2,(a1)                  | clock up: next bit
        move.b #0,(a1)
        dbra d1,cal_bit
        move.b d0,(a0)+
        dbra d2,cal_byte
        moveq #0,d0                     | register hold
        bsr.s cal_command
        movem.l (sp)+,d0-d3/a0-a1
        rts

| d0 = command (4 bits), a1 = the calendar port.
cal_command:
        moveq #3,d1
1:      move.b d0,d3
        and.b #1,d3
        move.b d3,(a1)                  | data, clock low
        or.b #2,d3
        move.b d3,(a1)                  | clock high: shifted in
        and.b #1,d3
        move.b d3,(a1)
        lsr.b #1,d0
        dbra d1,1b
        move.b #4,(a1)                  | strobe
        move.b #0,(a1)
        rts

bios_vblank:
        move.w #4,IRQ_ACK
        move.b d0,WATCHDOG
        addq.w #1,bios_frames
        rte

bios_raster:
        move.w #2,IRQ_ACK
        rte

bios_level3:
        move.w #1,IRQ_ACK
        rte

| Anything unexpected: say so and let the watchdog restart the board.
bios_fault:
        move.w #0x2700,sr
        lea BIOS_STACK,sp
        lea t_fault,a0
        moveq #4,d0
        moveq #25,d1
        bsr bios_print
1:      bra.s 1b

t_title:    .asciz "VEXA ARCADE BOARD"
t_version:  .asciz "BIOS 1.0  TARN PROJECT"
t_ram:      .asciz "WORK RAM"
t_calendar: .asciz "CALENDAR"
t_sound:    .asciz "SOUND BOARD"
t_ok:       .asciz "OK"
t_bad:      .asciz "BAD"
t_none:     .asciz "NO REPLY"
t_cart:     .asciz "CARTRIDGE"
t_nocart:   .asciz "NO CARTRIDGE"
t_start:    .asciz "STARTING..."
t_fault:    .asciz "SYSTEM FAULT"
t_magic:    .ascii "VEXACART"
        .even
