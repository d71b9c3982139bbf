; A small sound driver for the board's tests and benchmark. Commands arrive
; through the NMI; each one is answered on the reply port.
;
;   0x01         ping: reply 0xA5
;   0x02 v       the next command byte is a parameter v (reply v)
;   0x03         reply the low byte of the timer interrupt count
;   0x04         reply the YM2610 status (port 4)
;   0x05         write 0x5A into the banked ROM window at 0x8000, reply what
;                reads back there (writes to ROM are ignored)
;   0x06         copy 256 bytes of banked ROM at 0x8000 into RAM at 0xF900
;                and reply the sum of the copy
;   0x0F         silence every channel
;   0x20         FM channel 1 tone, both speakers
;   0x21         FM channel 1 tone, left speaker only
;   0x22         FM channel 1 key off
;   0x30         SSG channel A tone
;   0x31         SSG off
;   0x40         ADPCM-A channel 0: 0x000000-0x000FFF, both speakers
;   0x41         ADPCM-A channel 0: right speaker only
;   0x50         ADPCM-B: 0x001000-0x001FFF repeating, both speakers
;   0x60+w       bank window w = parameter (IN from port 0x08+w with the
;                parameter in the high address byte); reply the window's
;                first byte
;   0x64+w       reply the last byte of window w
;   0x70         add YM2610 timer A with its interrupt (each one counted)
;   0x71         add timer B with its interrupt
;   0x72         stop both timers
;   other        reply the command XOR 0xFF
;
; The main loop keeps the Z80 busy copying ROM into RAM.

        .equ    PARAM_MODE, 0xF800
        .equ    PARAM, 0xF801
        .equ    IRQ_COUNT, 0xF802
        .equ    TIMER_CTRL, 0xF804
        .equ    BUFFER, 0xF900

        .text
        .org    0x0000
start:  di
        ld      sp, 0x0000
        im      1
        xor     a
        ld      (PARAM_MODE), a
        ld      (IRQ_COUNT), a
        ld      (IRQ_COUNT+1), a
        ld      (TIMER_CTRL), a
        out     (0x08), a               ; allow the NMI
        ei
main:   ld      hl, 0x0100
        ld      de, BUFFER
        ld      bc, 0x0100
        ldir
        jr      main

        .org    0x0038
irq:    push    af
        push    de
        push    hl
        ld      hl, (IRQ_COUNT)
        inc     hl
        ld      (IRQ_COUNT), hl
        ld      a, (TIMER_CTRL)
        or      0x30                    ; clear both overflow flags
        ld      e, a
        ld      d, 0x27
        call    ym_a
        pop     hl
        pop     de
        pop     af
        ei
        reti

        .org    0x0066
nmi:    push    af
        push    bc
        push    de
        push    hl
        in      a, (0x00)
        ld      b, a
        ld      a, (PARAM_MODE)
        or      a
        jr      z, dispatch
        xor     a
        ld      (PARAM_MODE), a
        ld      a, b
        ld      (PARAM), a
        jr      reply
dispatch:
        ld      a, b
        cp      0x01
        jr      z, c_ping
        cp      0x02
        jr      z, c_param
        cp      0x03
        jr      z, c_count
        cp      0x04
        jr      z, c_status
        cp      0x05
        jr      z, c_romwrite
        cp      0x06
        jp      z, c_copy
        cp      0x0F
        jp      z, c_silence
        cp      0x20
        jp      z, c_fm
        cp      0x21
        jp      z, c_fm_left
        cp      0x22
        jp      z, c_fm_off
        cp      0x30
        jp      z, c_ssg
        cp      0x31
        jp      z, c_ssg_off
        cp      0x40
        jp      z, c_adpcma
        cp      0x41
        jp      z, c_adpcma_right
        cp      0x50
        jp      z, c_adpcmb
        cp      0x70
        jp      z, c_timer_a
        cp      0x71
        jp      z, c_timer_b
        cp      0x72
        jp      z, c_timer_off
        and     0xF8
        cp      0x60
        jp      z, c_bank
        ld      a, b
        xor     0xFF
reply:  out     (0x0C), a
        pop     hl
        pop     de
        pop     bc
        pop     af
        retn

c_ping: ld      a, 0xA5
        jr      reply
c_param:
        ld      a, 1
        ld      (PARAM_MODE), a
        ld      a, b
        jr      reply
c_count:
        ld      a, (IRQ_COUNT)
        jr      reply
c_status:
        in      a, (0x04)
        jr      reply
c_romwrite:
        ld      a, 0x5A
        ld      (0x8000), a
        ld      a, (0x8000)
        jr      reply
c_copy: ld      hl, 0x8000
        ld      de, BUFFER
        ld      bc, 0x0100
        ldir
        ld      hl, BUFFER
        ld      b, 0
        xor     a
c_copy_sum:
        add     a, (hl)
        inc     hl
        djnz    c_copy_sum
        jr      reply

c_bank: ld      a, b
        and     0x07
        ld      e, a                    ; 0-3 switch and read first, 4-7 last
        and     0x03
        add     a, a
        ld      c, a                    ; table index
        ld      a, e
        and     0x04
        jr      nz, c_bank_last
        ld      a, e
        add     a, 0x08
        ld      l, c
        ld      c, a                    ; port 0x08+w
        ld      a, (PARAM)
        ld      b, a                    ; high address byte
        in      a, (c)
        ld      c, l
        ld      hl, window_first
        jr      c_bank_read
c_bank_last:
        ld      hl, window_last
c_bank_read:
        ld      b, 0
        add     hl, bc
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        ld      a, (de)
        jp      reply

window_first:
        .word   0xF000, 0xE000, 0xC000, 0x8000
window_last:
        .word   0xF7FF, 0xEFFF, 0xDFFF, 0xBFFF

