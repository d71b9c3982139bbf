// The core's base cycle table, filled once by m68k_init.
#include "board/cores/m68k_internal.h"

namespace m68k {

int base_cycles(uint16_t) { return 4; }

}  // namespace m68k
