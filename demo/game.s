| TARN SHOWCASE CARTRIDGE: an original demonstration program for the Vexa
| board. A dusk landscape scrolls under a pulsing planet while saucers fly
| paths read from the banked program ROM; big letters wave across the sky;
| one or two players fly ships and shoot. The picture is rebuilt every
| frame from RAM buffers uploaded in the vertical blank, and the raster
| timer recolours the backdrop every eight lines and switches the palette
| bank at the waterline.

        .include "board.inc"
        .include "routines.inc"
        .include "layout.inc"

        .equ ANIM_SPEED, 5              | auto-animation: a new frame every 6 frames
        .equ MODE_FIRST, (ANIM_SPEED << 8) + 0xB0   | timer: interrupt, restart on write, repeat
        .equ MODE_REPEAT, (ANIM_SPEED << 8) + 0x90  | timer: interrupt, repeat
        .equ RASTER_FIRST, 15329        | from the vblank handler to line 16 (2R + 2 cycles)
        .equ RASTER_PERIOD, 3071        | 6,144 cycles: eight lines

        .equ STACK, 0x10F000

| Sprite numbers. Later numbers are drawn over earlier ones.
        .equ S_STARS, 1                 | 32
        .equ S_PLANET, 33               | chain of 4
        .equ S_MOUNT, 40                | chain of 32
        .equ S_REFLECT, 72              | chain of 32
        .equ S_SAUCERS, 104             | 8
        .equ S_COINS, 112               | 24
        .equ S_SCROLL, 136              | 22
        .equ S_FLIP, 160                | 4
        .equ S_BULLETS, 164             | 16: 8 per player
        .equ S_EXPLO, 180               | 8
        .equ S_SHIP1, 188               | chain of 2
        .equ S_SHIP2, 190               | chain of 2
        .equ S_COUNT, 192

        .equ N_STARS, 32
        .equ N_SAUCERS, 8
        .equ N_COINS, 24
        .equ N_SCROLL, 22
        .equ N_BULLETS, 16
        .equ N_EXPLO, 8

| Fix layer attributes: palette << 12, plus 0x80 for the panel tiles.
        .equ A_TITLE, PAL_TITLE << 12
        .equ A_LIT, PAL_LIT << 12
        .equ A_DIM, PAL_DIM << 12
        .equ A_LABEL, PAL_LABEL << 12
        .equ A_RED, PAL_RED << 12
        .equ A_GREEN, PAL_GREEN << 12
        .equ PANEL, 0x80

| Player record.
        .equ PL_X, 0
        .equ PL_Y, 2
        .equ PL_COOL, 4
        .equ PL_ON, 6
        .equ PL_SCORE, 8
        .equ PL_IN, 12
        .equ PL_EDGE, 14
        .equ PL_INDEX, 16
        .equ PL_SIZE, 18

| ---- work RAM
        .set RAMPTR, RAM
        .macro var name, size
        .equ \name, RAMPTR
        .set RAMPTR, RAMPTR + \size
        .endm

        var frame, 4                    | frames since the cartridge started
        var vbl_flag, 2
        var raster_table, 4             | backdrop colour of each band
        var raster_on, 2
        var shadow_on, 2
        var flash, 2
        var in_ctrl, 2
        var prev_ctrl, 2
        var in_coin, 2
        var prev_coin, 2
        var in_test, 2
        var credits, 2
        var hiscore, 4
        var runs, 4
        var scroll_px, 2
        var mount_x, 2
        var bank_no, 2
        var bank_ok, 2
        var snd_cmd, 2
        var snd_reply, 2
        var snd_sched, 2
        var snd_q_wr, 2
        var snd_q_rd, 2
        var snd_queue, 16
        var rng, 4
        var calendar, 8
        var player1, PL_SIZE
        var player2, PL_SIZE
        var stars, N_STARS * 8          | x (1/16 px), y, speed, kind
        var bullets, N_BULLETS * 8      | active, x, y, owner
        var saucers, N_SAUCERS * 8      | frames until back (0 = flying), x, y, previous x
        var explos, N_EXPLO * 8         | frames left, x, y, -
        var spr_shrink, S_COUNT * 2
        var spr_y, S_COUNT * 2
        var spr_x, S_COUNT * 2
        var scroll_tiles, N_SCROLL * 2
        var saucer_attr, N_SAUCERS * 2
        var expl_tile, N_EXPLO * 2
        var text, 64
        var t_char, 2                   | one character and its terminator

        .section .text
        .global _start
