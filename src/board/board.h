// The emulated Vexa board: the one global board record `vx` and the 68000
// register record `vx_cpu`. Both byte layouts are stored verbatim in machine
// snapshots, so every offset is pinned with a static_assert below.
#pragma once

#include <cstddef>
#include <cstdint>

// Controls as the front ends feed them (active-high), plus the raw port bytes.
struct BoardInputs {
    uint8_t player[2];      // bit 0 up, 1 down, 2 left, 3 right, 4..7 buttons A..D
    uint8_t control[2];     // bit 0 start, 1 select, 2 coin
    uint8_t dip;            // DIP switch byte, 0xFF = all off
    uint8_t reserved0;
    uint8_t test_port;      // 0x80 released, 0x00 pressed
    uint8_t raw_mode;
    uint8_t raw_player1;
    uint8_t raw_player2;
    uint8_t raw_control;
    uint8_t raw_status;
    uint8_t raw_test_port;
};
static_assert(sizeof(BoardInputs) == 13);

struct BoardState {
    uint8_t ram[65536];            // work RAM, 68000 byte order (0x100000)
    uint8_t backup_ram[65536];     // battery-backed RAM, 68000 byte order (0xD00000)
    uint16_t palette[8192];        // two banks of 4096 colours
    uint32_t palette_argb[16384];  // converted colours: [0..8191] normal, [8192..] shadowed
    uint16_t vram[0x8800];
    uint8_t shadow;
    uint8_t cart_vectors;
    uint8_t cart_fix;
    uint8_t backup_unlocked;
    uint8_t palette_bank;
    uint8_t reserved1[3];
    uint32_t bank_base;
    uint8_t reserved2[8196];
    uint16_t vram_address;
    uint16_t vram_latch;
    uint16_t vram_modulo;
    uint8_t anim_speed;
    uint8_t anim_off;
    uint8_t anim_counter;
    uint8_t anim_countdown;
    uint16_t timer_control;
    uint32_t timer_reload;
    int64_t timer_next;
    uint8_t irq_pending[3];        // levels 1, 2, 3
    BoardInputs inputs;
    int64_t watchdog_deadline;
    uint32_t watchdog_resets;
    uint32_t reserved3;
    int64_t last_reset_cycle;
    int32_t line_offset;
    uint32_t reserved4;
    int64_t frame_base;
    int32_t next_line;
    uint32_t reserved5;
    uint64_t frame_counter;
    uint32_t frame[224 * 320];     // 0xFFRRGGBB
    uint64_t unmapped_reads;
    uint64_t unmapped_writes;
};

static_assert(offsetof(BoardState, backup_ram) == 0x10000);
static_assert(offsetof(BoardState, palette) == 0x20000);
static_assert(offsetof(BoardState, palette_argb) == 0x24000);
static_assert(offsetof(BoardState, vram) == 0x34000);
static_assert(offsetof(BoardState, shadow) == 0x45000);
static_assert(offsetof(BoardState, palette_bank) == 0x45004);
static_assert(offsetof(BoardState, bank_base) == 0x45008);
static_assert(offsetof(BoardState, vram_address) == 0x47010);
static_assert(offsetof(BoardState, vram_latch) == 0x47012);
static_assert(offsetof(BoardState, vram_modulo) == 0x47014);
static_assert(offsetof(BoardState, anim_speed) == 0x47016);
static_assert(offsetof(BoardState, anim_countdown) == 0x47019);
static_assert(offsetof(BoardState, timer_control) == 0x4701A);
static_assert(offsetof(BoardState, timer_reload) == 0x4701C);
static_assert(offsetof(BoardState, timer_next) == 0x47020);
static_assert(offsetof(BoardState, irq_pending) == 0x47028);
static_assert(offsetof(BoardState, inputs) + offsetof(BoardInputs, player) == 0x4702B);
static_assert(offsetof(BoardState, inputs) + offsetof(BoardInputs, control) == 0x4702D);
static_assert(offsetof(BoardState, inputs) + offsetof(BoardInputs, dip) == 0x4702F);
static_assert(offsetof(BoardState, inputs) + offsetof(BoardInputs, test_port) == 0x47031);
static_assert(offsetof(BoardState, inputs) + offsetof(BoardInputs, raw_mode) == 0x47032);
static_assert(offsetof(BoardState, inputs) + offsetof(BoardInputs, raw_test_port) == 0x47037);
static_assert(offsetof(BoardState, watchdog_deadline) == 0x47038);
static_assert(offsetof(BoardState, watchdog_resets) == 0x47040);
static_assert(offsetof(BoardState, last_reset_cycle) == 0x47048);
static_assert(offsetof(BoardState, line_offset) == 0x47050);
static_assert(offsetof(BoardState, frame_base) == 0x47058);
static_assert(offsetof(BoardState, next_line) == 0x47060);
static_assert(offsetof(BoardState, frame_counter) == 0x47068);
static_assert(offsetof(BoardState, frame) == 0x47070);
static_assert(offsetof(BoardState, unmapped_reads) == 0x8D070);
static_assert(offsetof(BoardState, unmapped_writes) == 0x8D078);
static_assert(sizeof(BoardState) == 577664);

// The 68000's registers and the board clock.
struct CpuState {
    uint32_t d[8];
    uint32_t a[8];        // a[7] is the active stack pointer
    uint32_t pc;          // kept to 24 bits
    uint32_t usp;         // user stack pointer while in supervisor mode
    uint32_t ssp;         // supervisor stack pointer while in user mode
    uint8_t flag_x, flag_n, flag_z, flag_v, flag_c;  // 0/1 each
    uint8_t supervisor;
    uint8_t trace;
    uint8_t int_mask;     // 0..7
    uint8_t reserved0[4];
    int64_t cycles;       // 68000 cycles since power-on, the board's clock
    uint8_t stopped;
    uint8_t reserved1;
    uint16_t opcode;      // last instruction's opcode
    uint8_t reserved2[4];
    int64_t insn_start;   // `cycles` when the last instruction began
};
static_assert(offsetof(CpuState, a) == 0x20);
static_assert(offsetof(CpuState, pc) == 0x40);
static_assert(offsetof(CpuState, usp) == 0x44);
static_assert(offsetof(CpuState, ssp) == 0x48);
static_assert(offsetof(CpuState, flag_x) == 0x4C);
static_assert(offsetof(CpuState, int_mask) == 0x53);
static_assert(offsetof(CpuState, cycles) == 0x58);
static_assert(offsetof(CpuState, stopped) == 0x60);
static_assert(offsetof(CpuState, opcode) == 0x62);
static_assert(offsetof(CpuState, insn_start) == 0x68);
static_assert(sizeof(CpuState) == 112);

// The status register as the 68000 composes it.
inline uint16_t cpu_sr(const CpuState& c) {
    return static_cast<uint16_t>((c.trace << 15) | (c.supervisor << 13) | (c.int_mask << 8) |
                                 (c.flag_x << 4) | (c.flag_n << 3) | (c.flag_z << 2) |
                                 (c.flag_v << 1) | c.flag_c);
}

extern BoardState vx;
extern CpuState vx_cpu;

// Board timing constants, in 68000 cycles at 12 MHz.
constexpr int VX_CYCLES_PER_LINE = 768;
constexpr int VX_LINES_PER_FRAME = 264;
constexpr int VX_CYCLES_PER_FRAME = VX_CYCLES_PER_LINE * VX_LINES_PER_FRAME;  // 202,752
constexpr int VX_SCREEN_W = 320;
constexpr int VX_SCREEN_H = 224;
