// A 68000 interpreter of the classic table-driven kind (m68k_classic.cpp),
// run on the same program and memory as the core for a speed comparison.
#pragma once

#include <cstdint>

// Starts from the given stack pointer and program counter (supervisor mode,
// registers zero); builds the tables on the first call.
void classic_reset(uint32_t ssp, uint32_t pc);
// Runs the given number of instructions (fewer if it meets one it does not
// know) and returns the cycles counted since the reset.
int64_t classic_run(int instructions);
bool classic_halted();
// D0-D7 (0-7), A0-A7 (8-15), then the program counter (16).
uint32_t classic_register(int i);
