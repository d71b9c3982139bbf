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

// What the opcode alone tells of its correction: k itself, or
// RC_OPERAND_DEPENDENT when it must be worked out from the operands by
// rc_cycle_correction as the instruction comes.
constexpr int RC_OPERAND_DEPENDENT = -128;
int rc_opcode_correction(uint16_t opcode);
