/*
 * Storage for the global board record and 68000 register record.
 */
#include "board/board.h"

BoardState vx;
CpuState vx_cpu;
