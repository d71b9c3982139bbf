| TARNHELM STAND-IN: a small original run-and-shoot game for the Vexa
| board. One or two ships fly right through six short missions, shooting
| weak saucers on the way and a boss at the end of each; the sixth boss
| ends the game. It keeps its state where the front end's game profile
| looks for the game's: the in-game byte, the mission bytes, the score in
| BCD, lives, the player state block, the two player objects and a
| circular object list whose bosses run code inside the profile's boss
| code ranges. See demo/standin/README.md for the RAM map.

        .include "board.inc"
        .include "routines.inc"
        .include "layout.inc"

        .equ STACK, 0x10F000

| ---- the profile's RAM map
        .equ IN_GAME, 0x100088          | byte: 0 boot, 1 title, 2 mission, 3 ending, 4 game over
        .equ LOGIC_FRAMES, 0x10008A     | byte: frames the last pass of the main loop took
        .equ VBL_COUNT, 0x10008B        | byte: vertical blanks since the last pass
        .equ OBJ_HEAD, 0x1010A4         | head of the circular object list
        .equ PLAYER_REC, 0x101280       | per player, stride 0xB0: +7 soldier, +8 lives
        .equ SPAWN_CTX, 0x101414        | context the spawn routine expects in A6
        .equ PLAYER_OBJ1, 0x1014C4
        .equ PLAYER_OBJ2, 0x101574
        .equ POOL, 0x102000             | other objects
        .equ N_POOL, 32
        .equ OBJ_SIZE, 0xB0
        .equ KILL_BYTE, 0x1067E3        | 0xFF: every weak enemy dies
        .equ DEVMODE2, 0x10C2BE
        .equ MISSION, 0x10C2F5          | 0-based; 6 after the last mission
        .equ KEEP_FORM, 0x10C2F6        | 4: form 2 does not run out
        .equ NEXT_MISSION, 0x10C2FD     | two bytes: mission to load, 0xFF once loaded
        .equ SECTION, 0x10C2FF          | section of the mission (32 pixels each)
        .equ SCORE1, 0x10C46A           | 4 BCD bytes, most significant first
        .equ SCORE2, 0x10C46E
        .equ PSTATE, 0x10C718           | player state block: bytes +p, words +2p
        .equ DIPS, 0x10F000             | debug switches
        .equ DIP_INVINCIBLE, 15
        .equ DIP_BOMBS, 2               | bombs are not used up
        .equ DIP_AMMO, 3                | ammunition is not used up
        .equ DIP_D_KILLS, 0             | button D clears the weak enemies
        .equ DIP_INFO, 8                | section and object count on screen
        .equ SETTINGS, 0x10FD8E         | high byte: start mission + 1 (0 = none); low: blood
        .equ PLAY_STATE, 0x10FDB6       | byte per player: 0 out, 1 playing, 2 continue countdown
        .equ DEVMODE1, 0x10FE80

| Player state block offsets.
        .equ PS_WCLEAR, 2
        .equ PS_WTYPE, 4
        .equ PS_WEAPON, 6
        .equ PS_BOMBS, 8
        .equ PS_AMMO, 12
        .equ PS_FTIMER, 0x10

| Object layout.
        .equ O_CODE, 0                  | handler, called once a frame with a0 = object
        .equ O_NEXT, 4                  | next object (the list is circular through the head)
        .equ O_NEXT2, 8                 | the same link again
        .equ O_PARENT, 12               | owning object of a part, else 0
        .equ O_X, 0x10                  | centre, picture coordinates
        .equ O_Y, 0x12
        .equ O_VX, 0x14
        .equ O_TIME, 0x18
        .equ O_ACTIVE, 0x1A
        .equ O_SPRITE, 0x1C             | first sprite
        .equ O_PARAMS, 0x20             | boss parameters (long)
        .equ O_INDEX, 0x24              | player number, or part number
        .equ O_BASEY, 0x26
        .equ O_HALFW, 0x28
        .equ O_HALFH, 0x2A
        .equ O_INVULN, 0x2C
        .equ O_COOL, 0x2E
        .equ O_RESPAWN, 0x30
        .equ O_KIND, 0x32               | tile for weak objects
        .equ O_HEALTH, 0x4E
        .equ O_STATUS, 0x5F
        .equ O_SOLDIER, 0x6F
        .equ O_FORM, 0x93
        .equ O_FORM_REQ, 0x94
        .equ DYING, 0x80

| Boss parameter records (ROM).
        .equ B_TILE, 0                  | long
        .equ B_ATTR, 4
        .equ B_STRIPS, 6
        .equ B_ROWS, 8
        .equ B_HEALTH, 10
        .equ B_AMPL, 12                 | vertical swing, pixels
        .equ B_SPEED, 14                | sine steps a frame
        .equ B_PARTS, 16
        .equ B_PART_CODE, 18            | long

| Sprites. Later numbers are drawn over earlier ones.
        .equ S_STARS, 1                 | 32
        .equ S_LOGO, 41                 | 41-124: the title logo
        .equ S_POOL, 200                | 4 per pool object: 200-327
        .equ S_PLAYER1, 330             | chain of 2
        .equ S_PLAYER2, 332
        .equ S_BULLETS, 340             | 16
        .equ S_EXPLO, 360               | 8
        .equ S_TRIGGER, 380             | shows the title tile while the title is up
        .equ S_COUNT, 384
        .equ N_STARS, 32
        .equ N_BULLETS, 16
        .equ N_EXPLO, 8
        .equ T_TITLE, 0x309CA           | the helm emblem
        .equ LOGO_LETTERS, 8

        .equ STAGE_END, 512             | camera x where the boss waits
        .equ BOOT_TICKS, 166            | cartridge frames to the first interactive one

| Fix attributes.
        .equ A_TITLE, PAL_TITLE << 12
        .equ A_LIT, PAL_LIT << 12
        .equ A_DIM, PAL_DIM << 12
        .equ A_LABEL, PAL_LABEL << 12
        .equ A_RED, PAL_RED << 12
        .equ A_GREEN, PAL_GREEN << 12

| ---- work RAM of the cartridge itself
        .set RAMPTR, 0x100100
        .macro var name, size
        .equ \name, RAMPTR
        .set RAMPTR, RAMPTR + \size
        .endm

        var frame, 4
        var vbl_flag, 2
        var ticks, 2                    | frames in the current screen
        var in_ctrl, 2
        var prev_ctrl, 2
        var in_coin, 2
        var prev_coin, 2
        var in_p, 4                     | player 1, player 2: held
        var edge_p, 4                   | newly pressed
        var credits, 2
        var camera, 2
        var phase, 2                    | 0 stage, 1 boss, 2 mission clear
        var phase_time, 2
        var spawn_time, 2
        var spawn_row, 2
        var boss_obj, 4
        var shown_state, 2              | screen the fix layer shows
        var snd_q_wr, 2
        var snd_q_rd, 2
        var snd_queue, 16
        var bcd_tmp, 4
        var last_camera, 2
        var bomb_due, 2
        var dev_menu, 2                 | 1 while the developer menu is open
        var dev_count, 2                | D presses with select held
        var dev_timer, 2
        var dev_pick, 2                 | mission chosen in the menu
        var text, 32
        var bullets, N_BULLETS * 8      | active, x, y, owner
        var explos, N_EXPLO * 8         | frames left, x, y, attribute
        var stars, N_STARS * 8          | x, y, speed, -
        var spr_shrink, S_COUNT * 2
        var spr_y, S_COUNT * 2
        var spr_x, S_COUNT * 2

        .section .text
        .global _start
_start:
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
        .long fault
        .endr

| ---- header read by the BIOS
        .org 0x100
        .ascii "VEXACART"
        .long entry
        .long title
title:  .asciz "TARNHELM STAND-IN"
        .even

vblank_irq:
        move.w #4,IRQ_ACK
        addq.b #1,VBL_COUNT
        addq.l #1,frame
        move.w #1,vbl_flag
        rte

raster_irq:
        move.w #2,IRQ_ACK
        rte

level3_irq:
        move.w #1,IRQ_ACK
        rte

| Something went badly wrong: say so and let the watchdog restart the board.
fault:
        move.w #0x2700,sr
        lea STACK,sp
        lea t_fault,a0
        moveq #14,d0
        moveq #15,d1
        move.w #A_RED,d2
        bsr print
1:      bra 1b

entry:
        move.w #0x2700,sr
        lea STACK,sp
        move.b d0,WATCHDOG
        move.w #7,IRQ_ACK
        | All of work RAM, the settings and switches above the stack too.
        lea RAM,a0
        move.w #0xFF00 / 4 - 1,d0
        moveq #0,d1
