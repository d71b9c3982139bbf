// The 68000's address decoder. Decoding is one switch on address bits 20-23
// and direct indexing into the board's arrays; only the writes whose timing
// the game can observe (video chip, system latch, palette, watchdog, sound
// command) consult the scheduler. There are no bus errors: an access that
// hits no device is counted, reads give 0xFFFF and writes are dropped.
#include "board/bus.h"

#include <cinttypes>

#include "board/board.h"
#include "board/cores/m68k.h"
#include "board/cores/m68k_timing.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/timing.h"
#include "board/video.h"
#include "files/romset.h"

ForcedRead vx_forced_read[6];
uint32_t vx_hook_word;
void (*vx_on_hook_write)(uint16_t, uint16_t);
uint32_t vx_watch_write;
void (*vx_before_input_read)(uint32_t);
FILE* vx_trace_io;
FILE* vx_trace_reads;
int64_t vx_trace_from;
int64_t vx_trace_to;

namespace {

// The watchdog counts 1,622,011 cycles from the moment of a kick.
constexpr int64_t WATCHDOG_KICK = 1622011;
// After a reset the first deadline is four cycles further (the kick's own
// timing offset does not apply).
constexpr int64_t WATCHDOG_START = 1622015;

// The instruction that made the last timed write and how many timed writes
// it has made so far (a MOVE.L or MOVEM writes several words at distinct
// moments).
int64_t timed_insn_start = INT64_MIN;
int timed_count = 0;

inline uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// ROM words; reads past the loaded data give open bus. The sum is taken
// wide, so that no base and offset can wrap around to the start.
inline uint16_t program_word(uint64_t offset) {
    const auto& program = vx_roms.program;
    if (offset + 1 < program.size()) return word_at(program.data() + offset);
    return 0xFFFF;
}

inline uint16_t bios_word(uint64_t offset) {
    const auto& bios = vx_roms.bios;
    if (offset + 1 < bios.size()) return word_at(bios.data() + offset);
    return 0xFFFF;
}

inline bool trace_window() {
    return vx_cpu.cycles >= vx_trace_from && vx_cpu.cycles <= vx_trace_to;
}

// The moment within the current instruction at which this write reaches
// the bus. The runtime has already charged the whole instruction, so the
// cycle counter holds its end; the write happens a fixed distance before.
int64_t timed_write_time() {
    const CpuState& cpu = vx_cpu;
    if (cpu.insn_start != timed_insn_start) {
        timed_insn_start = cpu.insn_start;
        timed_count = 0;
    }
    const int n = timed_count++;
    return m68k::write_time(cpu.opcode, n, cpu.insn_start, cpu.cycles);
}

void trace_write(uint32_t b, uint16_t value, uint16_t mask) {
    if (vx_trace_io && trace_window())
        std::fprintf(vx_trace_io, "%.3f pc=%06X %06X %04X/%04X\n", static_cast<double>(vx_cpu.cycles) / 12.0,
                     vx_cpu.pc, b, value & mask, mask);
}

inline void store_bytes(uint8_t* p, uint16_t value, uint16_t mask) {
    if (mask >= 0x100) p[0] = static_cast<uint8_t>(value >> 8);
    if (mask & 0xFF) p[1] = static_cast<uint8_t>(value);
}

uint16_t forced(uint32_t b, uint16_t value) {
    const uint32_t pc = vx_cpu.pc;
    if (pc > 0xBFFFFF) return value;
    for (const ForcedRead& slot : vx_forced_read) {
        if (!slot.enabled || slot.address != b) continue;
        if (slot.pc_to != 0 && (pc < slot.pc_from || pc > slot.pc_to)) continue;
        value = static_cast<uint16_t>((value & ~slot.mask) | slot.value);
    }
    return value;
}

uint8_t status_byte() {
    const BoardInputs& in = vx.inputs;
    uint8_t low;
    if (in.raw_mode) {
        low = in.raw_status & 0x3F;
    } else {
        low = 0x1C;
        if (!(in.control[0] & 4)) low |= 1;
        if (!(in.control[1] & 4)) low |= 2;
    }
    return static_cast<uint8_t>((vx_rtc_data() << 7) | (vx_rtc_tp() << 6) | low);
}

uint8_t control_byte() {
    const BoardInputs& in = vx.inputs;
    if (in.raw_mode) return in.raw_control;
    const unsigned pressed = (in.control[0] & 3) | ((in.control[1] & 3) << 2);
    return static_cast<uint8_t>(0xFF & ~pressed);
}

// What the core's fetch pages were built from.
struct FetchSource {
    const uint8_t* program;
    size_t program_size;
    const uint8_t* bios;
    size_t bios_size;
    uint8_t cart_vectors;
};
FetchSource fetch_source;

// The first page holds the vectors, which come from the BIOS until the
// cartridge's are switched in; the program words after them then take the
// bus path too.
void fetch_first_page() {
    const auto& program = vx_roms.program;
    m68k_fetch_page[0] = vx.cart_vectors && M68K_FETCH_PAGE_BYTES <= program.size() ? program.data() : nullptr;
    fetch_source.cart_vectors = vx.cart_vectors;
}

void latch_write(uint32_t b) {
    const uint8_t level = (b >> 4) & 1;
    switch ((b >> 1) & 7) {
    case 0: vx.shadow = level; break;
    case 1:
        vx.cart_vectors = level;
        fetch_first_page();
        break;
    case 5: vx.cart_fix = level; break;
    case 6: vx.backup_unlocked = level; break;
    case 7: vx.palette_bank = level; break;
    default: break;
    }
}

void io_write(uint32_t b, uint16_t value, uint16_t mask) {
    const bool low = (mask & 0xFF) != 0;
    const bool high = mask >= 0x100;
    switch ((b >> 17) & 7) {
    case 0:  // watchdog
        if (low) vx.watchdog_deadline = timed_write_time() + WATCHDOG_KICK;
        break;
    case 1:  // sound command latch
        if (high) vx_sound_command(static_cast<uint8_t>(value >> 8), timed_write_time() - 3);
        break;
    case 2:
    case 3: ++vx.unmapped_writes; break;
    case 4:  // calendar chip lines
        if (low && (b & 0xF0) == 0x50) vx_rtc_write(static_cast<uint8_t>(value));
        break;
    case 5:
        if (low) latch_write(b);
        break;
    case 6:
        if (mask == 0xFFFF)
            vx_video_write((b >> 1) & 7, value);
        else if (mask != 0x00FF)  // a high-byte write reaches both halves
            vx_video_write((b >> 1) & 7, static_cast<uint16_t>((value & 0xFF00) | (value >> 8)));
        // A raster timer started by this write may fire before whatever the
        // runtime planned to look at next: let it look then, so the
        // interrupt comes on time instead of at the next line.
        rc_look_by(vx.timer_next);
        break;
    default: ++vx.unmapped_writes; break;
    }
}

}  // namespace

