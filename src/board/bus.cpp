// Placeholder until the bus lands.
#include "board/bus.h"

ForcedRead vx_forced_read[6];
uint32_t vx_hook_word;
void (*vx_on_hook_write)(uint16_t, uint16_t);
uint32_t vx_watch_write;
void (*vx_before_input_read)(uint32_t);
FILE* vx_trace_io;
FILE* vx_trace_reads;
int64_t vx_trace_from;
int64_t vx_trace_to;

uint16_t bus_r16(uint32_t) { return 0xFFFF; }
uint8_t bus_r8(uint32_t) { return 0xFF; }
void write_bus(uint32_t, uint16_t, uint16_t) {}
void bus_w16(uint32_t address, uint16_t value) { write_bus(address, value, 0xFFFF); }
void bus_w8(uint32_t address, uint8_t value) {
    write_bus(address, static_cast<uint16_t>((value << 8) | value), (address & 1) ? 0x00FF : 0xFF00);
}
uint16_t io_read_raw(uint32_t) { return 0xFFFF; }
void vx_bus_init() {}