1:      move.l d1,(a0)+
        dbra d0,1b
        move.b d0,WATCHDOG
        bsr clear_video
        move.b d0,WATCHDOG
        lea palettes_bank0,a0
        lea PALETTES,a1
        move.w #PAL_COUNT * 16 - 1,d0
2:      move.w (a0)+,(a1)+
        dbra d0,2b
        move.w #0x0000,BACKDROP
        move.w #5 << 8,VIDEO_MODE       | auto-animation speed; raster timer off
        bsr init_stars
        bsr setup_chains
        bsr relink
        move.w #0x2000,sr
        jmp main_loop

| ---- the main loop's wait for the next frame lies at a fixed place: the
| front end calls game routines only while the program counter is here.
        .org 0x39B0
| With interrupts masked the flag is tested; STOP then unmasks and sleeps
| in one step, so a vertical blank cannot slip in between.
wait_frame:
        move.w #0x2700,sr
        tst.w vbl_flag
        bne.s 1f
        stop #0x2000
        bra.s wait_frame
1:      move.w #0x2000,sr
        clr.w vbl_flag
        rts
        .org 0x3A42

main_loop:
        bsr wait_frame
        move.b VBL_COUNT,LOGIC_FRAMES
        clr.b VBL_COUNT
        move.b d0,WATCHDOG
        bsr upload
        bsr read_inputs
        bsr coins
        bsr hide_dynamic
        moveq #0,d0
        move.b IN_GAME,d0
        cmp.w #4,d0
        bls 1f
        moveq #0,d0
1:      add.w d0,d0
        add.w d0,d0
        lea state_table,a0
        movea.l (a0,d0.w),a0
        jsr (a0)
        bsr run_sound
        bra main_loop

state_table:
        .long do_boot, do_title, do_play, do_ending, do_game_over

clear_video:
        clear_video_body

| Blank fix map (rows 0-31 of every column).
clear_fix:
        move.w #1,VRAM_MOD
        move.w #FIX_MAP,VRAM_ADDR
        lea VRAM_DATA,a0
        move.w #0x20,d1
        move.w #40 * 32 - 1,d0
1:      move.w d1,(a0)
        dbra d0,1b
        rts

| ---- boot: the cartridge's own start-up screen

do_boot:
        cmp.w #1,ticks
        bne 1f
        bsr clear_fix
        lea t_boot1,a0
        moveq #11,d0
        moveq #10,d1
        move.w #A_TITLE,d2
        bsr print
        lea t_boot2,a0
        moveq #11,d0
        moveq #13,d1
        move.w #A_LABEL,d2
        bsr print
1:      | A bar fills while the missions "load".
        move.w ticks,d0
        lsr.w #3,d0
        cmp.w #18,d0
        bcc 2f
        add.w #11,d0
        moveq #15,d1
        lea t_block,a0
        move.w #A_LIT,d2
        bsr print
2:      addq.w #1,ticks
        cmp.w #BOOT_TICKS,ticks
        bcs 3f
        bsr go_title
3:      rts

go_title:
        move.b #1,IN_GAME
        clr.w ticks
        clr.w shown_state
        bsr clear_pool
        bsr relink
        rts

| ---- title

do_title:
        tst.w shown_state
        bne 1f
        move.w #1,shown_state
        bsr clear_fix
        lea t_sub,a0
        moveq #12,d0
        moveq #17,d1
        move.w #A_LABEL,d2
        bsr print
        lea t_copy,a0
        moveq #8,d0
        moveq #27,d1
        move.w #A_DIM,d2
        bsr print
1:      addq.w #1,ticks
        bsr draw_logo
        bsr update_stars
        | Blinking prompt.
        lea t_insert,a0
        tst.w credits
        beq 2f
        lea t_press,a0
2:      move.w ticks,d0
        and.w #32,d0
        beq 3f
        lea t_blank20,a0
3:      moveq #10,d0
        moveq #21,d1
        move.w #A_LIT,d2
        bsr print
        bsr draw_credits
        | Starts.
        move.w prev_ctrl,d0
        not.w d0
        and.w in_ctrl,d0
        btst #2,d0
        beq 4f
        cmp.w #2,credits
        bcs 4f
        subq.w #2,credits
        moveq #2,d0
        bra start_game
4:      btst #0,d0
        beq 5f
        tst.w credits
        beq 5f
        subq.w #1,credits
        moveq #1,d0
        bra start_game
5:      rts

| The logo: "TARNHELM" in big letters (sprites 41-48) over a frame of
| stars (49-124); the trigger sprite shows the helm emblem above it.
draw_logo:
        moveq #0,d7
        lea t_logo,a2
1:      move.w d7,d0
        add.w #S_LOGO,d0
        moveq #0,d2
        move.b (a2,d7.w),d2
        sub.w #0x20,d2
        add.l #T_BIGFONT,d2
        move.w #PAL_SCROLL << 8,d3
        moveq #0,d1
        bsr set_slot
        move.w d7,d1
        lsl.w #4,d1
        add.w #96,d1                    | x
        moveq #72,d2                    | y
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        addq.w #1,d7
        cmp.w #LOGO_LETTERS,d7
        bne 1b
        | The star frame: 38 along the top and 38 along the bottom.
        moveq #0,d7
2:      move.w d7,d0
        add.w #S_LOGO + LOGO_LETTERS,d0
        moveq #0,d1
        move.l #T_STAR,d2
        move.w d7,d3
        and.w #3,d3
        add.w d3,d2
        move.w #PAL_STAR << 8,d3
        bsr set_slot
        move.w d7,d1
        cmp.w #38,d1
        bcs 3f
        sub.w #38,d1
3:      lsl.w #3,d1
        add.w #8,d1
        moveq #48,d2
        cmp.w #38,d7
        bcs 4f
        moveq #100,d2
4:      moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        addq.w #1,d7
        cmp.w #124 - S_LOGO - LOGO_LETTERS + 1,d7
        bne 2b
        | Trigger sprite: the emblem.
        move.w #S_TRIGGER,d0
        moveq #0,d1
        move.l #T_TITLE,d2
        move.w #PAL_SHIP1 << 8,d3
        bsr set_slot
        move.w #152,d1
        moveq #20,d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        rts

| d0 = players (1 or 2). A new game from the title.
start_game:
        move.w d0,d7
        move.w #0x30,d1
        bsr effect
        clr.l SCORE1
        clr.l SCORE2
        clr.b PLAY_STATE
        clr.b PLAY_STATE + 1
        moveq #0,d0
        bsr join_player
        cmp.w #2,d7
        bne 1f
        moveq #1,d0
        bsr join_player
1:      | Start mission: the next-mission byte (set before a game by the
        | operator menu), or the developers' selector when it is set.
        moveq #0,d0
        move.b NEXT_MISSION,d0
        move.w SETTINGS,d1
        lsr.w #8,d1
        beq 2f
        cmp.w #6,d1
        bhi 2f
        subq.w #1,d1
        move.w d1,d0
2:      cmp.w #5,d0
        bls 3f
        moveq #0,d0
3:      move.b d0,MISSION
        move.b d0,NEXT_MISSION
        move.b #0xFF,NEXT_MISSION + 1
        bra begin_mission

| d0 = player: into play with three lives and the basic weapon.
join_player:
        movem.l d0-d1/a0-a1,-(sp)
        lea PLAY_STATE,a0
        move.b #1,(a0,d0.w)
        move.w d0,d1
        mulu #OBJ_SIZE,d1
        lea PLAYER_REC,a0
        move.b #3,8(a0,d1.w)            | lives
        move.b d0,7(a0,d1.w)            | soldier: player 1 the first, player 2 the second
        lea PLAYER_OBJ1,a1
        adda.w d1,a1
        bsr respawn_player
        lea PSTATE,a0
        clr.b PS_WEAPON(a0,d0.w)
        clr.b PS_WTYPE(a0,d0.w)
        move.b #3,PS_BOMBS(a0,d0.w)
        move.w d0,d1
        add.w d1,d1
        clr.w PS_AMMO(a0,d1.w)
        clr.w PS_FTIMER(a0,d1.w)
        movem.l (sp)+,d0-d1/a0-a1
        rts

| a1 = player object, d0 = player number: back at the left edge.
respawn_player:
        move.l #player_handler,O_CODE(a1)
        move.w d0,O_INDEX(a1)
        move.w #1,O_ACTIVE(a1)
        move.w #40,O_X(a1)
        move.w d0,d1
        mulu #48,d1
        add.w #128,d1
        move.w d1,O_Y(a1)
        move.w #16,O_HALFW(a1)
        move.w #12,O_HALFH(a1)
        move.w #120,O_INVULN(a1)
        clr.w O_RESPAWN(a1)
        clr.w O_COOL(a1)
        clr.b O_STATUS(a1)
        clr.b O_FORM(a1)
        clr.b O_FORM_REQ(a1)
        clr.l O_PARENT(a1)
        move.w d0,d1
        add.w d1,d1
        add.w d1,d1
        add.w #S_PLAYER1,d1
        move.w d1,O_SPRITE(a1)
        rts

