// Test-side declaration of the runtime's cycle corrections (the core's own
// header takes precedence when it is in the tree).
#pragma once

#include <cstdint>

#include "board/board.h"

int rc_cycle_correction(const CpuState& cpu, uint16_t opcode);