uint16_t io_read_raw(uint32_t address) {
    const uint32_t b = address & 0xFFFFFE;
    if (vx_before_input_read) vx_before_input_read(b);
    const BoardInputs& in = vx.inputs;
    switch ((b >> 17) & 7) {
    case 0:
        if (b & 0x80) return static_cast<uint16_t>(0xFF00 | (in.raw_mode ? in.raw_test_port : in.test_port));
        return static_cast<uint16_t>(((in.raw_mode ? in.raw_player1 : static_cast<uint8_t>(~in.player[0])) << 8) |
                                     in.dip);
    case 1: {
        const uint8_t reply = vx_sound_reply();
        return static_cast<uint16_t>((reply << 8) | status_byte());
    }
    case 2:
        return static_cast<uint16_t>(((in.raw_mode ? in.raw_player2 : static_cast<uint8_t>(~in.player[1])) << 8) |
                                     0xFF);
    case 4: return static_cast<uint16_t>((control_byte() << 8) | 0xFF);
    case 6: return vx_video_read((b >> 1) & 3);
    default: ++vx.unmapped_reads; return 0xFFFF;
    }
}

uint16_t bus_r16(uint32_t address) {
    const uint32_t b = address & 0xFFFFFE;
    switch (b >> 20) {
    case 0x0:
        if (b < 0x80 && !vx.cart_vectors) return bios_word(b);
        return program_word(b);
    case 0x1: {
        const uint16_t value = word_at(vx.ram + (b & 0xFFFE));
        return forced(b, value);
    }
    case 0x2: return program_word(uint64_t{vx.bank_base} + (b & 0xFFFFE));
    case 0x3: {
        const uint16_t value = io_read_raw(b);
        if (vx_trace_reads && ((b >> 17) & 7) != 1 && b < 0x3A0000 && trace_window())
            std::fprintf(vx_trace_reads, "%.3f pc=%06X %06X %04X\n", static_cast<double>(vx_cpu.cycles) / 12.0,
                         vx_cpu.pc, b, value);
        return value;
    }
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7: return vx.palette[vx.palette_bank * 4096 + ((b >> 1) & 0xFFF)];
    case 0xC: return bios_word(b & 0x1FFFE);
    case 0xD: return word_at(vx.backup_ram + (b & 0xFFFE));
    default: ++vx.unmapped_reads; return 0xFFFF;
    }
}

uint8_t bus_r8(uint32_t address) {
    const uint16_t word = bus_r16(address);
    return static_cast<uint8_t>((address & 1) ? word : word >> 8);
}

