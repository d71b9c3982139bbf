// The 68000's address decoder of the board.
#pragma once

#include <cstdint>
#include <cstdio>

struct ForcedRead {
    uint32_t enabled;
    uint32_t address;
    uint16_t mask;
    uint16_t value;
    uint32_t pc_from;
    uint32_t pc_to;
};

extern ForcedRead vx_forced_read[6];
extern uint32_t vx_hook_word;
extern void (*vx_on_hook_write)(uint16_t old_word, uint16_t new_word);
extern uint32_t vx_watch_write;
extern void (*vx_before_input_read)(uint32_t address);
extern FILE* vx_trace_io;
extern FILE* vx_trace_reads;
extern int64_t vx_trace_from;
extern int64_t vx_trace_to;

uint16_t bus_r16(uint32_t address);
uint8_t bus_r8(uint32_t address);
void write_bus(uint32_t address, uint16_t value, uint16_t mask);
void bus_w16(uint32_t address, uint16_t value);
void bus_w8(uint32_t address, uint8_t value);
uint16_t io_read_raw(uint32_t address);
void vx_bus_init();
// Points the 68000 core's program fetches at the ROM arrays where the bus
// would answer from them: program ROM at 0x000000-0x0FFFFF (the first page
// only while the cartridge's vectors are mapped in) and the BIOS with its
// mirrors at 0xC00000-0xCFFFFF. bus_fetch_check rebuilds the pages when
// the ROM set has been replaced or resized since they were built.
void bus_fetch_pages();
void bus_fetch_check();
