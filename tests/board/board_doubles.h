// Stand-ins for the parts the board's 68000 side talks to (video chip,
// sound board, 68000 core), so that the bus, the scheduler and the runtime
// can be tested alone with exact control over instruction timing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"

namespace doubles {

struct LineStart {
    int line;
    int64_t cycle;
};
struct VideoWrite {
    int reg;
    uint16_t value;
    int64_t cycle;
    size_t lines_before;  // line starts the chip had seen when written
};
struct SoundCommand {
    uint8_t byte;
    int64_t t;
};

// What the video chip saw.
extern std::vector<LineStart> lines;
extern std::vector<VideoWrite> video_writes;
extern int anim_ticks;
extern uint16_t video_registers[4];  // returned by reads of registers 0..3

// What the sound board saw, and what it answers. The next event is a
// one-shot timer: once the board is run past it, it is gone.
extern std::vector<SoundCommand> sound_commands;
extern std::vector<int64_t> sound_until;
extern int64_t sound_next_event;
extern uint8_t sound_reply;
extern int sound_replies;
extern int sound_resets;

// One instruction of the stand-in core: `length` bytes long, the table's
// base count `base`, the core's own count `used`, the runtime's
// correction `k`, and what it does (memory accesses go through the bus).
struct FakeOp {
    int base = 4;
    int used = 4;
    int k = 0;
    int length = 2;
    std::function<void(CpuState&)> action;
};
// Opcodes not in the table behave as a 4-cycle, one-word no-op. The
// runtime asks for corrections only in the groups the hardware needs them
// (0, 5, 8, 9, 12, 13), so a `k` elsewhere is never applied.
void define_op(uint16_t opcode, FakeOp op);

// Common instructions of the stand-in core:
// STOP #imm (0x4E72): takes the status register from its immediate, stops.
// RTS (0x4E75, 16 cycles): pops the program counter.
// ADDQ.L #4,A7 (0x588F, 8 cycles).
void define_common_ops();

// Clears every record and the opcode table; installs a 5 MiB program and
// a 128 KiB BIOS filled with 0x4E71, the BIOS reset vectors pointing at
// 0xC00400 with the stack at 0x10F300.
void reset();

// Big-endian word and long stores into the synthetic ROM regions.
void put_program16(uint32_t offset, uint16_t value);
void put_program32(uint32_t offset, uint32_t value);
void put_bios16(uint32_t offset, uint16_t value);
void put_bios32(uint32_t offset, uint32_t value);

}  // namespace doubles