begin_mission:
        move.b #2,IN_GAME
        bsr clear_pool
        bsr clear_shots
        moveq #0,d0
        move.b SECTION,d0
        cmp.w #STAGE_END / 32,d0
        bcs 1f
        moveq #STAGE_END / 32 - 1,d0
1:      lsl.w #5,d0
        move.w d0,camera
        clr.w phase
        clr.w phase_time
        move.w #60,spawn_time
        clr.w ticks
        clr.w shown_state
        clr.l boss_obj
        moveq #0,d0
        move.b MISSION,d0
        add.w d0,d0
        lea mission_colours,a0
        move.w (a0,d0.w),BACKDROP
        move.w #0x20,d1
        bsr music
        bsr relink
        rts

mission_colours:
        .word 0x0012, 0x0103, 0x1200, 0x0210, 0x2011, 0x2002

| ---- playing

do_play:
        bsr dev_keys
        tst.w dev_menu
        bne dev_frame
        addq.w #1,ticks
        tst.w shown_state
        bne 1f
        move.w #1,shown_state
        bsr clear_fix
        lea t_mission,a0
        moveq #15,d0
        moveq #12,d1
        move.w #A_TITLE,d2
        bsr print
        moveq #0,d0
        move.b MISSION,d0
        add.b #'1',d0
        lea text,a0
        move.b d0,(a0)
        clr.b 1(a0)
        moveq #23,d0
        moveq #12,d1
        bsr print
1:      cmp.w #90,ticks
        bne 2f
        lea t_blank20,a0
        moveq #12,d0
        moveq #12,d1
        move.w #A_TITLE,d2
        bsr print
2:      tst.w bomb_due                  | last frame's bomb reaches every enemy
        beq 3f
        clr.w bomb_due
        move.b #0xFF,KILL_BYTE
3:      bsr joins
        bsr run_phase
        bsr update_objects
        bsr update_shots
        bsr update_explosions
        bsr update_stars
        clr.b KILL_BYTE                 | an order to the enemies lasts one frame
        bsr relink
        bsr draw_hud
        bsr continues
        rts

| Developer mode (both developer words read 1 in their high bytes): player
| 1's select held and D pressed twice within a second opens the developer
| menu.
dev_keys:
        tst.w dev_timer
        beq 1f
        subq.w #1,dev_timer
        bne 1f
        clr.w dev_count
1:      move.w DEVMODE1,d0
        lsr.w #8,d0
        cmp.w #1,d0
        bne 9f
        move.w DEVMODE2,d0
        lsr.w #8,d0
        cmp.w #1,d0
        bne 9f
        btst #1,in_ctrl + 1
        beq 9f
        btst #7,edge_p + 1
        beq 9f
        addq.w #1,dev_count
        move.w #60,dev_timer
        cmp.w #2,dev_count
        bcs 9f
        clr.w dev_count
        tst.w dev_menu
        bne 9f
        move.w #1,dev_menu
        moveq #0,d0
        move.b MISSION,d0
        move.w d0,dev_pick
        bsr clear_fix
        lea t_devmenu,a0
        moveq #12,d0
        moveq #9,d1
        move.w #A_TITLE,d2
        bsr print
        lea t_devhelp,a0
        moveq #6,d0
        moveq #15,d1
        move.w #A_LABEL,d2
        bsr print
9:      rts

| The developer menu: up and down choose a mission, A plays it from its
| start, Start goes back to the game. The game stands still meanwhile.
dev_frame:
        move.w edge_p,d0
        btst #0,d0
        beq 1f
        tst.w dev_pick
        beq 1f
        subq.w #1,dev_pick
1:      btst #1,d0
        beq 2f
        cmp.w #5,dev_pick
        bcc 2f
        addq.w #1,dev_pick
2:      lea text,a0
        lea t_mission,a1
        bsr copy_text
        move.b #' ',(a0)+
        move.w dev_pick,d1
        add.b #'1',d1
        move.b d1,(a0)+
        clr.b (a0)
        lea text,a0
        moveq #15,d0
        moveq #12,d1
        move.w #A_LIT,d2
        bsr print
        bsr draw_hud
        move.w edge_p,d0
        btst #4,d0
        beq 3f
        clr.w dev_menu
        move.w dev_pick,d0
        move.b d0,MISSION
        move.b d0,NEXT_MISSION
        clr.b SECTION
        bra begin_mission
3:      move.w prev_ctrl,d0
        not.w d0
        and.w in_ctrl,d0
        btst #0,d0
        beq 4f
        clr.w dev_menu
        clr.w shown_state
        clr.w ticks
4:      rts

| Player 2 (or 1) joins a running game with a credit.
joins:
        move.w prev_ctrl,d0
        not.w d0
        and.w in_ctrl,d0
        moveq #0,d3                     | player
        moveq #0,d4                     | start bit
1:      btst d4,d0
        beq 2f
        lea PLAY_STATE,a0
        tst.b (a0,d3.w)
        bne 2f
        tst.w credits
        beq 2f
        subq.w #1,credits
        move.l d0,-(sp)
        move.w d3,d0
        bsr join_player
        lea SCORE1,a0
        move.w d3,d1
        lsl.w #2,d1
        clr.l (a0,d1.w)
        move.l (sp)+,d0
2:      addq.w #2,d4
        addq.w #1,d3
        cmp.w #2,d3
        bne 1b
        rts

| Lives lost: a player with state 2 counts down to 0; start with a credit
| continues (score from zero), otherwise the player is out. When nobody is
| left the game is over.
continues:
        move.w prev_ctrl,d5
        not.w d5
        and.w in_ctrl,d5
        lea PLAY_STATE,a2
        moveq #0,d3
1:      cmp.b #2,(a2,d3.w)
        bne 3f
        move.w d3,d4
        add.w d4,d4                     | start bit of the player
        btst d4,d5
        beq 2f
        tst.w credits
        beq 2f
        subq.w #1,credits
        move.w d3,d0
        bsr join_player
        lea SCORE1,a0
        move.w d3,d1
        lsl.w #2,d1
        clr.l (a0,d1.w)
        bra 3f
2:      lea PLAYER_OBJ1,a1
        move.w d3,d1
        mulu #OBJ_SIZE,d1
        adda.w d1,a1
        subq.w #1,O_RESPAWN(a1)
        bne 3f
        clr.b (a2,d3.w)                 | out
3:      addq.w #1,d3
        cmp.w #2,d3
        bne 1b
        tst.b (a2)
        bne 4f
        tst.b 1(a2)
        bne 4f
        bra go_game_over
4:      rts

go_game_over:
        move.b #4,IN_GAME
        clr.w ticks
        clr.w shown_state
        clr.b NEXT_MISSION
        clr.b NEXT_MISSION + 1
        clr.b SECTION
        clr.b PLAY_STATE
        clr.b PLAY_STATE + 1
        bsr clear_pool
        bsr clear_shots
        bsr relink
        bsr stop_sounds
        rts

| Stage, boss and mission clear.
run_phase:
        move.w phase,d0
        bne 5f
        | Stage: the section follows the camera; weak enemies come in.
        move.w camera,d0
        lsr.w #5,d0
        move.b d0,SECTION
        subq.w #1,spawn_time
        bne 1f
        move.w #64,spawn_time
        bsr spawn_enemy
1:      cmp.w #STAGE_END,camera
        bcs 4f
        move.w #1,phase
        bsr spawn_boss
4:      rts
5:      cmp.w #1,d0
        bne 7f
        rts                             | the boss handler ends this phase
7:      | Mission clear: a pause, then the next mission or the ending.
        addq.w #1,phase_time
        cmp.w #1,phase_time
        bne 8f
        lea t_clear,a0
        moveq #12,d0
        moveq #12,d1
        move.w #A_GREEN,d2
        bsr print
        move.w #0x40,d1
        bsr voice
8:      cmp.w #100,phase_time
        bne 9f
        clr.b SECTION
        moveq #0,d0
        move.b MISSION,d0
        addq.w #1,d0
        move.b d0,MISSION
        move.b d0,NEXT_MISSION
        cmp.w #6,d0
        bcs begin_mission
        | The sixth boss is down: the ending, the players still in play.
        move.b #3,IN_GAME
        clr.w ticks
        clr.w shown_state
        bsr clear_pool
        bsr clear_shots
        bsr relink
9:      rts

| ---- objects