void write_bus(uint32_t address, uint16_t value, uint16_t mask) {
    const uint32_t b = address & 0xFFFFFE;
    if (b == vx_watch_write)
        std::printf("W f=%" PRIu64 " pc=%06X a=%06X v=%04X mask=%04X\n", vx.frame_counter, vx_cpu.pc, b, value, mask);

    const uint32_t area = b >> 20;
    if ((b >= 0x3A0000 && b < 0x3E0000) || (area >= 4 && area <= 7)) {
        // Bring the board up to the moment of the write before it takes
        // effect, so a raster effect lands on the right line.
        const int64_t w = timed_write_time();
        if (vx_next_limit() <= w - 4) vx_catch_up(w - 4);
    }

    switch (area) {
    case 0x1: {
        uint8_t* p = vx.ram + (b & 0xFFFE);
        if (b == vx_hook_word && vx_on_hook_write) {
            const uint16_t old_word = word_at(p);
            store_bytes(p, value, mask);
            vx_on_hook_write(old_word, word_at(p));
        } else {
            store_bytes(p, value, mask);
        }
        break;
    }
    case 0x2:
        if (b >= 0x2FFFF0) {
            const uint32_t candidate = 0x100000u * ((value & 7) + 1);
            vx.bank_base = candidate < vx_roms.program.size() ? candidate : 0x100000u;
        } else {
            ++vx.unmapped_writes;
        }
        break;
    case 0x3:
        trace_write(b, value, mask);
        io_write(b, value, mask);
        break;
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7: {
        trace_write(b, value, mask);
        const int index = vx.palette_bank * 4096 + ((b >> 1) & 0xFFF);
        const uint16_t entry = static_cast<uint16_t>((vx.palette[index] & ~mask) | (value & mask));
        vx_palette_write(index, entry);
        break;
    }
    case 0xD:
        if (vx.backup_unlocked) store_bytes(vx.backup_ram + (b & 0xFFFE), value, mask);
        break;
    default: ++vx.unmapped_writes; break;
    }
}

void bus_w16(uint32_t address, uint16_t value) { write_bus(address, value, 0xFFFF); }

void bus_w8(uint32_t address, uint8_t value) {
    write_bus(address, static_cast<uint16_t>((value << 8) | value), (address & 1) ? 0x00FF : 0xFF00);
}

void vx_bus_init() {
    vx.bank_base = 0x100000;
    vx.shadow = 0;
    vx.cart_vectors = 0;
    vx.cart_fix = 0;
    vx.backup_unlocked = 0;
    vx.palette_bank = 0;
    vx.inputs.dip = 0xFF;
    vx.inputs.test_port = 0x80;
    vx.watchdog_deadline = vx_cpu.cycles + WATCHDOG_START;
    bus_fetch_pages();
}

void bus_fetch_pages() {
    // Only whole pages the ROM fills: words past its end read as open bus.
    const auto& program = vx_roms.program;
    const auto& bios = vx_roms.bios;
    for (uint32_t page = 0; page < M68K_FETCH_PAGES; ++page) {
        const uint32_t address = page << M68K_FETCH_PAGE_BITS;
        const uint8_t* bytes = nullptr;
        if (address < 0x100000) {
            if (address + M68K_FETCH_PAGE_BYTES <= program.size()) bytes = program.data() + address;
        } else if ((address >> 20) == 0xC) {
            const uint32_t offset = address & 0x1FFFF;
            if (offset + M68K_FETCH_PAGE_BYTES <= bios.size()) bytes = bios.data() + offset;
        }
        m68k_fetch_page[page] = bytes;
    }
    fetch_source = {program.data(), program.size(), bios.data(), bios.size(), vx.cart_vectors};
    fetch_first_page();
}

void bus_fetch_check() {
    const auto& program = vx_roms.program;
    const auto& bios = vx_roms.bios;
    if (fetch_source.program != program.data() || fetch_source.program_size != program.size() ||
        fetch_source.bios != bios.data() || fetch_source.bios_size != bios.size())
        bus_fetch_pages();
    else if (fetch_source.cart_vectors != vx.cart_vectors)
        fetch_first_page();
}

// The 68000 core's view of memory.
uint8_t m68k_read_memory_8(uint32_t address) { return bus_r8(address); }
uint16_t m68k_read_memory_16(uint32_t address) { return bus_r16(address); }
uint32_t m68k_read_memory_32(uint32_t address) {
    const uint32_t high = bus_r16(address);
    return (high << 16) | bus_r16(address + 2);
}
void m68k_write_memory_8(uint32_t address, uint8_t value) { bus_w8(address, value); }
void m68k_write_memory_16(uint32_t address, uint16_t value) { bus_w16(address, value); }
void m68k_write_memory_32(uint32_t address, uint32_t value) {
    bus_w16(address, static_cast<uint16_t>(value >> 16));
    bus_w16(address + 2, static_cast<uint16_t>(value));
}

// The RESET instruction pulses the board's reset line to the peripherals;
// nothing on this board's 68000 side reacts to it.
void m68k_reset_instruction() {}
