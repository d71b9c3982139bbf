// Cycle corrections the runtime adds to the 68000 core's counts where the
// core's table differs from the hardware.
#pragma once

#include <cstdint>

struct CpuState;

// The correction k for the instruction `opcode` at cpu.pc, worked out before
// it executes: the core's count g plus k is the hardware's count. Reads the
// extension word at pc + 2 and, for MULS/DIVU/DIVS, the source operand
// through the bus.
int rc_cycle_correction(const CpuState& cpu, uint16_t opcode);