| a0 <- a free pool object (cleared, active), or Z set when none.
alloc_object:
        lea POOL,a0
        moveq #N_POOL - 1,d0
        moveq #0,d1
1:      tst.w O_ACTIVE(a0)
        beq 2f
        lea OBJ_SIZE(a0),a0
        addq.w #1,d1
        dbra d0,1b
        moveq #0,d0                     | Z: none
        rts
2:      movem.l d1/a0,-(sp)
        moveq #OBJ_SIZE / 4 - 1,d0
3:      clr.l (a0)+
        dbra d0,3b
        movem.l (sp)+,d1/a0
        move.w #1,O_ACTIVE(a0)
        lsl.w #2,d1
        add.w #S_POOL,d1
        move.w d1,O_SPRITE(a0)
        moveq #1,d0                     | NZ
        rts

clear_pool:
        lea POOL,a0
        move.w #N_POOL - 1,d0
1:      clr.w O_ACTIVE(a0)
        clr.l O_CODE(a0)
        lea OBJ_SIZE(a0),a0
        dbra d0,1b
        rts

| Weak saucer from the right edge, on one of four rows in turn.
spawn_enemy:
        bsr alloc_object
        beq 1f
        move.l #enemy_handler,O_CODE(a0)
        move.w #336,O_X(a0)
        move.w spawn_row,d0
        addq.w #1,spawn_row
        and.w #3,d0
        lsl.w #5,d0
        add.w #80,d0
        move.w d0,O_Y(a0)
        move.w d0,O_BASEY(a0)
        move.w #-2,O_VX(a0)
        move.w #8,O_HALFW(a0)
        move.w #8,O_HALFH(a0)
        move.w #100,O_HEALTH(a0)
        move.w #T_SAUCER,O_KIND(a0)
1:      rts

| The mission's boss: its handler lies in the boss's own code.
spawn_boss:
        bsr alloc_object
        beq 3f
        move.l a0,boss_obj
        moveq #0,d0
        move.b MISSION,d0
        cmp.w #5,d0
        bls 1f
        moveq #5,d0
1:      lsl.w #2,d0
        lea boss_handlers,a1
        move.l (a1,d0.w),O_CODE(a0)
        lea boss_params,a1
        movea.l (a1,d0.w),a1
        move.l a1,O_PARAMS(a0)
        move.w #352,O_X(a0)
        move.w #120,O_Y(a0)
        move.w #120,O_BASEY(a0)
        move.w B_STRIPS(a1),d0
        lsl.w #3,d0
        move.w d0,O_HALFW(a0)
        move.w B_ROWS(a1),d0
        lsl.w #3,d0
        move.w d0,O_HALFH(a0)
        move.w B_HEALTH(a1),O_HEALTH(a0)
        | Parts share the boss's health: they hang from it through O_PARENT.
        move.w B_PARTS(a1),d2
        beq 3f
        movea.l a0,a2
        moveq #0,d3
2:      bsr alloc_object
        beq 3f
        move.l B_PART_CODE(a1),O_CODE(a0)
        move.l a2,O_PARENT(a0)
        move.w d3,O_INDEX(a0)
        move.w #8,O_HALFW(a0)
        move.w #8,O_HALFH(a0)
        move.w O_HEALTH(a2),O_HEALTH(a0)
        move.w #T_SHIP,O_KIND(a0)
        addq.w #1,d3
        cmp.w d2,d3
        bne 2b
3:      rts

| Calls every object's handler through the list, a0 = the object.
update_objects:
        movea.l OBJ_HEAD + O_NEXT,a0
1:      cmpa.l #OBJ_HEAD,a0
        beq 2f
        move.l O_NEXT(a0),-(sp)
        movea.l O_CODE(a0),a1
        jsr (a1)
        movea.l (sp)+,a0
        bra 1b
2:      rts

| Rebuilds the circular list from the players in play and the active pool
| objects; parts take their owner's health.
relink:
        lea OBJ_HEAD,a1
        move.l #head_handler,O_CODE(a1)
        lea PLAYER_OBJ1,a0
        lea PLAY_STATE,a2
        moveq #1,d0
1:      cmp.b #1,(a2)+
        bne 2f
        tst.w O_ACTIVE(a0)
        beq 2f
        move.l a0,O_NEXT(a1)
        move.l a0,O_NEXT2(a1)
        movea.l a0,a1
2:      lea OBJ_SIZE(a0),a0
        dbra d0,1b
        lea POOL,a0
        moveq #N_POOL - 1,d0
3:      tst.w O_ACTIVE(a0)
        beq 4f
        move.l a0,O_NEXT(a1)
        move.l a0,O_NEXT2(a1)
        movea.l a0,a1
        move.l O_PARENT(a0),d1
        beq 4f
        movea.l d1,a2
        move.w O_HEALTH(a2),O_HEALTH(a0)
4:      lea OBJ_SIZE(a0),a0
        dbra d0,3b
        move.l #OBJ_HEAD,O_NEXT(a1)
        move.l #OBJ_HEAD,O_NEXT2(a1)
head_handler:
        rts

| Weak enemy: dies from a hit or from the kill order.
enemy_handler:
        cmp.b #0xFF,KILL_BYTE
        bne 1f
        clr.w O_HEALTH(a0)
        or.b #DYING,O_STATUS(a0)
1:      tst.b O_STATUS(a0)
        bmi enemy_dies
        tst.w O_HEALTH(a0)
        ble enemy_dies
        move.w O_VX(a0),d0
        add.w d0,O_X(a0)
        cmp.w #-16,O_X(a0)
        blt free_object
        addq.w #4,O_TIME(a0)
        move.w O_TIME(a0),d0
        and.w #0x1FE,d0
        lea sine_table,a1
        move.w (a1,d0.w),d0
        asr.w #4,d0
        add.w O_BASEY(a0),d0
        move.w d0,O_Y(a0)
        bsr touch_players
        | One 16 x 16 sprite.
        move.w O_SPRITE(a0),d0
        moveq #0,d1
        moveq #0,d2
        move.w O_KIND(a0),d2
        move.w #PAL_SAUCER << 8,d3
        bsr set_slot
        move.w O_X(a0),d1
        subq.w #8,d1
        move.w O_Y(a0),d2
        subq.w #8,d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        rts
enemy_dies:
        move.w O_X(a0),d1
        move.w O_Y(a0),d2
        bsr add_explosion
free_object:
        clr.w O_ACTIVE(a0)
        rts

| Boss behaviour shared by the six bosses; a1 = its parameters.
boss_common:
        move.l a1,O_PARAMS(a0)
        tst.b O_STATUS(a0)
        bmi boss_dies
        tst.w O_HEALTH(a0)
        ble boss_dies
        | Comes in from the right, then swings up and down.
        cmp.w #256,O_X(a0)
        ble 1f
        subq.w #2,O_X(a0)
1:      move.w B_SPEED(a1),d0
        add.w d0,O_TIME(a0)
        move.w O_TIME(a0),d0
        and.w #0x1FE,d0
        lea sine_table,a2
        move.w (a2,d0.w),d0
        muls B_AMPL(a1),d0
        asr.l #8,d0
        add.w O_BASEY(a0),d0
        move.w d0,O_Y(a0)
        bsr touch_players
        | Drawn as a block of strips.
        move.w O_SPRITE(a0),d0
        move.l B_TILE(a1),d5
        move.w B_ATTR(a1),d6
        move.w B_STRIPS(a1),d4
        move.w B_ROWS(a1),d3
        move.w O_X(a0),d1
        sub.w O_HALFW(a0),d1
        move.w O_Y(a0),d2
        sub.w O_HALFH(a0),d2
        bra draw_block
boss_dies:
        clr.w O_HEALTH(a0)
        move.w #0x22,d1
        bsr effect
        moveq #5,d7
1:      move.w O_X(a0),d1
        move.w O_Y(a0),d2
        move.w d7,d0
        lsl.w #3,d0
        sub.w #20,d0
        add.w d0,d1
        add.w d0,d2
        bsr add_explosion
        dbra d7,1b
        lea SCORE1,a1
        move.l #0x00005000,d0
        bsr add_score_all
        clr.w O_ACTIVE(a0)
        clr.l boss_obj
        move.w #2,phase
        clr.w phase_time
        rts

| Part of a larger boss: rides on its owner and dies with it.
part_common:
        movea.l O_PARENT(a0),a2
        tst.w O_ACTIVE(a2)
        beq 1f
        tst.b O_STATUS(a2)
        bmi 1f
        move.w O_HEALTH(a2),O_HEALTH(a0)
        ble 1f
        move.w O_X(a2),d0
        sub.w O_HALFW(a2),d0
        sub.w #12,d0
        move.w d0,O_X(a0)
        move.w O_INDEX(a0),d0
        mulu #48,d0
        sub.w #24,d0
        add.w O_Y(a2),d0
        move.w d0,O_Y(a0)
        bsr touch_players
        move.w O_SPRITE(a0),d0
        moveq #0,d1
        moveq #0,d2
        move.w O_KIND(a0),d2
        move.w #PAL_SHIP2 << 8,d3
        bsr set_slot
        move.w O_X(a0),d1
        subq.w #8,d1
        move.w O_Y(a0),d2
        subq.w #8,d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bra put_sprite
