; Busy loop for the Z80 benchmark: a mix like a sound driver's: memory
; reads and writes, indexed accesses, stack traffic, a port write, jumps.
        .org 0x0000
        ld sp,0xFFF0
        ld c,3
outer:  ld hl,0x8000
        ld b,32
inner:  ld a,(hl)
        add a,c
        ld (hl),a
        inc hl
        djnz inner
        ld ix,0x9000
        ld a,(ix+5)
        xor (ix+6)
        ld (ix+7),a
        set 3,(ix+8)
        push hl
        ex de,hl
        pop hl
        call sub
        out (0x0C),a
        jp outer
sub:    ld e,a
        srl e
        rl d
        ret