c_silence:
        ld      hl, tab_silence_a
        call    table_a
        ld      hl, tab_silence_b
        call    table_b
        ld      a, 0x0F
        jp      reply
c_fm:   ld      hl, tab_fm
        call    table_a
        ld      de, 0xB5C0
        jr      c_fm_on
c_fm_left:
        ld      hl, tab_fm
        call    table_a
        ld      de, 0xB580
c_fm_on:
        call    ym_a
        ld      de, 0x28F1
        call    ym_a
        ld      a, 0x20
        jp      reply
c_fm_off:
        ld      de, 0x2801
        call    ym_a
        ld      a, 0x22
        jp      reply
c_ssg:  ld      hl, tab_ssg
        call    table_a
        ld      a, 0x30
        jp      reply
c_ssg_off:
        ld      de, 0x0800
        call    ym_a
        ld      de, 0x073F
        call    ym_a
        ld      a, 0x31
        jp      reply
c_adpcma:
        ld      de, 0x08DF
        jr      c_adpcma_go
c_adpcma_right:
        ld      de, 0x085F
c_adpcma_go:
        call    ym_b
        ld      hl, tab_adpcma
        call    table_b
        ld      a, 0x40
        jp      reply
c_adpcmb:
        ld      hl, tab_adpcmb
        call    table_a
        ld      a, 0x50
        jp      reply
c_timer_a:
        ld      hl, tab_timer_a
        call    table_a
        ld      a, 0x05
        jr      c_timer_set
c_timer_b:
        ld      hl, tab_timer_b
        call    table_a
        ld      a, 0x0A
c_timer_set:
        ld      hl, TIMER_CTRL
        or      (hl)
        ld      (hl), a
        or      0x30
        ld      e, a
        ld      d, 0x27
        call    ym_a
        ld      a, 0x70
        jp      reply
c_timer_off:
        xor     a
        ld      (TIMER_CTRL), a
        ld      de, 0x2730
        call    ym_a
        ld      a, 0x72
        jp      reply

; Register d = e on the first register bank (ports 4/5), waiting while busy.
ym_a:   in      a, (0x04)
        rlca
        jr      c, ym_a
        ld      a, d
        out     (0x04), a
        ld      a, e
        out     (0x05), a
        ret
; The same on the second bank (ports 6/7).
ym_b:   in      a, (0x04)
        rlca
        jr      c, ym_b
        ld      a, d
        out     (0x06), a
        ld      a, e
        out     (0x07), a
        ret
; Tables of register, value pairs ending with 0xFF.
table_a:
        ld      a, (hl)
        cp      0xFF
        ret     z
        ld      d, a
        inc     hl
        ld      e, (hl)
        inc     hl
        call    ym_a
        jr      table_a
table_b:
        ld      a, (hl)
        cp      0xFF
        ret     z
        ld      d, a
        inc     hl
        ld      e, (hl)
        inc     hl
        call    ym_b
        jr      table_b

; FM channel 1: algorithm 7, operator 1 audible, the others silent.
tab_fm: .byte   0x22, 0x00
        .byte   0x31, 0x01, 0x35, 0x01, 0x39, 0x01, 0x3D, 0x01
        .byte   0x41, 0x08, 0x45, 0x7F, 0x49, 0x7F, 0x4D, 0x7F
        .byte   0x51, 0x1F, 0x55, 0x1F, 0x59, 0x1F, 0x5D, 0x1F
        .byte   0x61, 0x00, 0x65, 0x00, 0x69, 0x00, 0x6D, 0x00
        .byte   0x71, 0x00, 0x75, 0x00, 0x79, 0x00, 0x7D, 0x00
        .byte   0x81, 0x0F, 0x85, 0x0F, 0x89, 0x0F, 0x8D, 0x0F
        .byte   0x91, 0x00, 0x95, 0x00, 0x99, 0x00, 0x9D, 0x00
        .byte   0xB1, 0x07
        .byte   0xA5, 0x22, 0xA1, 0x69
        .byte   0xFF
; SSG channel A: period 0x100, tone only, full volume.
tab_ssg:
        .byte   0x00, 0x00, 0x01, 0x01, 0x07, 0x3E, 0x08, 0x0F
        .byte   0xFF
; ADPCM-A channel 0 over 0x000000-0x000FFF at full level.
tab_adpcma:
        .byte   0x01, 0x3F
        .byte   0x10, 0x00, 0x18, 0x00, 0x20, 0x0F, 0x28, 0x00
        .byte   0x00, 0x01
        .byte   0xFF
; ADPCM-B over 0x001000-0x001FFF, repeating, both speakers, half the
; output rate.
tab_adpcmb:
        .byte   0x10, 0x01, 0x10, 0x00
        .byte   0x11, 0xC0
        .byte   0x12, 0x10, 0x13, 0x00, 0x14, 0x1F, 0x15, 0x00
        .byte   0x19, 0x00, 0x1A, 0x80, 0x1B, 0xFF
        .byte   0x10, 0x90
        .byte   0xFF
; Timer A every 100 x 72 chip clocks, timer B every 56 x 1152.
tab_timer_a:
        .byte   0x24, 0xE7, 0x25, 0x00
        .byte   0xFF
tab_timer_b:
        .byte   0x26, 0xC8
        .byte   0xFF
tab_silence_a:
        .byte   0x28, 0x01, 0x28, 0x02, 0x28, 0x05, 0x28, 0x06
        .byte   0x08, 0x00, 0x09, 0x00, 0x0A, 0x00, 0x07, 0x3F
        .byte   0x10, 0x01, 0x10, 0x00
        .byte   0xFF
tab_silence_b:
        .byte   0x00, 0xBF
        .byte   0xFF