1:      clr.w O_HEALTH(a0)
        bra enemy_dies

| A chain of d4 strips of d3 tiles from sprite d0 at d1, d2; tiles from d5
| in strip order; attributes d6.
draw_block:
        movem.l d0-d7,-(sp)
        move.w d0,d7                    | sprite
        move.w d4,-(sp)
        move.w d3,-(sp)
        | Tile maps.
        moveq #0,d4                     | strip
1:      moveq #0,d1                     | row
2:      move.w d7,d0
        add.w d4,d0
        move.l d5,d2
        move.w d4,d3
        mulu (sp),d3
        add.w d1,d3
        add.l d3,d2
        move.w d6,d3
        bsr set_slot
        addq.w #1,d1
        cmp.w (sp),d1
        bne 2b
        addq.w #1,d4
        cmp.w 2(sp),d4
        bne 1b
        move.w (sp)+,d3
        move.w (sp)+,d4
        movem.l (sp),d0-d2
        move.w d7,d0
        move.w #0x0FFF,d4
        bsr put_sprite
        | The other strips ride on the first.
        movem.l (sp),d0-d7
        subq.w #2,d4
        bmi 4f
        addq.w #1,d0
        add.w d0,d0
3:      lea spr_y,a5
        move.w #0x40,(a5,d0.w)
        lea spr_shrink,a5
        move.w #0x0F00,(a5,d0.w)
        addq.w #2,d0
        dbra d4,3b
4:      movem.l (sp)+,d0-d7
        rts

| An object at a0 that touches a player costs that player a life.
touch_players:
        movem.l d0-d3/a1,-(sp)
        lea PLAYER_OBJ1,a1
        moveq #0,d3
1:      lea PLAY_STATE,a3
        cmp.b #1,(a3,d3.w)
        bne 2f
        tst.w O_ACTIVE(a1)
        beq 2f
        tst.w O_RESPAWN(a1)
        bne 2f
        bsr overlap
        beq 2f
        bsr player_hit
2:      lea OBJ_SIZE(a1),a1
        addq.w #1,d3
        cmp.w #2,d3
        bne 1b
        movem.l (sp)+,d0-d3/a1
        rts

| Z clear when the boxes of a0 and a1 overlap.
overlap:
        move.w O_X(a0),d0
        sub.w O_X(a1),d0
        bpl 1f
        neg.w d0
1:      move.w O_HALFW(a0),d1
        add.w O_HALFW(a1),d1
        cmp.w d1,d0
        bge 8f
        move.w O_Y(a0),d0
        sub.w O_Y(a1),d0
        bpl 2f
        neg.w d0
2:      move.w O_HALFH(a0),d1
        add.w O_HALFH(a1),d1
        cmp.w d1,d0
        bge 8f
        moveq #1,d0
        rts
8:      moveq #0,d0
        rts

| a1 = player object: a life lost unless still shielded (or the debug
| switch for invincibility is on).
player_hit:
        tst.w O_INVULN(a1)
        bne 9f
        move.w d0,-(sp)
        move.w DIPS,d0
        btst #DIP_INVINCIBLE,d0
        movem.w (sp)+,d0                | keeps the flags
        bne 9f
        movem.l d0-d2/a0/a2,-(sp)
        move.w O_X(a1),d1
        move.w O_Y(a1),d2
        movea.l a1,a0
        bsr add_explosion
        move.w #0x25,d1
        bsr effect
        move.w O_INDEX(a1),d0
        move.w d0,d1
        mulu #OBJ_SIZE,d1
        lea PLAYER_REC,a2
        subq.b #1,8(a2,d1.w)
        bhi 1f
        clr.b 8(a2,d1.w)
        lea PLAY_STATE,a2
        move.b #2,(a2,d0.w)             | continue?
        move.w #600,O_RESPAWN(a1)
        clr.w O_ACTIVE(a1)
        bra 2f
1:      move.w #60,O_RESPAWN(a1)        | back in a second
        move.w #180,O_INVULN(a1)
2:      lea PSTATE,a2
        clr.b PS_WEAPON(a2,d0.w)
        clr.b PS_WTYPE(a2,d0.w)
        movem.l (sp)+,d0-d2/a0/a2
9:      rts

| ---- players

player_handler:
        move.w O_INDEX(a0),d7
        lea PLAY_STATE,a1
        cmp.b #1,(a1,d7.w)
        bne 9f
        tst.w O_INVULN(a0)
        beq 1f
        subq.w #1,O_INVULN(a0)
1:      tst.w O_RESPAWN(a0)
        beq 2f
        subq.w #1,O_RESPAWN(a0)
        bne 9f
        move.w d7,d0
        movea.l a0,a1
        move.w O_INVULN(a0),-(sp)
        bsr respawn_player
        move.w (sp)+,O_INVULN(a0)
        | The wanted form (byte 0x94) is taken on; form 2 with its time.
2:      move.b O_FORM_REQ(a0),d0
        cmp.b O_FORM(a0),d0
        beq 3f
        move.b d0,O_FORM(a0)
        cmp.b #2,d0
        bne 3f
        lea PSTATE,a1
        move.w d7,d1
        add.w d1,d1
        move.w #1920,PS_FTIMER(a1,d1.w)
3:      jsr form_tick
        | Moving: form 2 is quick, form 3 slow.
        lea in_p,a1
        move.w d7,d0
        add.w d0,d0
        move.w (a1,d0.w),d6
        moveq #2,d5
        cmp.b #2,O_FORM(a0)
        bne 4f
        moveq #3,d5
4:      cmp.b #3,O_FORM(a0)
        bne 5f
        moveq #1,d5
5:      btst #0,d6
        beq 6f
        sub.w d5,O_Y(a0)
6:      btst #1,d6
        beq 7f
        add.w d5,O_Y(a0)
7:      btst #2,d6
        beq 8f
        sub.w d5,O_X(a0)
8:      btst #3,d6
        beq 10f
        add.w d5,O_X(a0)
10:     move.w #24,d0
        move.w #200,d1
        lea O_Y(a0),a1
        bsr clamp
        move.w #16,d0
        move.w #176,d1
        lea O_X(a0),a1
        bsr clamp
        | Past the middle during the stage, the camera moves instead.
        tst.w phase
        bne 11f
        move.w O_X(a0),d0
        sub.w #144,d0
        ble 11f
        move.w #144,O_X(a0)
        add.w d0,camera
        cmp.w #STAGE_END,camera
        bls 11f
        move.w #STAGE_END,camera
11:     bsr player_fire
        bsr player_bomb
        | The ship blinks while shielded.
        move.w O_INVULN(a0),d0
        and.w #4,d0
        bne 9f
        bsr ship_colour
        move.w O_SPRITE(a0),d0
        move.w O_X(a0),d1
        sub.w #16,d1
        move.w O_Y(a0),d2
        sub.w #16,d2
        moveq #2,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        addq.w #1,d0
        add.w d0,d0
        lea spr_y,a5
        move.w #0x40,(a5,d0.w)
        lea spr_shrink,a5
        move.w #0x0F00,(a5,d0.w)
9:      rts

| The ship's tiles in the colour of the player's soldier (0-3).
ship_colour:
        lea PLAYER_REC,a1
        move.w d7,d0
        mulu #OBJ_SIZE,d0
        move.b 7(a1,d0.w),d0
        and.w #3,d0
        add.w d0,d0
        lea soldier_palettes,a1
        move.w (a1,d0.w),d3
        moveq #0,d4
1:      move.w d4,d0
        lsr.w #1,d0
        add.w O_SPRITE(a0),d0
        move.w d4,d1
        and.w #1,d1
        move.l #T_SHIP,d2
        add.w d4,d2
        bsr set_slot
        addq.w #1,d4
        cmp.w #4,d4
        bne 1b
        rts

soldier_palettes:
        .word PAL_SHIP1 << 8, PAL_SHIP2 << 8, PAL_SAUCER << 8, PAL_COIN << 8

| (a1) limited to d0..d1.
clamp:
        cmp.w (a1),d0
        ble 1f
        move.w d0,(a1)
1:      cmp.w (a1),d1
        bge 2f
        move.w d1,(a1)
2:      rts

