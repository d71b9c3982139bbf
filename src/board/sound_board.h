// The sound board's record. Kept apart from sound.h because its global has
// a one-letter name that only the sound board and its tests should see.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/cores/z80.h"
#include "board/sound.h"

// Stored whole in machine snapshots: every offset is part of the format.
struct SoundBoard {
    Z80 z80_regs;                 // the Z80 core's register block
    uint64_t pins;                // pin word returned by the last Z80 tick
    int64_t z80_time;             // tick at which the next Z80 clock cycle starts
    int64_t ym_time;              // the YM2610's notion of now
    uint8_t z80_ram[2048];        // 0xF800-0xFFFF
    // Windows [0] 0xF000 (2 KiB pages), [1] 0xE000 (4 KiB), [2] 0xC000
    // (8 KiB), [3] 0x8000 (16 KiB).
    uint8_t bank[4];
    uint8_t command;              // latch written by the 68000
    uint8_t command_pending;      // requests the NMI until port 0 is read
    uint8_t nmi_enabled;
    uint8_t reply;                // latch read by the 68000
    uint32_t ym_irq;              // the YM2610's interrupt output
    uint32_t int_ack;             // an acknowledge cycle ran in this instruction
    int64_t ym_timer[2];          // expiry ticks of timers A and B, -1 stopped
    int64_t ym_busy_until;
    int64_t next_sample;          // tick of the next output sample
    uint64_t sample_index;        // samples since power-on
    int64_t command_fresh_until;  // 68000 cycle until which reply reads sync exactly
    int16_t ring[VX_RING_FRAMES][2];
    uint32_t ring_write;          // frames written (index = value & 0xFFFF)
    uint32_t ring_read;           // frames read
    uint64_t ssg_sample_count;    // samples counted for the SSG clock ledger
    int64_t ssg_window;           // current 20 ms window (tick / 480,000)
    int64_t ssg_clocks;           // SSG clocks in the window since its last write
};

static_assert(offsetof(SoundBoard, pins) == 0x00038);
static_assert(offsetof(SoundBoard, z80_time) == 0x00040);
static_assert(offsetof(SoundBoard, ym_time) == 0x00048);
static_assert(offsetof(SoundBoard, z80_ram) == 0x00050);
static_assert(offsetof(SoundBoard, bank) == 0x00850);
static_assert(offsetof(SoundBoard, command) == 0x00854);
static_assert(offsetof(SoundBoard, command_pending) == 0x00855);
static_assert(offsetof(SoundBoard, nmi_enabled) == 0x00856);
static_assert(offsetof(SoundBoard, reply) == 0x00857);
static_assert(offsetof(SoundBoard, ym_irq) == 0x00858);
static_assert(offsetof(SoundBoard, int_ack) == 0x0085C);
static_assert(offsetof(SoundBoard, ym_timer) == 0x00860);
static_assert(offsetof(SoundBoard, ym_busy_until) == 0x00870);
static_assert(offsetof(SoundBoard, next_sample) == 0x00878);
static_assert(offsetof(SoundBoard, sample_index) == 0x00880);
static_assert(offsetof(SoundBoard, command_fresh_until) == 0x00888);
static_assert(offsetof(SoundBoard, ring) == 0x00890);
static_assert(offsetof(SoundBoard, ring_write) == 0x40890);
static_assert(offsetof(SoundBoard, ring_read) == 0x40894);
static_assert(offsetof(SoundBoard, ssg_sample_count) == 0x40898);
static_assert(offsetof(SoundBoard, ssg_window) == 0x408A0);
static_assert(offsetof(SoundBoard, ssg_clocks) == 0x408A8);
static_assert(sizeof(SoundBoard) == 264368);

extern SoundBoard s;
