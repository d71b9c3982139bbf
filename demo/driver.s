; Sound driver of the demo cartridge, for the board's Z80 and YM2610.
;
; The 68000 sends one-byte commands through the command latch; each arrives
; as an NMI, which queues it and answers at once on the reply latch (the
; command with bit 7 set, or a status byte for command 0x70). Everything
; that touches the YM2610 runs in the timer interrupt, about 99 times a
; second (timer B), so register address/data pairs are never split.
;
; Commands:
;   01 start the FM tune (lead, bass, pad)   02 stop the tune
;   03 drums on (ADPCM-A, in time with tune) 04 drums off
;   10 SSG arpeggio on tones A and B         11 SSG noise burst on C
;   12 SSG laser blip on C                   13 SSG coin chime on B
;   20 ADPCM-B voice sample                  21 ADPCM-A explosion
;   22..25 ADPCM-A kick, snare, hat, clap
;   70 status: reply 0x40 + beat (0..31) while the tune plays, else beat
;   7F ping: reply FF
;
; Assembled with STANDIN defined (the stand-in game's driver) the commands
; from 0x20 up come after a mode byte instead: 00 music, 10 effect, 11
; voice; 03 stops everything and forgets the mode, 06 ends that sequence.
; Every music command plays the tune with drums, every voice the voice
; sample, and an effect plays one of the sounds above chosen by its low
; three bits: 0 arpeggio, 1 explosion, 2 kick, 3 snare, 4 laser, 5 clap,
; 6 noise, 7 chime. 70 and 7F answer as above.

        .include "layout_z80.inc"

; ---- ports
        .equ CMD_PORT, 0x00        ; read: command, write: clear it
        .equ YM_ADDR_A, 0x04
        .equ YM_DATA_A, 0x05
        .equ YM_ADDR_B, 0x06
        .equ YM_DATA_B, 0x07
        .equ NMI_ON, 0x08
        .equ REPLY_PORT, 0x0C
        .equ BANK3_PORT, 0x0B      ; IN with the bank in the high address byte
        .equ NMI_OFF, 0x18

        .equ TIMER_B, 221          ; (256 - 221) x 288 us = 10.1 ms

; ---- RAM (0xF800-0xFFFF), stack from the top
        .equ queue, 0xF800         ; 16 commands
        .equ q_wr, 0xF810
        .equ q_rd, 0xF811
        .equ music_on, 0xF812
        .equ drums_on, 0xF813
        .equ beat, 0xF814
        .equ beat_tick, 0xF815
        .equ mixer, 0xF816         ; shadow of SSG register 7
        .equ note_tmp, 0xF817
        .equ irq_count, 0xF818
        .equ arp_pos, 0xF820       ; 0xFF = off
        .equ arp_wait, 0xF821
        .equ noise_t, 0xF822
        .equ blip_t, 0xF823
        .equ chime_t, 0xF824
        .equ tracks, 0xF830        ; 4 tracks of 8 bytes
        .equ mode, 0xF825          ; stand-in: the last mode byte, 0xFF = none

; Track record: +0/+1 position, +2/+3 loop start, +4 ticks to wait,
; +5 kind (0 FM on ports 4/5, 1 FM on ports 6/7, 2 drums),
; +6 channel offset in its register bank, +7 key-on channel code.

        .equ SONG_WINDOW, 0x8000   ; song data lives at ROM 0x10000, bank 4

        .section .text
        .org 0x0000
        di
        jp start

        .org 0x0038
        jp irq

        .org 0x0066
; NMI: a command from the 68000.
nmi:    push af
        push hl
        in a,(CMD_PORT)
        cp 0x70
        jr nz,nmi_queue
        ld a,(beat)
        and 0x3F
        ld l,a
        ld a,(music_on)
        or a
        ld a,l
        jr z,nmi_reply
        or 0x40
        jr nmi_reply
nmi_queue:
        ld l,a                     ; L = command
        ld a,(q_wr)
        push af
        add a,queue & 0xFF
        ld h,a
        ld a,l
        ld l,h
        ld h,queue >> 8
        ld (hl),a                  ; queue[q_wr] = command
        pop af
        inc a
        and 0x0F
        ld (q_wr),a
        ld a,(hl)
        or 0x80
nmi_reply:
        out (REPLY_PORT),a
        pop hl
        pop af
        retn

start:  ld sp,0x0000
        im 1
        ld hl,0xF800
        ld de,0xF801
        ld bc,0x07C0
        ld (hl),0
        ldir
        ld a,0xFF
        ld (arp_pos),a
.ifdef STANDIN
        ld (mode),a
.endif
        ld a,0x3F
        ld (mixer),a
        ; The song data is banked in at 0x8000 (16 KiB window, page 4).
        ld a,4
        in a,(BANK3_PORT)
        call ym_silence
        call fm_setup
        call adpcma_setup
        ld b,0x26
        ld c,TIMER_B
        call ym_a
        ld b,0x27
        ld c,0x2A                  ; load B, B interrupt on, clear B flag
        call ym_a
        out (NMI_ON),a
        ei
idle:   jr idle

; Timer interrupt: the driver's tick.
irq:    push af
        push bc
        push de
        push hl
        push ix
        ld b,0x27
        ld c,0x2A
        call ym_a
        ld hl,irq_count
        inc (hl)
        call run_queue
        call music_tick
        call sfx_tick
        pop ix
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

; ---- YM2610 access
; ym_a / ym_b: register B = C through ports 4/5 or 6/7. Only A changes.
ym_a:   call ym_wait
        ld a,b
        out (YM_ADDR_A),a
        call ym_wait
        ld a,c
        out (YM_DATA_A),a
        ret
ym_b:   call ym_wait
        ld a,b
        out (YM_ADDR_B),a
        call ym_wait
        ld a,c
        out (YM_DATA_B),a
        ret
; ym_w: as ym_a when E = 0, as ym_b otherwise.
ym_w:   bit 0,e
        jr nz,ym_b
        jr ym_a
; Waits while the chip reports busy (bit 7 of its status), at most 256 polls.
ym_wait:
        push bc
        ld b,0
ym_wait_loop:
        in a,(YM_ADDR_A)
        rlca
        jr nc,ym_wait_done
        djnz ym_wait_loop
ym_wait_done:
        pop bc
        ret

ym_silence:
        ld hl,fm_keys
        ld d,4
ys_keys:
        ld b,0x28
        ld c,(hl)
        inc hl
        call ym_a
        dec d
        jr nz,ys_keys
        ld b,0x22                  ; LFO off
        ld c,0
        call ym_a
        ld b,0x07
        ld c,0x3F                  ; SSG: tones and noise off
        call ym_a
        ld b,0x08
ys_ssg: ld c,0
        call ym_a
        inc b
        ld a,b
        cp 0x0B
        jr nz,ys_ssg
        ld b,0x00
        ld c,0xBF                  ; ADPCM-A: dump all channels
        call ym_b
        ld b,0x10
        ld c,0x01                  ; ADPCM-B: reset
        call ym_a
        ret

fm_keys:
        .byte 1, 2, 5, 6

; Instruments: for each of registers 0x30..0x90, the four slots in register
; order (operators 1, 3, 2, 4), then feedback/algorithm and output.
patch_lead:
        .byte 0x01,0x03,0x01,0x02  ; DT/MUL
        .byte 0x1E,0x26,0x04,0x0E  ; TL
        .byte 0x1F,0x1F,0x1F,0x1F  ; KS/AR
        .byte 0x08,0x0A,0x04,0x06  ; AM/DR
        .byte 0x03,0x03,0x02,0x02  ; SR
        .byte 0x36,0x36,0x27,0x27  ; SL/RR
        .byte 0x00,0x00,0x00,0x00  ; SSG-EG
        .byte 0x2C,0xC0            ; feedback 5, algorithm 4; both outputs
patch_bass:
        .byte 0x01,0x02,0x01,0x01
        .byte 0x18,0x22,0x06,0x10
        .byte 0x1F,0x1F,0x1F,0x1F
        .byte 0x0C,0x0E,0x08,0x0A
        .byte 0x06,0x06,0x04,0x04
        .byte 0x48,0x48,0x39,0x39
        .byte 0x00,0x00,0x00,0x00
        .byte 0x34,0xC0
patch_pad:
        .byte 0x01,0x12,0x02,0x04
        .byte 0x24,0x2C,0x28,0x34
        .byte 0x0E,0x0E,0x0E,0x0E
        .byte 0x02,0x02,0x02,0x02
        .byte 0x01,0x01,0x01,0x01
        .byte 0x15,0x15,0x15,0x15
        .byte 0x00,0x00,0x00,0x00
        .byte 0x07,0xC0

fm_setup:
        ld hl,patch_lead
        ld d,1
        ld e,0
        call load_patch
        ld hl,patch_bass
        ld d,2
        ld e,0
        call load_patch
        ld hl,patch_pad
        ld d,1
        ld e,1
        call load_patch
        ld hl,patch_pad
        ld d,2
        ld e,1
        call load_patch
        ret

; HL = instrument, D = channel offset (1/2), E = register bank (0/1).
load_patch:
        ld b,0x30
lp_base:
        push bc
        ld a,b
        add a,d
        ld b,a
        ld a,4
lp_slot:
        push af
        ld c,(hl)
        inc hl
        call ym_w
        ld a,b
        add a,4
        ld b,a
        pop af
        dec a
        jr nz,lp_slot
        pop bc
        ld a,b
        add a,0x10
        ld b,a
        cp 0xA0
        jr nz,lp_base
        ld a,0xB0
        add a,d
        ld b,a
        ld c,(hl)
        inc hl
        call ym_w
        ld a,0xB4
        add a,d
        ld b,a
        ld c,(hl)
        inc hl
        call ym_w
        ret

; ADPCM-A: channel n plays sample n of this table at full level, centred.
adpcma_samples:
        .word SMP_KICK_START, SMP_KICK_END
        .word SMP_SNARE_START, SMP_SNARE_END
        .word SMP_HAT_START, SMP_HAT_END
        .word SMP_CLAP_START, SMP_CLAP_END
        .word SMP_BOOM_START, SMP_BOOM_END

adpcma_setup:
        ld b,0x01
        ld c,0x3F                  ; total level
        call ym_b
        ld hl,adpcma_samples
        ld d,0                     ; channel
as_next:
        ld a,0x08
        add a,d
        ld b,a
        ld c,0xDF                  ; left, right, level 31
        call ym_b
        ld a,0x10                  ; start, low byte
        add a,d
        ld b,a
        ld c,(hl)
        inc hl
        call ym_b
        ld a,0x18                  ; start, high byte
        add a,d
        ld b,a
        ld c,(hl)
        inc hl
        call ym_b
        ld a,0x20                  ; end, low byte
        add a,d
        ld b,a
        ld c,(hl)
        inc hl
        call ym_b
        ld a,0x28                  ; end, high byte
        add a,d
        ld b,a
        ld c,(hl)
        inc hl
        call ym_b
        inc d
        ld a,d
        cp 5
        jr nz,as_next
        ret

; ---- commands
run_queue:
        ld a,(q_rd)
        ld hl,q_wr
        cp (hl)
        ret z
        ld l,a
        inc a
        and 0x0F
        ld (q_rd),a
        ld a,l
        add a,queue & 0xFF
        ld l,a
        ld h,queue >> 8
        ld a,(hl)
        call command
        jr run_queue

.ifdef STANDIN
command:
        cp 0x20
        jr nc,sc_sound
        cp 0x00
        jr z,sc_mode
        cp 0x10
        jr z,sc_mode
        cp 0x11
        jr z,sc_mode
        cp 0x03
        ret nz                     ; 06 and the rest: nothing more
        ld a,0xFF
        ld (mode),a
        call music_stop
        jp drums_stop
sc_mode:
        ld (mode),a
        ret
sc_sound:
        ld b,a
        ld a,(mode)
        or a
        jr nz,sc_effect
        call music_start
        jp drums_start
sc_effect:
        cp 0x11
        jp z,voice_start
        cp 0x10
        ret nz
        ld a,b
        and 7
        ld hl,sc_table
        add a,a
        add a,l
        ld l,a
        ld a,h
        adc a,0
        ld h,a
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ld a,0x22
        jp (hl)
sc_table:
        .word arp_start, hit_boom, sc_kick, sc_snare, blip_start, sc_clap, noise_start, chime_start
sc_kick:
        ld a,0x22
        jr old_command
sc_snare:
        ld a,0x23
        jr old_command
sc_clap:
        ld a,0x25
        jr old_command
old_command:
.else
command:
.endif
        cp 0x01
        jp z,music_start
        cp 0x02
        jp z,music_stop
        cp 0x03
        jr z,drums_start
        cp 0x04
        jr z,drums_stop
        cp 0x10
        jp z,arp_start
        cp 0x11
        jp z,noise_start
        cp 0x12
        jp z,blip_start
        cp 0x13
        jp z,chime_start
        cp 0x20
        jp z,voice_start
        cp 0x21
        jr z,hit_boom
        cp 0x22
        ret c
        cp 0x26
        ret nc
        ; 0x22..0x25: a single drum on channels 0..3
        sub 0x22
        ld b,a
        ld a,1
        inc b
        jr hit_shift
hit_loop:
        add a,a
hit_shift:
        djnz hit_loop
        ld c,a
        ld b,0x00
        jp ym_b
hit_boom:
        ld b,0x00
        ld c,0x10                  ; channel 4
        jp ym_b

drums_start:
        ld a,1
        ld (drums_on),a
        ret
drums_stop:
        xor a
        ld (drums_on),a
        ret

; ---- the tune
track_init:
        .word song_lead - SONG_WINDOW, song_lead - SONG_WINDOW
        .byte 1, 0, 1, 1
        .word song_bass - SONG_WINDOW, song_bass - SONG_WINDOW
        .byte 1, 0, 2, 2
        .word song_pad - SONG_WINDOW, song_pad - SONG_WINDOW
        .byte 1, 1, 1, 5
        .word song_drums - SONG_WINDOW, song_drums - SONG_WINDOW
        .byte 1, 2, 0, 0

music_start:
        ld hl,track_init
        ld de,tracks
        ld bc,32
        ldir
        xor a
        ld (beat),a
        ld (beat_tick),a
        inc a
        ld (music_on),a
        ret

music_stop:
        xor a
        ld (music_on),a
        ld b,0x28
        ld c,1
        call ym_a
        ld c,2
        call ym_a
        ld c,5
        call ym_a
        ret

music_tick:
        ld a,(music_on)
        or a
        ret z
        ld hl,beat_tick
        inc (hl)
        ld a,(hl)
        cp 48                      ; ticks per beat
        jr c,mt_tracks
        ld (hl),0
        ld hl,beat
        inc (hl)
        ld a,(hl)
        and 0x1F
        ld (hl),a
mt_tracks:
        ld ix,tracks
        ld b,4
mt_loop:
        push bc
        dec (ix+4)
        call z,track_event
        ld de,8
        add ix,de
        pop bc
        djnz mt_loop
        ret

track_event:
        ld l,(ix+0)
        ld h,(ix+1)
        ld a,(hl)
        cp 0xFF
        jr nz,te_note
        ld l,(ix+2)
        ld h,(ix+3)
        ld a,(hl)
te_note:
        inc hl
        ld c,(hl)
        inc hl
        ld (ix+0),l
        ld (ix+1),h
        ld (ix+4),c
        ld c,a
        ld a,(ix+5)
        cp 2
        jr z,drum_event
        ld a,c
        jr fm_event

drum_event:
        ld a,(drums_on)
        or a
        ret z
        ld a,c
        and 0x0F
        ret z
        ld c,a
        ld b,0x00
        jp ym_b

; A = MIDI note or 0 for a rest, IX = track.
fm_event:
        ld (note_tmp),a
        ld b,0x28
        ld c,(ix+7)
        call ym_a                  ; key off
        ld a,(note_tmp)
        or a
        ret z
        call note_fnum
        ld e,(ix+5)
        ld a,0xA4
        add a,(ix+6)
        ld b,a
        ld c,h
        call ym_w                  ; block and high F-number first
        ld a,0xA0
        add a,(ix+6)
        ld b,a
        ld c,l
        call ym_w
        ld b,0x28
        ld a,(ix+7)
        or 0xF0
        ld c,a
        jp ym_a                    ; key on, all four operators

; A = MIDI note -> H = block << 3 | F-number bits 8-10, L = F-number low.
note_fnum:
        ld b,0xFF
nf_div: inc b
        sub 12
        jr nc,nf_div
        add a,12
        dec b                      ; block = octave (C4 = note 60 -> 4)
        ld l,a
        ld h,0
        add hl,hl
        ld de,fnum_table
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld a,b
        add a,a
        add a,a
        add a,a
        or d
        ld h,a
        ld l,e
        ret

; ---- SSG effects
mixer_write:
        ld (mixer),a
        ld b,0x07
        ld c,a
        jp ym_a

; Sets the tone period of SSG channel D (0-2) to MIDI note A.
ssg_note:
        ld l,a
        ld h,0
        add hl,hl
        ld bc,ssg_periods
        add hl,bc
        ld a,d
        add a,a
        ld b,a
        ld c,(hl)
        call ym_a
        inc hl
        inc b
        ld c,(hl)
        jp ym_a

; Sets the level of SSG channel D to C.
ssg_level:
        ld a,0x08
        add a,d
        ld b,a
        jp ym_a

arp_notes:
        .byte 72, 76, 79, 84, 76, 79, 84, 88, 79, 84, 88, 91, 84, 88, 91, 96, 0

arp_start:
        xor a
        ld (arp_pos),a
        ld (chime_t),a
        inc a
        ld (arp_wait),a
        ld a,(mixer)
        and 0xFC                   ; tones A and B on
        jp mixer_write

noise_start:
        ld a,60
        ld (noise_t),a
        xor a
        ld (blip_t),a
        ld a,(mixer)
        and 0xDF                   ; noise C on
        or 0x04                    ; tone C off
        jp mixer_write

blip_start:
        ld a,10
        ld (blip_t),a
        xor a
        ld (noise_t),a
        ld a,(mixer)
        and 0xFB                   ; tone C on
        or 0x20                    ; noise C off
        jp mixer_write

chime_start:
        ld a,30
        ld (chime_t),a
        ld a,0xFF
        ld (arp_pos),a
        ld d,0
        ld c,0
        call ssg_level             ; the arpeggio's channel A falls silent
        ld a,(mixer)
        and 0xFD                   ; tone B on
        jp mixer_write

sfx_tick:
        call arp_tick
        call noise_tick
        call blip_tick
        jp chime_tick

arp_tick:
        ld a,(arp_pos)
        cp 0xFF
        ret z
        ld hl,arp_wait
        dec (hl)
        ret nz
        ld (hl),5
        ld e,a
        ld d,0
        ld hl,arp_notes
        add hl,de
        ld a,(hl)
        or a
        jr z,arp_end
        push af
        ld d,0
        call ssg_note
        ld d,0
        ld c,12
        call ssg_level
        pop af
        sub 12
        ld d,1
        call ssg_note
        ld d,1
        ld c,10
        call ssg_level
        ld hl,arp_pos
        inc (hl)
        ret
arp_end:
        ld a,0xFF
        ld (arp_pos),a
        ld d,0
        ld c,0
        call ssg_level
        ld d,1
        ld c,0
        jp ssg_level

noise_tick:
        ld a,(noise_t)
        or a
        ret z
        dec a
        ld (noise_t),a
        jr z,noise_end
        ld e,a
        ld a,60
        sub e
        srl a
        ld c,a
        ld b,0x06                  ; noise period sweeps down in pitch
        call ym_a
        ld a,(noise_t)
        srl a
        srl a
        ld c,a
        ld d,2
        jp ssg_level
noise_end:
        ld d,2
        ld c,0
        call ssg_level
        ld a,(mixer)
        or 0x20
        jp mixer_write

blip_tick:
        ld a,(blip_t)
        or a
        ret z
        dec a
        ld (blip_t),a
        jr z,blip_end
        ; period = 60 + (10 - t) * 24, falling pitch
        ld e,a
        ld a,10
        sub e
        ld l,a
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        ld d,h
        ld e,l
        add hl,hl
        add hl,de
        ld de,60
        add hl,de
        ld b,0x04
        ld c,l
        call ym_a
        ld b,0x05
        ld c,h
        call ym_a
        ld a,(blip_t)
        add a,5
        ld c,a
        ld d,2
        jp ssg_level
blip_end:
        ld d,2
        ld c,0
        jp ssg_level

chime_tick:
        ld a,(chime_t)
        or a
        ret z
        dec a
        ld (chime_t),a
        jr z,chime_end
        cp 24
        ld a,83                    ; B5, then E6
        jr nc,chime_pitch
        ld a,88
chime_pitch:
        ld d,1
        call ssg_note
        ld a,(chime_t)
        srl a
        add a,1
        ld c,a
        ld d,1
        jp ssg_level
chime_end:
        ld d,1
        ld c,0
        jp ssg_level

; ---- ADPCM-B voice
voice_regs:
        .byte 0x10, 0x01           ; reset
        .byte 0x10, 0x00
        .byte 0x11, 0xC0           ; both outputs
        .byte 0x12, SMP_VOICE_START & 0xFF
        .byte 0x13, SMP_VOICE_START >> 8
        .byte 0x14, SMP_VOICE_END & 0xFF
        .byte 0x15, SMP_VOICE_END >> 8
        .byte 0x19, VOICE_DELTA_N & 0xFF
        .byte 0x1A, VOICE_DELTA_N >> 8
        .byte 0x1B, 0xFF           ; volume
        .byte 0x10, 0x80           ; start
        .byte 0

voice_start:
        ld hl,voice_regs
vs_next:
        ld a,(hl)
        or a
        ret z
        ld b,a
        inc hl
        ld c,(hl)
        inc hl
        call ym_a
        jr vs_next

        .include "tables_z80.inc"

; ---- song data, seen by the Z80 through the bank window at 0x8000.
; Events are (note, ticks); note 0 rests; 0xFF loops. 12 ticks a step.
        .org 0x10000
song_lead:
        .byte 69,48, 72,24, 76,24, 74,48, 72,24, 71,24
        .byte 69,72, 64,24, 69,48, 71,48
        .byte 72,48, 69,24, 72,24, 77,48, 76,24, 74,24
        .byte 72,96, 69,48, 0,48
        .byte 76,48, 79,24, 76,24, 72,48, 74,24, 76,24
        .byte 79,72, 76,24, 72,96
        .byte 74,48, 71,24, 74,24, 79,48, 77,24, 74,24
        .byte 71,48, 74,48, 76,96
        .byte 0xFF
song_bass:
        .byte 45,24, 45,24, 57,24, 45,24, 45,24, 45,24, 57,24, 45,24
        .byte 45,24, 45,24, 57,24, 45,24, 45,24, 45,24, 57,24, 45,24
        .byte 41,24, 41,24, 53,24, 41,24, 41,24, 41,24, 53,24, 41,24
        .byte 41,24, 41,24, 53,24, 41,24, 41,24, 41,24, 53,24, 41,24
        .byte 48,24, 48,24, 60,24, 48,24, 48,24, 48,24, 60,24, 48,24
        .byte 48,24, 48,24, 60,24, 48,24, 48,24, 48,24, 60,24, 48,24
        .byte 43,24, 43,24, 55,24, 43,24, 43,24, 43,24, 55,24, 43,24
        .byte 43,24, 43,24, 55,24, 43,24, 43,24, 43,24, 55,24, 43,24
        .byte 0xFF
song_pad:
        .byte 64,192, 64,192, 65,192, 65,192, 67,192, 67,192, 62,192, 62,192
        .byte 0xFF
; Drums: bit 0 kick, 1 snare, 2 hat, 3 clap.
song_drums:
        .byte 5,24, 4,24, 6,24, 4,24, 5,24, 5,24, 6,24, 4,24
        .byte 5,24, 4,24, 6,24, 4,24, 5,24, 5,24, 6,24, 4,24
        .byte 5,24, 4,24, 6,24, 4,24, 5,24, 5,24, 6,24, 4,24
        .byte 5,24, 4,24, 6,24, 4,24, 5,24, 5,24, 6,24, 4,24
        .byte 5,24, 4,24, 6,24, 4,24, 5,24, 5,24, 6,24, 4,24
        .byte 5,24, 4,24, 6,24, 4,24, 5,24, 5,24, 6,24, 4,24
        .byte 5,24, 4,24, 6,24, 4,24, 5,24, 5,24, 6,24, 4,24
        .byte 5,24, 4,24, 6,24, 4,24, 5,24, 2,24, 10,12, 2,12, 10,12, 2,12
        .byte 0xFF