| Button A: shots as the weapon's type says; a weapon with ammunition runs
| dry back to the basic one.
player_fire:
        tst.w O_COOL(a0)
        beq 1f
        subq.w #1,O_COOL(a0)
        rts
1:      btst #4,d6
        beq 9f
        move.w #5,O_COOL(a0)
        lea PSTATE,a1
        moveq #0,d0
        move.b PS_WEAPON(a1,d7.w),d0
        and.w #15,d0
        lea weapon_types,a2
        moveq #0,d4
        move.b (a2,d0.w),d4
        move.b d4,PS_WTYPE(a1,d7.w)
        tst.w d0
        beq 2f
        move.w d7,d1
        add.w d1,d1
        tst.w PS_AMMO(a1,d1.w)
        beq 3f
        move.w DIPS,d3
        btst #DIP_AMMO,d3
        bne 2f
        subq.w #1,PS_AMMO(a1,d1.w)
        bne 2f
3:      clr.b PS_WEAPON(a1,d7.w)
        clr.b PS_WTYPE(a1,d7.w)
        move.b #1,PS_WCLEAR(a1,d7.w)
2:      move.w O_Y(a0),d2
        cmp.w #1,d4
        bne 4f
        subq.w #6,d2
        bsr new_shot
        add.w #12,d2
4:      bsr new_shot
        move.w #0x8C,d1
        bsr effect
9:      rts

| A shot of player d7 at the ship's nose, height d2.
new_shot:
        movem.l d0-d2/a1,-(sp)
        lea bullets,a1
        moveq #N_BULLETS - 1,d0
1:      tst.w (a1)
        beq 2f
        addq.w #8,a1
        dbra d0,1b
        bra 3f
2:      move.w #1,(a1)
        move.w O_X(a0),d1
        add.w #16,d1
        move.w d1,2(a1)
        move.w d2,4(a1)
        move.w d7,6(a1)
3:      movem.l (sp)+,d0-d2/a1
        rts

| Button B: a bomb clears the weak enemies and hurts a boss.
player_bomb:
        lea edge_p,a1
        move.w d7,d0
        add.w d0,d0
        move.w (a1,d0.w),d0
        move.w DIPS,d1
        btst #7,d0
        beq 1f
        btst #DIP_D_KILLS,d1
        beq 1f
        move.w #1,bomb_due              | D with its switch: the weak enemies go
1:      btst #5,d0
        beq 9f
        lea PSTATE,a1
        tst.b PS_BOMBS(a1,d7.w)
        beq 9f
        btst #DIP_BOMBS,d1
        bne 2f
        subq.b #1,PS_BOMBS(a1,d7.w)
2:      move.w #1,bomb_due
        move.w #0xF2,d1
        bsr effect
        move.l boss_obj,d0
        beq 9f
        movea.l d0,a1
        sub.w #500,O_HEALTH(a1)
9:      rts

| ---- shots

clear_shots:
        lea bullets,a0
        moveq #N_BULLETS * 2 - 1,d0
1:      clr.l (a0)+
        dbra d0,1b
        lea explos,a0
        moveq #N_EXPLO * 2 - 1,d0
2:      clr.l (a0)+
        dbra d0,2b
        rts

update_shots:
        lea bullets,a2
        moveq #0,d7
1:      tst.w (a2)
        beq 8f
        addq.w #8,2(a2)
        cmp.w #320,2(a2)
        blt 2f
        clr.w (a2)
        bra 8f
2:      | Against every object of the pool.
        lea POOL,a1
        moveq #N_POOL - 1,d6
3:      tst.w O_ACTIVE(a1)
        beq 5f
        tst.b O_STATUS(a1)
        bmi 5f
        move.w 2(a2),d0
        sub.w O_X(a1),d0
        bpl 4f
        neg.w d0
4:      move.w O_HALFW(a1),d1
        addq.w #4,d1
        cmp.w d1,d0
        bge 5f
        move.w 4(a2),d0
        sub.w O_Y(a1),d0
        bpl 9f
        neg.w d0
9:      move.w O_HALFH(a1),d1
        addq.w #2,d1
        cmp.w d1,d0
        bge 5f
        | A hit: the part's owner takes the damage.
        clr.w (a2)
        movea.l a1,a3
        move.l O_PARENT(a1),d0
        beq 10f
        movea.l d0,a3
10:     sub.w #200,O_HEALTH(a3)
        bgt 8f
        clr.w O_HEALTH(a3)
        or.b #DYING,O_STATUS(a3)
        cmpa.l boss_obj,a3
        beq 8f                          | the boss scores as it dies
        movem.l d7/a0-a2,-(sp)
        move.w 6(a2),d0
        lea SCORE1,a1
        lsl.w #2,d0
        adda.w d0,a1
        move.l #0x00000100,d0
        bsr add_score
        movem.l (sp)+,d7/a0-a2
        bra 8f
5:      lea OBJ_SIZE(a1),a1
        dbra d6,3b
8:      | Drawn.
        move.w d7,d0
        add.w #S_BULLETS,d0
        tst.w (a2)
        beq 11f
        moveq #0,d1
        move.l #T_BULLET,d2
        move.w #PAL_BULLET1 << 8,d3
        tst.w 6(a2)
        beq 12f
        move.w #PAL_BULLET2 << 8,d3
12:     bsr set_slot
        move.w 2(a2),d1
        subq.w #8,d1
        move.w 4(a2),d2
        subq.w #8,d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
11:     addq.w #8,a2
        addq.w #1,d7
        cmp.w #N_BULLETS,d7
        bne 1b
        rts

| Explosion at d1, d2 (centre); blood setting: red.
add_explosion:
        movem.l d0-d3/a1,-(sp)
        lea explos,a1
        moveq #N_EXPLO - 1,d0
1:      tst.w (a1)
        beq 2f
        addq.w #8,a1
        dbra d0,1b
        bra 3f
2:      move.w #32,(a1)
        move.w d1,2(a1)
        move.w d2,4(a1)
        move.w #PAL_EXPLOSION << 8,d3
        move.w SETTINGS,d1
        cmp.b #1,d1
        bne 4f
        move.w #PAL_BULLET2 << 8,d3
4:      move.w d3,6(a1)
        move.w #0x21,d1
        bsr effect
3:      movem.l (sp)+,d0-d3/a1
        rts

update_explosions:
        lea explos,a2
        moveq #0,d7
1:      tst.w (a2)
        beq 2f
        subq.w #1,(a2)
        beq 2f
        move.w d7,d0
        add.w #S_EXPLO,d0
        moveq #32,d2
        sub.w (a2),d2
        lsr.w #2,d2
        add.l #T_EXPLOSION,d2
        moveq #0,d1
        move.w 6(a2),d3
        bsr set_slot
        move.w 2(a2),d1
        subq.w #8,d1
        move.w 4(a2),d2
        subq.w #8,d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
2:      addq.w #8,a2
        addq.w #1,d7
        cmp.w #N_EXPLO,d7
        bne 1b
        rts

| ---- score

| d0.l (8 BCD digits) added to the score at a1.
add_score:
        movem.l d1/a1-a2,-(sp)
        move.l d0,bcd_tmp
        lea 4(a1),a1
        lea bcd_tmp + 4,a2
        move.w #0,ccr
        moveq #3,d1
1:      abcd -(a2),-(a1)
        dbra d1,1b
        movem.l (sp)+,d1/a1-a2
        rts

| d0.l to every player in play.
add_score_all:
        movem.l d1/a1,-(sp)
        lea PLAY_STATE,a1
        cmp.b #1,(a1)
        bne 1f
        lea SCORE1,a1
        bsr add_score
1:      lea PLAY_STATE,a1
        cmp.b #1,1(a1)
        bne 2f
        lea SCORE2,a1
        bsr add_score
2:      movem.l (sp)+,d1/a1
        rts

| ---- HUD

draw_hud:
        lea t_1up,a0
        moveq #1,d0
        moveq #2,d1
        move.w #A_LABEL,d2
        bsr print
        lea SCORE1,a1
        moveq #5,d0
        bsr print_score
        lea t_2up,a0
        moveq #26,d0
        moveq #2,d1
        move.w #A_LABEL,d2
        bsr print
        lea SCORE2,a1
        moveq #30,d0
        bsr print_score
        | Lives and bombs, or the continue countdown.
        moveq #0,d7
1:      lea PLAY_STATE,a1
        move.b (a1,d7.w),d6
        lea text,a0
        cmp.b #2,d6
        bne 2f
        lea t_cont,a1
        bsr copy_text
        lea PLAYER_OBJ1,a1
        move.w d7,d0
        mulu #OBJ_SIZE,d0
        move.w O_RESPAWN(a1,d0.w),d0
        subq.w #1,d0
        ext.l d0
        divu #60,d0
        add.b #'0',d0
        move.b d0,(a0)+
        lea t_pad5,a1
        bsr copy_text
        bra 4f