_start:
| ---- vectors (in use once the BIOS switches to the cartridge's)
        .long STACK
        .long entry
        .rept 22
        .long fault
        .endr
        .long fault                     | spurious
        .long vblank_irq                | level 1
        .long raster_irq                | level 2
        .long level3_irq                | level 3
        .rept 36
        .long fault                     | levels 4-7, TRAPs, reserved
        .endr

| ---- header read by the BIOS
        .org 0x100
        .ascii "VEXACART"
        .long entry
        .long title

| ---- interrupts

vblank_irq:
        | Nothing may delay the timer restart: its moment sets where the
        | bands fall.
        move.w #0x2700,sr
        move.w #4,IRQ_ACK
        | Raster timer: first interrupt early in line 16, then every eight
        | lines.
        move.w #MODE_FIRST,VIDEO_MODE
        move.w #0,TIMER_HIGH
        move.w #RASTER_FIRST,TIMER_LOW
        move.w #MODE_REPEAT,VIDEO_MODE
        move.w #RASTER_PERIOD,TIMER_LOW
        move.b d0,PALETTE_BANK0
        tst.w shadow_on
        beq 1f
        move.b d0,SHADOW_ON
        bra 2f
1:      move.b d0,SHADOW_OFF
2:      addq.l #1,frame
        move.w #1,vbl_flag
        rte

| Every eight lines: the band's backdrop colour; palette bank 1 from the
| waterline down.
raster_irq:
        move.w #2,IRQ_ACK
        movem.l d0/a0,-(sp)
        move.w VIDEO_MODE,d0
        lsr.w #7,d0                     | 0x100 + line, or 0xF8-0xFF for lines 256-263
        sub.w #0x110,d0                 | picture row
        bcs 9f
        cmp.w #224,d0
        bcc 9f
        lsr.w #3,d0
        cmp.w #WATER_BAND,d0
        bne 1f
        move.b d0,PALETTE_BANK1
1:      add.w d0,d0
        movea.l raster_table,a0
        move.w (a0,d0.w),BACKDROP
9:      movem.l (sp)+,d0/a0
        rte

level3_irq:
        move.w #1,IRQ_ACK
        rte

| Something went badly wrong: show it and stop feeding the watchdog, which
| restarts the board.
fault:
        move.w #0x2700,sr
        lea STACK,sp
        lea t_fault,a0
        moveq #14,d0
        moveq #15,d1
        move.w #A_RED + PANEL,d2
        bsr print
1:      bra 1b

| ---- start-up

entry:
        move.w #0x2700,sr
        lea STACK,sp
        move.b d0,WATCHDOG
        move.w #7,IRQ_ACK
        lea RAM,a0
        move.w #(STACK - RAM) / 4 - 1,d0
        moveq #0,d1
1:      move.l d1,(a0)+
        dbra d0,1b
        move.b d0,WATCHDOG
        bsr clear_video
        move.b d0,WATCHDOG
        bsr load_palettes
        bsr setup_tiles
        move.b d0,WATCHDOG
        move.l #0x2545F491,rng
        bsr backup_load
        bsr init_objects
        bsr draw_static
        lea calendar,a0
        jsr BIOS_CALENDAR
        move.w #0xFFFF,bank_no
        move.w #1,raster_on
        move.l #sky_bands,raster_table
        move.w #MODE_REPEAT,VIDEO_MODE
        move.w #0x2000,sr

main_loop:
        tst.w vbl_flag
        beq main_loop
        clr.w vbl_flag
        move.b d0,WATCHDOG
        bsr upload
        bsr read_inputs
        bsr system_inputs
        bsr run_sound
        lea player1,a6
        bsr update_player
        lea player2,a6
        bsr update_player
        bsr update_bullets
        bsr update_saucers
        bsr update_explosions
        bsr update_stars
        bsr update_coins
        bsr update_planet
        bsr update_landscape
        bsr update_scroller
        bsr update_bank
        bsr update_calendar
        bsr draw_hud
        bra main_loop

clear_video:
        clear_video_body

| Both palette banks: bank 1 is the underwater tint of bank 0.
load_palettes:
        move.b d0,PALETTE_BANK1
        lea palettes_bank1,a0
        bsr 1f
        move.w sky_bands + WATER_BAND * 2,BACKDROP
        move.b d0,PALETTE_BANK0
        lea palettes_bank0,a0
        bsr 1f
        move.w sky_bands,BACKDROP
        rts
1:      lea PALETTES,a1
        move.w #PAL_COUNT * 16 - 1,d0
2:      move.w (a0)+,(a1)+
        dbra d0,2b
        rts

| Writes tile slot d1 of sprite d0: tile d2 (20 bits), attributes d3.
set_slot:
        set_slot_body

| Tile maps that never change.
setup_tiles:
        | Stars: four kinds.
        moveq #0,d4
1:      move.w d4,d0
        add.w #S_STARS,d0
        moveq #0,d1
        move.l #T_STAR,d2
        move.w d4,d5
        and.w #3,d5
        add.w d5,d2
        move.w #PAL_STAR << 8,d3
        bsr set_slot
        addq.w #1,d4
        cmp.w #N_STARS,d4
        bne 1b
        | Planet: 4 strips of 4 tiles, tile numbers above 0xFFFF.
        moveq #0,d4
2:      move.w d4,d0
        lsr.w #2,d0
        add.w #S_PLANET,d0
        move.w d4,d1
        and.w #3,d1
        move.l #T_PLANET,d2
        add.w d4,d2
        move.w #PAL_PLANET << 8,d3
        bsr set_slot
        addq.w #1,d4
        cmp.w #16,d4
        bne 2b
        | Landscape and its reflection: 32 strips of 3 tiles; the reflection
        | takes them bottom first and flipped vertically.
        moveq #0,d4
3:      moveq #0,d0
        move.w d4,d0
        divu #3,d0
        move.l d0,d5
        swap d5                         | tile row
        move.w d5,d1
        add.w #S_MOUNT,d0
        move.l #T_MOUNTAIN,d2
        add.w d4,d2
        move.w #PAL_MOUNTAIN << 8,d3
        bsr set_slot
        add.w #S_REFLECT - S_MOUNT,d0
        moveq #2,d1
        sub.w d5,d1
        or.w #2,d3                      | vertical flip
        bsr set_slot
        addq.w #1,d4
        cmp.w #96,d4
        bne 3b
        | Coins: eight-frame auto-animation.
        moveq #0,d4
4:      move.w d4,d0
        add.w #S_COINS,d0
        moveq #0,d1
        move.l #T_COIN,d2
        move.w #(PAL_COIN << 8) + 8,d3
        bsr set_slot
        addq.w #1,d4
        cmp.w #N_COINS,d4
        bne 4b
        | Flip showcase: one letter four ways.
        moveq #0,d4
5:      move.w d4,d0
        add.w #S_FLIP,d0
        moveq #0,d1
        move.l #T_BIGFONT + 'R' - 0x20,d2
        move.w #PAL_FLIP << 8,d3
        or.w d4,d3                      | 0 none, 1 horizontal, 2 vertical, 3 both
        bsr set_slot
        addq.w #1,d4
        cmp.w #4,d4
        bne 5b
        | Bullets: the first eight belong to player 1.
        moveq #0,d4
6:      move.w d4,d0
        add.w #S_BULLETS,d0
        moveq #0,d1
        move.l #T_BULLET,d2
        move.w #PAL_BULLET1 << 8,d3
        cmp.w #8,d4
        bcs 7f
        move.w #PAL_BULLET2 << 8,d3
7:      bsr set_slot
        addq.w #1,d4
        cmp.w #N_BULLETS,d4
        bne 6b
        | Ships: two strips of two tiles each.
        moveq #0,d4
8:      move.w d4,d0
        lsr.w #1,d0
        add.w #S_SHIP1,d0
        move.w d4,d1
        and.w #1,d1
        move.l #T_SHIP,d2
        add.w d4,d2
        move.w #PAL_SHIP1 << 8,d3
        bsr set_slot
        addq.w #S_SHIP2 - S_SHIP1,d0
        move.w #PAL_SHIP2 << 8,d3
        bsr set_slot
        addq.w #1,d4
        cmp.w #4,d4
        bne 8b
        rts


| ---- backup RAM: a signature, the run count and the high score.

backup_load:
        lea BACKUP_RAM,a0
        lea t_signature,a1
        moveq #7,d0
1:      cmpm.b (a0)+,(a1)+
        bne 3f
        dbra d0,1b
        bsr backup_sum
        cmp.w BACKUP_RAM + 16,d0
        bne 3f
        move.l BACKUP_RAM + 8,runs
        move.l BACKUP_RAM + 12,hiscore
        bra 4f
3:      clr.l runs
        clr.l hiscore
4:      addq.l #1,runs
        bra backup_save

| d0 = check word of the record as it stands in backup RAM.
backup_sum:
        lea BACKUP_RAM,a0
        moveq #7,d1
        move.w #0xA5A5,d0
1:      add.w (a0)+,d0
        dbra d1,1b
        rts

backup_save:
        movem.l d0-d1/a0-a1,-(sp)
        move.b d0,BACKUP_UNLOCK
        lea BACKUP_RAM,a0
        lea t_signature,a1
        moveq #7,d0
1:      move.b (a1)+,(a0)+
        dbra d0,1b
        move.l runs,BACKUP_RAM + 8
        move.l hiscore,BACKUP_RAM + 12
        bsr backup_sum
        move.w d0,BACKUP_RAM + 16
        move.b d0,BACKUP_LOCK
        movem.l (sp)+,d0-d1/a0-a1
        rts

| ---- objects

| d0 <- next pseudo-random long.
random:
        move.l rng,d0
        lsl.l #1,d0
        bcc 1f
        eor.l #0x04C11DB7,d0
1:      move.l d0,rng
        rts

init_objects:
        | Stars at random places and speeds.
        lea stars,a2
        moveq #N_STARS - 1,d7
1:      bsr random
        mulu #352 * 16,d0
        swap d0
        move.w d0,(a2)                  | x in 1/16 pixel (0..351)
        bsr random
        and.w #127,d0
        add.w #24,d0
        move.w d0,2(a2)
        move.w d7,d0
        and.w #3,d0
        move.w d0,6(a2)
        addq.w #1,d0
        lsl.w #3,d0
        move.w d0,4(a2)                 | brighter kinds move faster
        addq.l #8,a2
        dbra d7,1b
        | Players.
        lea player1,a0
        move.w #40,PL_X(a0)
        move.w #96,PL_Y(a0)
        move.w #1,PL_ON(a0)
        clr.w PL_INDEX(a0)
        lea player2,a0
        move.w #40,PL_X(a0)
        move.w #136,PL_Y(a0)
        move.w #1,PL_INDEX(a0)
        | Sprite 0 is drawn after every line's list: keep it off screen.
        move.w #320 << 7,spr_x
        | Chain followers: sticky, full width.
        lea spr_y,a0
        lea spr_shrink,a1
        move.w #S_PLANET + 1,d0
        moveq #3 - 1,d1
        bsr chain
        move.w #S_MOUNT + 1,d0
        moveq #31 - 1,d1
        bsr chain
        move.w #S_REFLECT + 1,d0
        moveq #31 - 1,d1
        bsr chain
        move.w #S_SHIP1 + 1,d0
        moveq #0,d1
        bsr chain
        move.w #S_SHIP2 + 1,d0
        moveq #0,d1
        bsr chain
        | Flip showcase under the title.
        moveq #3,d7
2:      move.w d7,d0
        add.w #S_FLIP,d0
        move.w d7,d1
        mulu #24,d1
        addq.w #8,d1
        moveq #24,d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        dbra d7,2b
        rts

| Marks d1 + 1 sprites from d0 as chained to the one before them.
chain:
        add.w d0,d0
1:      move.w #0x40,(a0,d0.w)
        move.w #0x0F00,(a1,d0.w)
        addq.w #2,d0
        dbra d1,1b
        rts

| Sprite d0 at x d1, y d2 (picture coordinates), size d3 tiles, shrink d4.
put_sprite:
        movem.l d1/d5/a5,-(sp)
        move.w d0,d5
        add.w d5,d5
        lea spr_shrink,a5
        move.w d4,(a5,d5.w)
        lsl.w #7,d1
        lea spr_x,a5
        move.w d1,(a5,d5.w)
        move.w #496,d1
        sub.w d2,d1
        lsl.w #7,d1
        or.w d3,d1
        lea spr_y,a5
        move.w d1,(a5,d5.w)
        movem.l (sp)+,d1/d5/a5
        rts

| Sprite d0 disappears (size 0 is never listed).
hide_sprite:
        move.l d0,-(sp)
        add.w d0,d0
        lea spr_y,a5
        clr.w (a5,d0.w)
        move.l (sp)+,d0
        rts

| ---- per frame: upload to the video chip (in the vertical blank)

upload:
        move.w #1,VRAM_MOD
        lea VRAM_DATA,a1
        move.w #SPR_SHRINK,VRAM_ADDR
        lea spr_shrink,a0
        bsr 1f
        move.w #SPR_Y,VRAM_ADDR
        lea spr_y,a0
        bsr 1f
        move.w #SPR_X,VRAM_ADDR
        lea spr_x,a0
        bsr 1f
        | Tile maps that change: scroller letters, saucer flips, explosions.
        lea scroll_tiles,a0
        move.w #S_SCROLL * 64,d0
        moveq #N_SCROLL - 1,d1
        move.w #PAL_SCROLL << 8,d2
2:      move.w d0,VRAM_ADDR
        move.w (a0)+,(a1)
        move.w d2,(a1)
        add.w #64,d0
        dbra d1,2b
        lea saucer_attr,a0
        move.w #S_SAUCERS * 64,d0
        moveq #N_SAUCERS - 1,d1
3:      move.w d0,VRAM_ADDR
        move.w #T_SAUCER,(a1)
        move.w (a0)+,(a1)
        add.w #64,d0
        dbra d1,3b
        lea expl_tile,a0
        move.w #S_EXPLO * 64,d0
        moveq #N_EXPLO - 1,d1
        move.w #PAL_EXPLOSION << 8,d2
4:      move.w d0,VRAM_ADDR
        move.w (a0)+,(a1)
        move.w d2,(a1)
        add.w #64,d0
        dbra d1,4b
        rts
1:      move.w #S_COUNT / 8 - 1,d0
5:      .rept 8
        move.w (a0)+,(a1)
        .endr
        dbra d0,5b
        rts

| ---- per frame: inputs

read_inputs:
        lea player1,a0
        move.b P1_PORT,d0
        bsr 1f
        lea player2,a0
        move.b P2_PORT,d0
        bsr 1f
        move.w in_ctrl,prev_ctrl
        move.b CONTROL,d0
        not.b d0
        and.w #0x0F,d0
        move.w d0,in_ctrl
        move.w in_coin,prev_coin
        move.b STATUS,d0
        not.b d0
        and.w #0x03,d0
        move.w d0,in_coin
        move.b TEST_PORT,d0
        not.b d0
        and.w #0x80,d0
        move.w d0,in_test
        rts
| The ports are active low; the records keep pressed = 1, and the newly
| pressed buttons.
1:      not.b d0
        and.w #0xFF,d0
        move.w PL_IN(a0),d1
        not.w d1
        and.w d0,d1
        move.w d1,PL_EDGE(a0)
        move.w d0,PL_IN(a0)
        rts

system_inputs:
        | Coins: a credit and a chime each.
        move.w prev_coin,d0
        not.w d0
        and.w in_coin,d0
        beq 2f
        moveq #0x13,d1
        bsr queue_sound
        btst #0,d0
        beq 1f
        bsr add_credit
1:      btst #1,d0
        beq 2f
        bsr add_credit
2:      move.w prev_ctrl,d0
        not.w d0
        and.w in_ctrl,d0
        | Player 1 start: a new game for player 1.
        btst #0,d0
        beq 3f
        lea player1,a0
        clr.l PL_SCORE(a0)
        bsr take_credit
        moveq #0x10,d1
        bsr queue_sound
        | Player 2 start: player 2 joins.
3:      btst #2,d0
        beq 4f
        lea player2,a0
        move.w #1,PL_ON(a0)
        clr.l PL_SCORE(a0)
        bsr take_credit
        moveq #0x10,d1
        bsr queue_sound
        | Button D of either player: backdrop bands on or off.
4:      move.w player1 + PL_EDGE,d0
        or.w player2 + PL_EDGE,d0
        btst #7,d0
        beq 5f
        eor.w #1,raster_on
        | Shadow: player 1's button C, and an eclipse in every 20 seconds.
5:      moveq #0,d1
        btst #6,player1 + PL_IN + 1
        sne d1
        move.l frame,d0
        divu #1200,d0
        swap d0
        cmp.w #840,d0
        bcs 6f
        cmp.w #960,d0
        bcc 6f
        moveq #1,d1
6:      and.w #1,d1
        move.w d1,shadow_on
        | Backdrop bands: a flash after a bomb, the sky, or flat colours.
        lea flash_bands,a0
        tst.w flash
        beq 7f
        subq.w #1,flash
        bra 9f
7:      lea sky_bands,a0
        tst.w raster_on
        bne 9f
        lea flat_bands,a0
9:      move.l a0,raster_table
        rts

add_credit:
        cmp.w #99,credits
        bcc 1f
        addq.w #1,credits
1:      rts

take_credit:
        tst.w credits
        beq 1f
        subq.w #1,credits
1:      rts

| ---- per frame: sound

| Queues command d1 for the sound board; one command goes out per frame.
queue_sound:
        queue_sound_body

run_sound:
        | The fixed programme of the showcase.
        lea sound_schedule,a0
        move.w snd_sched,d0
        lsl.w #2,d0
        move.w (a0,d0.w),d1
        cmp.w #0xFFFF,d1
        beq 1f
        cmp.w frame + 2,d1
        bhi 1f
        move.w 2(a0,d0.w),d1
        bsr queue_sound
        addq.w #1,snd_sched
        | Ask the driver where the tune is, twice a second or so.
1:      move.w frame + 2,d0
        and.w #31,d0
        cmp.w #16,d0
        bne 2f
        moveq #0x70,d1
        bsr queue_sound
2:      move.b SOUND,d0
        move.b d0,snd_reply + 1
        move.w snd_q_rd,d0
        cmp.w snd_q_wr,d0
        beq 3f
        lea snd_queue,a0
        move.b (a0,d0.w),d1
        move.b d1,SOUND
        move.b d1,snd_cmd + 1
        addq.w #1,d0
        and.w #15,d0
        move.w d0,snd_q_rd
3:      rts

| Frame (after the cartridge starts) and command.
sound_schedule:
        .word 30, 0x01                  | FM tune
        .word 270, 0x03                 | ADPCM-A drums join it
        .word 510, 0x10                 | SSG arpeggio
        .word 600, 0x11                 | SSG noise burst
        .word 690, 0x20                 | ADPCM-B voice
        .word 0xFFFF, 0

| ---- per frame: players (a6 = player record)

update_player:
        move.w PL_INDEX(a6),d7
        add.w d7,d7
        add.w #S_SHIP1,d7               | head sprite of the ship
        tst.w PL_ON(a6)
        bne 1f
        move.w d7,d0
        bra hide_sprite
1:      move.w PL_IN(a6),d6
        btst #0,d6
        beq 2f
        subq.w #2,PL_Y(a6)
2:      btst #1,d6
        beq 3f
        addq.w #2,PL_Y(a6)
3:      btst #2,d6
        beq 4f
        subq.w #2,PL_X(a6)
4:      btst #3,d6
        beq 5f
        addq.w #2,PL_X(a6)
5:      move.w PL_X(a6),d0
        moveq #0,d1
        move.w #288,d2
        bsr clamp
        move.w d0,PL_X(a6)
        move.w PL_Y(a6),d0
        moveq #20,d1
        move.w #164,d2
        bsr clamp
        move.w d0,PL_Y(a6)
        | Button A: fire, eight frames apart.
        tst.w PL_COOL(a6)
        beq 6f
        subq.w #1,PL_COOL(a6)
6:      btst #4,d6
        beq 7f
        tst.w PL_COOL(a6)
        bne 7f
        bsr fire
        move.w #8,PL_COOL(a6)
        | Button B: every saucer on screen explodes.
7:      btst #5,PL_EDGE + 1(a6)
        beq 8f
        bsr bomb
8:      move.w d7,d0
        move.w PL_X(a6),d1
        move.w PL_Y(a6),d2
        moveq #2,d3
        move.w #0x0FFF,d4
        bra put_sprite

| d0 clamped to d1..d2.
clamp:
        cmp.w d1,d0
        bge 1f
        move.w d1,d0
1:      cmp.w d2,d0
        ble 2f
        move.w d2,d0
2:      rts

fire:
        lea bullets,a0
        move.w PL_INDEX(a6),d0
        lsl.w #6,d0                     | 8 bullets x 8 bytes per player
        add.w d0,a0
        moveq #7,d1
1:      tst.w (a0)
        beq 2f
        addq.l #8,a0
        dbra d1,1b
        rts
2:      move.w #1,(a0)
        move.w PL_X(a6),d0
        add.w #24,d0
        move.w d0,2(a0)
        move.w PL_Y(a6),d0
        addq.w #8,d0
        move.w d0,4(a0)
        move.w PL_INDEX(a6),6(a0)
        moveq #0x12,d1
        bra queue_sound

bomb:
        lea saucers,a0
        moveq #N_SAUCERS - 1,d5
1:      tst.w (a0)
        bne 2f
        bsr kill_saucer
2:      addq.l #8,a0
        dbra d5,1b
        move.w #10,flash
        moveq #0x21,d1
        bra queue_sound

| The saucer at a0 explodes; player a6 scores.
kill_saucer:
        move.w #150,(a0)
        move.w 2(a0),d1
        move.w 4(a0),d2
        bsr spawn_explosion
        add.l #100,PL_SCORE(a6)
        move.l PL_SCORE(a6),d0
        cmp.l hiscore,d0
        bls 1f
        move.l d0,hiscore
        bsr backup_save
1:      rts

| An explosion at d1, d2.
spawn_explosion:
        lea explos,a1
        moveq #N_EXPLO - 1,d0
1:      tst.w (a1)
        beq 2f
        addq.l #8,a1
        dbra d0,1b
        rts
2:      move.w #32,(a1)
        move.w d1,2(a1)
        move.w d2,4(a1)
        rts

update_bullets:
        lea bullets,a2
        moveq #0,d7
1:      move.w d7,d0
        add.w #S_BULLETS,d0
        tst.w (a2)
        beq 8f
        addq.w #6,2(a2)
        cmp.w #320,2(a2)
        bge 7f
        | Hit test against every flying saucer.
        lea saucers,a0
        moveq #N_SAUCERS - 1,d6
2:      tst.w (a0)
        bne 3f
        move.w 2(a2),d1
        sub.w 2(a0),d1
        bpl 4f
        neg.w d1
4:      cmp.w #12,d1
        bcc 3f
        move.w 4(a2),d1
        sub.w 4(a0),d1
        bpl 5f
        neg.w d1
5:      cmp.w #10,d1
        bcc 3f
        lea player1,a6
        tst.w 6(a2)
        beq 6f
        lea player2,a6
6:      bsr kill_saucer
        moveq #0x21,d1
        bsr queue_sound
        bra 7f
3:      addq.l #8,a0
        dbra d6,2b
        move.w d7,d0
        add.w #S_BULLETS,d0
        move.w 2(a2),d1
        move.w 4(a2),d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        bra 9f
7:      clr.w (a2)
        move.w d7,d0
        add.w #S_BULLETS,d0
8:      bsr hide_sprite
9:      addq.l #8,a2
        addq.w #1,d7
        cmp.w #N_BULLETS,d7
        bne 1b
        rts

| Saucers follow the path table of the selected program bank.
update_saucers:
        lea saucers,a2
        lea saucer_attr,a3
        moveq #0,d7
1:      move.w frame + 2,d0
        move.w d7,d1
        lsl.w #5,d1
        add.w d1,d0
        and.w #255,d0
        lsl.w #2,d0
        lea BANK_WINDOW + 0x100,a0
        move.w 2(a2),6(a2)
        move.w (a0,d0.w),2(a2)
        move.w 2(a0,d0.w),4(a2)
        move.w d7,d0
        add.w #S_SAUCERS,d0
        tst.w (a2)
        beq 2f
        subq.w #1,(a2)
        bsr hide_sprite
        bra 4f
2:      move.w 2(a2),d1
        move.w 4(a2),d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        | Four-frame auto-animation; facing the way it flies.
        move.w #(PAL_SAUCER << 8) + 4,d0
        cmp.w 6(a2),d1
        bge 3f
        or.w #1,d0
3:      move.w d0,(a3)
4:      addq.l #8,a2
        addq.l #2,a3
        addq.w #1,d7
        cmp.w #N_SAUCERS,d7
        bne 1b
        rts

update_explosions:
        lea explos,a2
        lea expl_tile,a3
        moveq #0,d7
1:      move.w d7,d0
        add.w #S_EXPLO,d0
        tst.w (a2)
        bne 2f
        bsr hide_sprite
        bra 3f
2:      subq.w #1,(a2)
        moveq #31,d1
        sub.w (a2),d1
        lsr.w #2,d1
        add.w #T_EXPLOSION,d1
        move.w d1,(a3)
        move.w 2(a2),d1
        move.w 4(a2),d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
3:      addq.l #8,a2
        addq.l #2,a3
        addq.w #1,d7
        cmp.w #N_EXPLO,d7
        bne 1b
        rts

update_stars:
        lea stars,a2
        moveq #0,d7
1:      move.w (a2),d1
        sub.w 4(a2),d1
        cmp.w #-16 * 16,d1
        bgt 2f
        add.w #352 * 16,d1
        bsr random
        and.w #127,d0
        add.w #24,d0
        move.w d0,2(a2)
2:      move.w d1,(a2)
        asr.w #4,d1
        move.w 2(a2),d2
        move.w d7,d0
        add.w #S_STARS,d0
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        addq.l #8,a2
        addq.w #1,d7
        cmp.w #N_STARS,d7
        bne 1b
        rts

| A snake of spinning coins on a sine path.
update_coins:
        moveq #0,d7
        lea sine_table,a0
1:      move.w frame + 2,d1
        add.w d1,d1
        move.w d7,d0
        mulu #17,d0
        add.w d0,d1
        and.w #511,d1
        sub.w #96,d1                    | x: -96..415, off screen in between
        move.w d1,d0
        add.w d0,d0
        add.w frame + 2,d0
        and.w #255,d0
        add.w d0,d0
        move.w (a0,d0.w),d2
        muls #28,d2
        asr.l #8,d2
        add.w #52,d2
        move.w d7,d0
        add.w #S_COINS,d0
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        addq.w #1,d7
        cmp.w #N_COINS,d7
        bne 1b
        rts

| The planet breathes: both shrinks follow a sine, centred on one point.
update_planet:
        move.w frame + 2,d0
        and.w #255,d0
        add.w d0,d0
        lea sine_table,a0
        move.w (a0,d0.w),d5             | -256..256
        move.w d5,d4
        asr.w #6,d4
        add.w #11,d4                    | horizontal shrink 7..15
        move.w d5,d6
        asr.w #2,d6
        add.w #191,d6                   | vertical shrink 127..255
        | Chain followers take the new horizontal shrink.
        move.w d4,d0
        lsl.w #8,d0
        lea spr_shrink + (S_PLANET + 1) * 2,a0
        move.w d0,(a0)+
        move.w d0,(a0)+
        move.w d0,(a0)+
        move.w d4,d1                    | width = 4 * (h + 1)
        addq.w #1,d1
        lsl.w #1,d1                     | half width
        move.w #248,d0
        sub.w d1,d0
        move.w d0,d1
        move.w d6,d2                    | height = (v + 1) / 4
        addq.w #1,d2
        lsr.w #3,d2                     | half height
        neg.w d2
        add.w #60,d2
        move.w d4,d3
        lsl.w #8,d3
        or.w d6,d3
        move.w d3,d4
        move.w #S_PLANET,d0
        moveq #4,d3
        bra put_sprite

| The landscape is one chain of 32 strips spanning the whole 512-pixel X
| range, so it scrolls by moving the head only. The reflection below the
| waterline is the same strips flipped, at half height.
update_landscape:
        addq.w #3,mount_x
        move.w mount_x,d1
        lsr.w #2,d1
        neg.w d1
        move.w #S_MOUNT,d0
        move.w #128,d2
        moveq #3,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        move.w #S_REFLECT,d0
        move.w #176,d2
        move.w #0x0F7F,d4
        bra put_sprite

update_scroller:
        move.w scroll_px,d0
        addq.w #2,d0
        cmp.w #MSG_LEN * 16,d0
        bcs 1f
        sub.w #MSG_LEN * 16,d0
1:      move.w d0,scroll_px
        move.w d0,d6
        lsr.w #4,d6                     | first character
        and.w #15,d0
        move.w d0,d5                    | fine offset
        lea scroll_tiles,a3
        lea scroll_text,a2
        lea sine_table,a4
        moveq #0,d7
2:      move.w d6,d0
        add.w d7,d0
        cmp.w #MSG_LEN,d0
        bcs 3f
        sub.w #MSG_LEN,d0
3:      moveq #0,d1
        move.b (a2,d0.w),d1
        sub.w #0x20,d1
        cmp.w #0x40,d1
        bcs 4f
        moveq #0,d1
4:      add.w #T_BIGFONT,d1
        move.w d1,(a3)+
        move.w d7,d1
        lsl.w #4,d1
        sub.w d5,d1                     | x
        move.w frame + 2,d0
        add.w d0,d0
        add.w d1,d0
        and.w #255,d0
        add.w d0,d0
        move.w (a4,d0.w),d2
        muls #20,d2
        asr.l #8,d2
        add.w #96,d2
        move.w d7,d0
        add.w #S_SCROLL,d0
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        addq.w #1,d7
        cmp.w #N_SCROLL,d7
        bne 2b
        rts

| Every eight seconds the next program bank, whose header names its path.
update_bank:
        move.l frame,d0
        divu #480,d0
        and.w #3,d0
        cmp.w bank_no,d0
        beq 2f
        move.w d0,bank_no
        move.w d0,BANK_SELECT
        | Each bank ends with the word 0xBA50 + its number.
        add.w #0xBA50,d0
        clr.w bank_ok
        cmp.w BANK_WINDOW + 0xFFFFE,d0
        bne 1f
        move.w #1,bank_ok
1:      lea t_bank,a0
        moveq #1,d0
        moveq #29,d1
        move.w #A_LABEL + PANEL,d2
        bsr print
        lea t_blank,a0
        moveq #6,d0
        bsr print
        lea text,a0
        move.w bank_no,d0
        add.b #'0',d0
        move.b d0,(a0)+
        move.b #' ',(a0)+
        lea BANK_WINDOW,a1
        moveq #15,d0
3:      move.b (a1)+,(a0)+
        dbra d0,3b
        clr.b (a0)
        lea text,a0
        moveq #6,d0
        moveq #29,d1
        move.w #A_GREEN + PANEL,d2
        tst.w bank_ok
        bne 4f
        move.w #A_RED + PANEL,d2
4:      bra print
2:      rts

update_calendar:
        move.w frame + 2,d0
        and.w #31,d0
        bne 1f
        lea calendar,a0
        jsr BIOS_CALENDAR
1:      rts

| ---- text

| a0 = text ending in 0, d0 = column, d1 = row, d2 = added to each
| character (palette << 12, and PANEL for the panel tiles).
print:
        movem.l d3/a1,-(sp)
        move.w d0,d3
        lsl.w #5,d3
        add.w d1,d3
        add.w #FIX_MAP,d3
        move.w #32,VRAM_MOD
        move.w d3,VRAM_ADDR
        lea VRAM_DATA,a1
1:      moveq #0,d3
        move.b (a0)+,d3
        beq 2f
        add.w d2,d3
        move.w d3,(a1)
        bra 1b
2:      movem.l (sp)+,d3/a1
        rts

| Prints a0 lit when d4 bit 0 is set, dim otherwise (panel rows).
print_flag:
        move.w #A_LIT + PANEL,d2
        btst #0,d4
        bne print
        move.w #A_DIM + PANEL,d2
        bra print

| d0.l / 10 -> d0.l quotient, d2.w remainder.
div10:
        move.l d3,-(sp)
        move.l d0,d2
        clr.w d2
        swap d2
        divu #10,d2
        move.w d2,d3
        move.w d0,d2
        divu #10,d2
        swap d3
        move.w d2,d3
        move.l d3,d0
        swap d2
        move.l (sp)+,d3
        rts

| d0.l as d1 decimal digits at (a0); a0 is left after them, on the 0.
format_dec:
        movem.l d0-d2,-(sp)
        add.w d1,a0
        clr.b (a0)
        move.l a0,-(sp)
        subq.w #1,d1
1:      bsr div10
        add.b #'0',d2
        move.b d2,-(a0)
        dbra d1,1b
        movea.l (sp)+,a0
        movem.l (sp)+,d0-d2
        rts

| d0.b as two hexadecimal digits at (a0)+ (also right for BCD).
format_hex:
        move.l d1,-(sp)
        move.b d0,d1
        lsr.b #4,d1
        bsr 1f
        move.b d0,d1
        bsr 1f
        move.l (sp)+,d1
        rts
1:      and.w #15,d1
        move.b hex_digits(pc,d1.w),(a0)+
        rts
hex_digits:
        .ascii "0123456789ABCDEF"

| Texts and panels that stay.
draw_static:
        | Panel rows at the bottom.
        move.w #32,VRAM_MOD
        moveq #39,d0
1:      move.w d0,d1
        lsl.w #5,d1
        add.w #FIX_MAP + 27,d1
        move.w d1,VRAM_ADDR
        move.w #1,VRAM_MOD
        move.w #A_LIT + FIX_PANEL,VRAM_DATA
        move.w #A_LIT + FIX_PANEL,VRAM_DATA
        move.w #A_LIT + FIX_PANEL,VRAM_DATA
        dbra d0,1b
        lea title,a0
        moveq #8,d0
        moveq #2,d1
        move.w #A_TITLE,d2
        bsr print
        lea t_flips,a0
        moveq #1,d0
        moveq #7,d1
        move.w #A_LABEL,d2
        bsr print
        lea t_hi,a0
        moveq #15,d0
        moveq #4,d1
        move.w #A_LABEL,d2
        bsr print
        lea t_run,a0
        moveq #30,d0
        moveq #3,d1
        move.w #A_LABEL,d2
        bsr print
        lea text,a0
        move.l runs,d0
        moveq #4,d1
        bsr format_dec
        lea text,a0
        moveq #34,d0
        moveq #3,d1
        move.w #A_LIT,d2
        bsr print
        lea t_p1,a0
        moveq #1,d0
        moveq #27,d1
        move.w #A_LABEL + PANEL,d2
        bsr print
        lea t_p2,a0
        moveq #21,d0
        moveq #27,d1
        move.w #A_LABEL + PANEL,d2
        bsr print
        lea t_credit,a0
        moveq #1,d0
        moveq #28,d1
        move.w #A_LABEL + PANEL,d2
        bsr print
        lea t_snd,a0
        moveq #23,d0
        moveq #29,d1
        move.w #A_LABEL + PANEL,d2
        bra print

| Live texts, every frame.
draw_hud:
        | Date and time from the calendar; the colons blink with the chip's
        | 1 Hz output.
        lea text,a0
        lea calendar,a1
        move.b #'2',(a0)+
        move.b #'0',(a0)+
        move.b 5(a1),d0
        bsr format_hex
        move.b #'-',(a0)+
        moveq #0,d0
        move.b 4(a1),d0
        lsr.w #4,d0
        divu #10,d0
        add.b #'0',d0
        move.b d0,(a0)+
        swap d0
        add.b #'0',d0
        move.b d0,(a0)+
        move.b #'-',(a0)+
        move.b 3(a1),d0
        bsr format_hex
        move.b #' ',(a0)+
        moveq #7,d0
        and.b 4(a1),d0
        mulu #3,d0
        lea t_days,a2
        add.w d0,a2
        move.b (a2)+,(a0)+
        move.b (a2)+,(a0)+
        move.b (a2)+,(a0)+
        move.b #' ',(a0)+
        moveq #':',d3
        btst #7,STATUS
        bne 1f
        moveq #' ',d3
1:      move.b 2(a1),d0
        bsr format_hex
        move.b d3,(a0)+
        move.b 1(a1),d0
        bsr format_hex
        move.b d3,(a0)+
        move.b (a1),d0
        bsr format_hex
        clr.b (a0)
        lea text,a0
        moveq #1,d0
        moveq #3,d1
        move.w #A_LIT,d2
        bsr print
        | Scores.
        lea t_p1,a0
        moveq #1,d0
        moveq #4,d1
        move.w #A_LABEL,d2
        bsr print
        lea text,a0
        move.l player1 + PL_SCORE,d0
        moveq #6,d1
        bsr format_dec
        lea text,a0
        moveq #4,d0
        moveq #4,d1
        move.w #A_LIT,d2
        bsr print
        lea text,a0
        move.l hiscore,d0
        moveq #6,d1
        bsr format_dec
        lea text,a0
        moveq #18,d0
        moveq #4,d1
        move.w #A_LIT,d2
        bsr print
        lea t_p2,a0
        moveq #30,d0
        moveq #4,d1
        move.w #A_LABEL,d2
        bsr print
        lea text,a0
        move.l player2 + PL_SCORE,d0
        moveq #6,d1
        bsr format_dec
        lea text,a0
        moveq #33,d0
        moveq #4,d1
        move.w #A_LIT,d2
        tst.w player2 + PL_ON
        bne 2f
        move.w #A_DIM,d2
2:      bsr print
        | Controls of both players.
        moveq #4,d0
        move.w player1 + PL_IN,d4
        move.w in_ctrl,d5
        bsr draw_controls
        moveq #24,d0
        move.w player2 + PL_IN,d4
        move.w in_ctrl,d5
        lsr.w #2,d5
        bsr draw_controls
        | Credits, coins, test, shadow, bands.
        lea text,a0
        moveq #0,d0
        move.w credits,d0
        moveq #2,d1
        bsr format_dec
        lea text,a0
        moveq #8,d0
        moveq #28,d1
        move.w #A_LIT + PANEL,d2
        bsr print
        move.w in_coin,d4
        lea t_coin1,a0
        moveq #11,d0
        bsr flag28
        lsr.w #1,d4
        lea t_coin2,a0
        moveq #17,d0
        bsr flag28
        move.w in_test,d4
        lsr.w #7,d4
        lea t_test,a0
        moveq #23,d0
        bsr flag28
        move.w shadow_on,d4
        lea t_shadow,a0
        moveq #28,d0
        bsr flag28
        move.w raster_on,d4
        lea t_bands,a0
        moveq #35,d0
        bsr flag28
        | Sound: last command and the driver's reply.
        lea text,a0
        move.b snd_cmd + 1,d0
        bsr format_hex
        move.b #'>',(a0)+
        move.b snd_reply + 1,d0
        bsr format_hex
        clr.b (a0)
        lea text,a0
        moveq #27,d0
        moveq #29,d1
        move.w #A_LIT + PANEL,d2
        bsr print
        | Frame counter.
        lea text,a0
        move.l frame,d0
        moveq #6,d1
        bsr format_dec
        lea text,a0
        moveq #33,d0
        moveq #29,d1
        move.w #A_LIT + PANEL,d2
        bra print

flag28:
        moveq #28,d1
        bra print_flag

| Joystick and buttons d4, start and select d5 (bits 0, 1), from column d0.
draw_controls:
        move.w d0,d6
        lea t_arrows,a0
        moveq #3,d7
1:      lea t_char,a1
        move.b (a0)+,(a1)
        movem.l d0/a0,-(sp)
        lea t_char,a0
        moveq #27,d1
        bsr print_flag
        movem.l (sp)+,d0/a0
        addq.w #1,d0
        lsr.w #1,d4
        dbra d7,1b
        addq.w #1,d0
        moveq #3,d7
2:      lea t_char,a1
        move.b (a0)+,(a1)
        movem.l d0/a0,-(sp)
        lea t_char,a0
        moveq #27,d1
        bsr print_flag
        movem.l (sp)+,d0/a0
        addq.w #1,d0
        lsr.w #1,d4
        dbra d7,2b
        addq.w #1,d0
        move.w d5,d4
        lea t_start_flag,a0
        moveq #27,d1
        bsr print_flag
        addq.w #3,d0
        lsr.w #1,d4
        lea t_select_flag,a0
        bra print_flag

| ---- data

title:      .asciz "TARN SHOWCASE CARTRIDGE"
t_fault:    .asciz " FAULT "
t_flips:    .asciz "--  H  V  HV"
t_hi:       .asciz "HI"
t_run:      .asciz "RUN"
t_p1:       .asciz "1P"
t_p2:       .asciz "2P"
t_credit:   .asciz "CREDIT"
t_coin1:    .asciz "COIN1"
t_coin2:    .asciz "COIN2"
t_test:     .asciz "TEST"
t_shadow:   .asciz "SHADOW"
t_bands:    .asciz "BANDS"
t_bank:     .asciz "BANK"
t_snd:      .asciz "SND"
t_blank:    .asciz "                "
t_start_flag:  .asciz "ST"
t_select_flag: .asciz "SL"
t_arrows:   .byte 1, 2, 3, 4
            .ascii "ABCD"
t_days:     .ascii "SUNMONTUEWEDTHUFRISAT???"
t_signature: .ascii "TARNSAVE"
scroll_text:
        .ascii "       WELCOME TO THE TARN SHOWCASE CARTRIDGE, AN ORIGINAL "
        .ascii "PROGRAM FOR THE VEXA BOARD ...  CHAINED SPRITES, SHRINKING "
        .ascii "BOTH WAYS, FLIPS AND AUTO-ANIMATION ...  RASTER COLOUR BANDS, "
        .ascii "A PALETTE BANK UNDER THE WATERLINE AND SHADOW ...  FM, SSG "
        .ascii "AND ADPCM SOUND FROM THE Z80 ...  INSERT A COIN, PRESS START "
        .ascii "AND FLY!   "
scroll_text_end:
        .equ MSG_LEN, scroll_text_end - scroll_text
        .even

        .include "tables.inc"