2:      cmp.b #1,d6
        bne 3f
        lea t_lives,a1
        bsr copy_text
        lea PLAYER_REC,a1
        move.w d7,d0
        mulu #OBJ_SIZE,d0
        move.b 8(a1,d0.w),d0
        add.b #'0',d0
        move.b d0,(a0)+
        lea t_bombs,a1
        bsr copy_text
        lea PSTATE + PS_BOMBS,a1
        moveq #0,d0
        move.b (a1,d7.w),d0
        divu #10,d0
        add.b #'0',d0
        move.b d0,(a0)+
        swap d0
        add.b #'0',d0
        move.b d0,(a0)+
        clr.b (a0)
        bra 4f
3:      lea t_blank15,a1
        bsr copy_text
4:      lea text,a0
        moveq #1,d0
        tst.w d7
        beq 5f
        moveq #25,d0
5:      moveq #3,d1
        move.w #A_LIT,d2
        bsr print
        addq.w #1,d7
        cmp.w #2,d7
        bne 1b
        | Mission and the debug marks.
        lea t_m,a0
        moveq #17,d0
        moveq #2,d1
        move.w #A_LABEL,d2
        bsr print
        moveq #0,d0
        move.b MISSION,d0
        cmp.w #5,d0
        bls 8f
        moveq #5,d0
8:      add.b #'1',d0
        lea text,a0
        move.b d0,(a0)
        clr.b 1(a0)
        moveq #21,d0
        moveq #2,d1
        move.w #A_LIT,d2
        bsr print
        lea t_blank3,a0
        tst.w DIPS
        beq 6f
        lea t_dbg,a0
6:      moveq #17,d0
        moveq #3,d1
        move.w #A_RED,d2
        bsr print
        bsr game_info
        lea t_blank3,a0
        move.w DEVMODE1,d0
        lsr.w #8,d0
        cmp.w #1,d0
        bne 7f
        move.w DEVMODE2,d0
        lsr.w #8,d0
        cmp.w #1,d0
        bne 7f
        lea t_dev,a0
7:      moveq #21,d0
        moveq #3,d1
        move.w #A_RED,d2
        bsr print
        bra draw_credits

| With its switch: "S" and the section, "O" and the listed objects, row 4.
game_info:
        lea text,a0
        move.w DIPS,d0
        btst #DIP_INFO,d0
        beq 3f
        move.b #'S',(a0)+
        moveq #0,d0
        move.b SECTION,d0
        bsr two_digits
        move.b #' ',(a0)+
        move.b #'O',(a0)+
        moveq #0,d0
        movea.l OBJ_HEAD + O_NEXT,a1
1:      cmpa.l #OBJ_HEAD,a1
        beq 2f
        addq.w #1,d0
        movea.l O_NEXT(a1),a1
        bra 1b
2:      bsr two_digits
        clr.b (a0)
        bra 4f
3:      lea t_blank6,a1
        bsr copy_text
4:      lea text,a0
        moveq #17,d0
        moveq #4,d1
        move.w #A_RED,d2
        bra print

| d0 (0-99) as two digits at (a0)+.
two_digits:
        ext.l d0
        divu #10,d0
        add.b #'0',d0
        move.b d0,(a0)+
        swap d0
        add.b #'0',d0
        move.b d0,(a0)+
        rts

| a1 = 4 BCD bytes, printed at column d0 of row 2.
print_score:
        lea text,a0
        moveq #3,d3
1:      move.b (a1)+,d1
        move.b d1,d2
        lsr.b #4,d2
        add.b #'0',d2
        move.b d2,(a0)+
        and.b #15,d1
        add.b #'0',d1
        move.b d1,(a0)+
        dbra d3,1b
        clr.b (a0)
        lea text,a0
        moveq #2,d1
        move.w #A_LIT,d2
        bra print

draw_credits:
        lea text,a0
        lea t_credit,a1
        bsr copy_text
        move.w credits,d0
        ext.l d0
        divu #10,d0
        add.b #'0',d0
        move.b d0,(a0)+
        swap d0
        add.b #'0',d0
        move.b d0,(a0)+
        clr.b (a0)
        lea text,a0
        moveq #15,d0
        moveq #29,d1
        move.w #A_DIM,d2
        bra print

| Copies the text at a1 to a0 (left on the terminator).
copy_text:
1:      move.b (a1)+,(a0)+
        bne 1b
        subq.w #1,a0
        rts

| a0 = text ending in 0, d0 = column, d1 = row, d2 = attribute.
print:
        movem.l d3/a0-a1,-(sp)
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
2:      movem.l (sp)+,d3/a0-a1
        rts

| ---- ending and game over

do_ending:
        addq.w #1,ticks
        tst.w shown_state
        bne 1f
        move.w #1,shown_state
        bsr clear_fix
        lea t_congrats,a0
        moveq #12,d0
        moveq #10,d1
        move.w #A_TITLE,d2
        bsr print
        lea t_helm,a0
        moveq #10,d0
        moveq #13,d1
        move.w #A_LABEL,d2
        bsr print
        move.w #0x21,d1
        bsr music
1:      bsr update_stars
        bsr draw_hud
        cmp.w #240,ticks
        bcs 2f
        | The players leave play; the mission byte stays past the last one.
        move.b #4,IN_GAME
        clr.w ticks
        clr.w shown_state
        clr.b PLAY_STATE
        clr.b PLAY_STATE + 1
        clr.b NEXT_MISSION
        clr.b NEXT_MISSION + 1
        bsr stop_sounds
2:      rts

do_game_over:
        addq.w #1,ticks
        tst.w shown_state
        bne 1f
        move.w #1,shown_state
        bsr clear_fix
        lea t_over,a0
        moveq #15,d0
        moveq #13,d1
        move.w #A_RED,d2
        bsr print
1:      bsr draw_hud
        cmp.w #180,ticks
        bcs 2f
        bsr go_title
2:      rts

| ---- inputs, coins, sound

read_inputs:
        lea in_p,a0
        move.b P1_PORT,d0
        bsr 1f
        lea in_p + 2,a0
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
        rts
1:      not.b d0
        and.w #0xFF,d0
        move.w (a0),d1
        not.w d1
        and.w d0,d1
        move.w d1,edge_p - in_p(a0)
        move.w d0,(a0)
        rts

| Coins count from the first interactive frame on.
coins:
        tst.b IN_GAME
        beq 9f
        move.w prev_coin,d0
        not.w d0
        and.w in_coin,d0
        beq 9f
        move.w #0x37,d1
        bsr effect
        btst #0,d0
        beq 1f
        bsr add_credit
1:      btst #1,d0
        beq 9f
        bsr add_credit
9:      rts

add_credit:
        cmp.w #9,credits
        bcc 1f
        addq.w #1,credits
1:      rts

| The sound driver takes a mode byte (00 music, 10 effect, 11 voice) and
| then the command; 03 03 06 silences it. A pair goes into the queue whole
| or not at all.
music:
        move.w d0,-(sp)
        moveq #0x00,d0
        bra.s queue_pair
effect:
        move.w d0,-(sp)
        moveq #0x10,d0
        bra.s queue_pair
voice:
        move.w d0,-(sp)
        moveq #0x11,d0
queue_pair:
        movem.l d1/a0,-(sp)
        move.w snd_q_rd,d1
        sub.w snd_q_wr,d1
        subq.w #1,d1
        and.w #15,d1                    | free places
        cmp.w #2,d1
        bcs 1f
        move.l (sp),d1
        exg d0,d1
        bsr queue_sound
        exg d0,d1
        bsr queue_sound
1:      movem.l (sp)+,d1/a0
        move.w (sp)+,d0
        rts

stop_sounds:
        move.w d1,-(sp)
        moveq #0x03,d1
        bsr queue_sound
        bsr queue_sound
        moveq #0x06,d1
        bsr queue_sound
        move.w (sp)+,d1
        rts

| Queues byte d1 for the sound board; one byte goes out per frame.
queue_sound:
        queue_sound_body

run_sound:
        move.w snd_q_rd,d0
        cmp.w snd_q_wr,d0
        beq 1f
        lea snd_queue,a0
        move.b (a0,d0.w),SOUND
        addq.w #1,d0
        and.w #15,d0
        move.w d0,snd_q_rd
1:      rts

| ---- sprites

| Every sprite that is redrawn each frame starts hidden.
hide_dynamic:
        lea spr_y + S_LOGO * 2,a0
        move.w #S_COUNT - S_LOGO - 1,d0
1:      clr.w (a0)+
        dbra d0,1b
        rts

| The ships: two strips of two tiles, the second strip chained.
setup_chains:
        moveq #0,d4
1:      move.w d4,d0
        lsr.w #1,d0
        add.w #S_PLAYER1,d0
        move.w d4,d1
        and.w #1,d1
        move.l #T_SHIP,d2
        add.w d4,d2
        move.w #PAL_SHIP1 << 8,d3
        bsr set_slot
        addq.w #S_PLAYER2 - S_PLAYER1,d0
        move.w #PAL_SHIP2 << 8,d3
        bsr set_slot
        addq.w #1,d4
        cmp.w #4,d4
        bne 1b
        rts

init_stars:
        lea stars,a0
        moveq #0,d7
1:      move.w d7,d0
        mulu #83,d0
        and.w #511,d0
        move.w d0,(a0)
        move.w d7,d0
        mulu #37,d0
        and.w #127,d0
        lsl.w #4,d0
        divu #10,d0
        add.w #16,d0
        move.w d0,2(a0)
        move.w d7,d0
        and.w #3,d0
        addq.w #1,d0
        move.w d0,4(a0)
        move.w d7,d0
        add.w #S_STARS,d0
        moveq #0,d1
        move.l #T_STAR,d2
        move.w d7,d3
        and.w #3,d3
        add.w d3,d2
        move.w #PAL_STAR << 8,d3
        bsr set_slot
        addq.w #8,a0
        addq.w #1,d7
        cmp.w #N_STARS,d7
        bne 1b
        rts

| Stars drift left, faster while the camera moves.
update_stars:
        lea stars,a0
        moveq #0,d7
        move.w camera,d6
        sub.w last_camera,d6
        move.w camera,last_camera
1:      move.w 4(a0),d0
        tst.w d6
        beq 2f
        add.w d0,d0
2:      sub.w d0,(a0)
        and.w #511,(a0)
        move.w d7,d0
        add.w #S_STARS,d0
        move.w (a0),d1
        sub.w #96,d1
        move.w 2(a0),d2
        moveq #1,d3
        move.w #0x0FFF,d4
        bsr put_sprite
        addq.w #8,a0
        addq.w #1,d7
        cmp.w #N_STARS,d7
        bne 1b
        rts

| Writes tile slot d1 of sprite d0: tile d2 (20 bits), attributes d3.
set_slot:
        set_slot_body

| Sprite d0 at x d1, y d2 (picture coordinates), size d3 tiles, shrink d4.
put_sprite:
        movem.l d1/d5/a5,-(sp)
        move.w d0,d5
        add.w d5,d5
        lea spr_shrink,a5
        move.w d4,(a5,d5.w)
        and.w #0x1FF,d1
        lsl.w #7,d1
        lea spr_x,a5
        move.w d1,(a5,d5.w)
        move.w #496,d1
        sub.w d2,d1
        and.w #0x1FF,d1
        lsl.w #7,d1
        or.w d3,d1
        lea spr_y,a5
        move.w d1,(a5,d5.w)
        movem.l (sp)+,d1/d5/a5
        rts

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
1:      move.w #S_COUNT / 8 - 1,d0
2:      .rept 8
        move.w (a0)+,(a1)
        .endr
        dbra d0,2b
        rts

| ---- texts

t_fault:    .asciz "SYSTEM FAULT"
t_boot1:    .asciz "TARNHELM STAND-IN"
t_boot2:    .asciz "LOADING MISSIONS"
t_block:    .asciz "#"
t_sub:      .asciz "THE IRON HELM"
t_copy:     .asciz "AN ORIGINAL TARN PROJECT GAME"
t_insert:   .asciz "    INSERT COIN     "
t_press:    .asciz "  PRESS 1P START    "
t_blank20:  .asciz "                    "
t_blank15:  .asciz "               "
t_blank3:   .asciz "   "
t_blank6:   .asciz "      "
t_logo:     .ascii "TARNHELM"
t_mission:  .asciz "MISSION"
t_clear:    .asciz "MISSION COMPLETE"
t_congrats: .asciz "CONGRATULATIONS"
t_helm:     .asciz "THE HELM IS YOURS AGAIN"
t_over:     .asciz "GAME OVER"
t_1up:      .asciz "1UP"
t_2up:      .asciz "2UP"
t_m:        .asciz "MSN"
t_cont:     .asciz "CONTINUE "
t_pad5:     .asciz "     "
t_lives:    .asciz "LIVES "
t_bombs:    .asciz " BOMB "
t_credit:   .asciz "CREDIT "
t_dbg:      .asciz "DBG"
t_dev:      .asciz "DEV"
t_devmenu:  .asciz "DEVELOPER MENU"
t_devhelp:  .asciz "UP DOWN  A PLAY  START BACK"
        .even

        .include "tables.inc"
        .even

boss_handlers:
        .long boss1, boss2, boss3, boss4, boss5, boss6
boss_params:
        .long params1, params2, params3, params4, params5, params6

| tile (long), attribute, strips, rows, health, swing, speed, parts, part code
params1: .long T_PLANET
        .word PAL_PLANET << 8, 4, 4, 5000, 60, 2, 0
        .long 0
params2: .long T_SHIP
        .word PAL_SHIP2 << 8, 2, 2, 3500, 80, 4, 0
        .long 0
params3: .long T_PLANET
        .word PAL_MOUNTAIN << 8, 4, 4, 5500, 40, 3, 0
        .long 0
params4: .long T_MOUNTAIN
        .word PAL_MOUNTAIN << 8, 3, 3, 4000, 30, 2, 0
        .long 0
params5: .long T_PLANET
        .word PAL_SAUCER << 8, 4, 4, 5000, 70, 5, 0
        .long 0
params6: .long T_PLANET
        .word PAL_SHIP1 << 8, 4, 4, 6500, 50, 3, 2
        .long part6

| ---- the spawn routine: a0 = spawn record (07 len 09 80, type, x, y),
| a6 = the spawn context. A vehicle drifts in where the record says.
        .org 0x1A0A6
spawn_routine:
        cmp.b #0x07,(a0)
        bne 9f
        cmp.b #0x09,2(a0)
        bne 9f
        cmp.b #0x80,3(a0)
        bne 9f
        movem.l d0-d7/a0-a6,-(sp)
        movea.l a0,a4
        jsr alloc_object
        beq 8f
        move.l #enemy_handler,O_CODE(a0)
        move.w 6(a4),d0
        lsr.w #1,d0
        add.w #64,d0
        move.w d0,O_X(a0)
        move.w 8(a4),O_Y(a0)
        move.w 8(a4),O_BASEY(a0)
        move.w #-1,O_VX(a0)
        move.w #8,O_HALFW(a0)
        move.w #8,O_HALFH(a0)
        move.w #100,O_HEALTH(a0)
        move.w #T_COIN,O_KIND(a0)
        jsr relink
8:      movem.l (sp)+,d0-d7/a0-a6
9:      rts

| ---- bosses: each one's code lies in its own range.

        .org 0x0235E8                   | WAR BARGE
boss4:  lea params4,a1
        jmp boss_common

        .org 0x026354                   | STORM WING
boss2:  lea params2,a1
        jmp boss_common

        .org 0x0415BA                   | WARLORD and its two guns
boss6:  lea params6,a1
        jmp boss_common
part6:  jmp part_common

        .org 0x04A380                   | DREAD CRAWLER
boss3:  lea params3,a1
        jmp boss_common

        .org 0x0A0C9A                   | HYDRA
boss5:  lea params5,a1
        jmp boss_common

| ---- weapon tables: type (0 single, 1 double) and ammunition per weapon,
| then the normal form per weapon.
        .org 0x0C08A8
weapon_types:
        .byte 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1
weapon_ammo:
        .word 0, 200, 150, 120, 100, 80, 300, 60, 250, 90, 110, 130, 70, 160, 180, 40
        .org 0x0C0918
weapon_forms:
        .byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

| ---- form timer (a0 = player object, d7 = player): form 2 runs out after
| its time unless the keep word says 4; then the weapon's normal form.
        .org 0x0C0BAE
form_tick:
        cmp.b #2,O_FORM(a0)
        bne 9f
        cmp.w #4,KEEP_FORM
        beq 9f
        lea PSTATE,a1
        move.w d7,d1
        add.w d1,d1
        subq.w #1,PS_FTIMER(a1,d1.w)
        bhi 9f
        clr.w PS_FTIMER(a1,d1.w)
        moveq #0,d0
        move.b PS_WEAPON(a1,d7.w),d0
        lea weapon_forms,a1
        move.b (a1,d0.w),O_FORM(a0)
        move.b (a1,d0.w),O_FORM_REQ(a0)
9:      rts

        .org 0x0D5A92                   | IRON COLOSSUS MK2
boss1:  lea params1,a1
        jmp boss_common
        .org 0x0D5B00
