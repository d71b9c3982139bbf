// The sound board: a Z80 at 4 MHz stepped one clock cycle at a time, its
// memory and I/O decoding, the command and reply latches with the NMI, and a
// YM2610 at 8 MHz whose timers, interrupt and output samples are scheduled on
// the board's 24 MHz tick clock.
#include "board/sound.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/cores/ym2610.h"
#include "board/cores/z80.h"
#include "board/sound_board.h"
#include "board/state.h"
#include "board/timing.h"
#include "files/output.h"
#include "files/romset.h"
#include "files/syspath.h"

SoundBoard s;

int vx_audio_enabled;
uint32_t vx_notes[4];
uint8_t ym_addr[2];

FILE* vx_trace;
FILE* z80_trace;
int ym_trace;
int64_t z80_trace_from;
int64_t z80_trace_to;
int z80_trace_ready;
int vx_z80_skip_idle = 1;
int vx_z80_batch = 1;

namespace {

constexpr int64_t TICKS_PER_Z80_CYCLE = 6;
constexpr int64_t TICKS_PER_YM_CLOCK = 3;
constexpr int64_t TICKS_PER_SECOND = 24000000;
// The YM2610 timers are expired this many ticks ahead of the Z80's clock.
constexpr int64_t TIMER_LEAD = 12;
// Replies read this soon after a command bring the Z80 exactly up to date.
constexpr int64_t COMMAND_FRESH_CYCLES = 600;
// The SSG clock ledger counts in windows of 20 ms.
constexpr int64_t SSG_WINDOW_TICKS = 480000;
constexpr int64_t FIRST_SAMPLE_TICK = 439;

// The last reply value written to the --trace file.
int traced_reply = -1;

// The sound-command listeners, a fixed array so that a command costs no
// allocation.
VxSoundListener listeners[VX_SOUND_LISTENERS] = {};
int listener_count = 0;
int listeners_held = 0;

// The file behind z80_trace, and whether it could not be made.
OutputFile z80_trace_out;
bool z80_trace_failed = false;
bool ym_constructed = false;

// ---- Z80 register access ---------------------------------------------------

// The register pairs a watchdog reset leaves alone on this board.
constexpr Z80Reg KEPT_PAIRS[] = {Z80_AF,  Z80_BC,  Z80_DE,  Z80_HL,  Z80_IX, Z80_IY,
                                 Z80_SP,  Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2};
using KeptRegisters = std::array<uint16_t, std::size(KEPT_PAIRS)>;

KeptRegisters keep_registers(const Z80& cpu) {
    KeptRegisters k{};
    for (size_t i = 0; i < k.size(); ++i) k[i] = z80_get(cpu, KEPT_PAIRS[i]);
    return k;
}

void restore_registers(Z80& cpu, const KeptRegisters& k) {
    for (size_t i = 0; i < k.size(); ++i) z80_set(cpu, KEPT_PAIRS[i], k[i]);
}

// ---- traces ------------------------------------------------------------------

// Opens the Z80 trace named by QW_TRACE_Z80 ("file,start_us,end_us"), once.
void open_z80_trace() {
    z80_trace_ready = 1;
    const char* setting = env_text("QW_TRACE_Z80");
    if (!setting || !*setting) return;
    // "file,start_us,end_us": the file name whole, then up to two times.
    const size_t name_length = std::strcspn(setting, ",");
    const std::string name(setting, name_length);
    if (name.empty()) return;
    double from_us = 0.0;
    double to_us = 0.0;
    int fields = 1;
    if (setting[name_length] == ',') fields += std::sscanf(setting + name_length + 1, "%lf,%lf", &from_us, &to_us);
    if (fields < 1) fields = 1;
    // Times are microseconds; NaN, infinities and values past the tick
    // counter's range would not convert.
    constexpr double MAX_US = 3.0e17;
    if ((fields >= 2 && !(std::fabs(from_us) < MAX_US)) || (fields >= 3 && !(std::fabs(to_us) < MAX_US))) {
        std::fprintf(stderr, "sound: QW_TRACE_Z80 has a time out of range; no Z80 trace\n");
        return;
    }
    z80_trace_from = fields >= 2 ? static_cast<int64_t>(from_us * 24.0) : 0;
    z80_trace_to = fields >= 3 ? static_cast<int64_t>(to_us * 24.0)
                               : std::numeric_limits<int64_t>::max();
    ym_trace = env_text("QW_TRACE_YM") != nullptr;
    if (output_open(z80_trace_out, name.c_str()) == 0) {
        z80_trace = z80_trace_out.file;
    } else {
        std::fprintf(stderr, "sound: cannot open Z80 trace %s\n", name.c_str());
        z80_trace_failed = true;
    }
}

bool in_trace_window(int64_t tick) {
    return z80_trace && tick >= z80_trace_from && tick <= z80_trace_to;
}

}  // namespace

int vx_z80_trace_close(bool keep) {
    const bool failed = z80_trace_failed;
    z80_trace_failed = false;
    if (!z80_trace) return failed ? -1 : 0;
    z80_trace = nullptr;
    if (!keep) {
        output_abandon(z80_trace_out);
        return 0;
    }
    const std::string name = z80_trace_out.target;
    if (output_finish(z80_trace_out) == 0) return 0;
    std::fprintf(stderr, "sound: could not write the Z80 trace %s\n", name.c_str());
    return -1;
}

namespace {

// ---- memory and I/O ------------------------------------------------------------

// The Z80 program ROM as seen during one run: a power-of-two size.
struct Rom {
    const uint8_t* data;
    uint32_t mask;
};

Rom current_rom() {
    const uint32_t size = vx_roms.z80_size;
    if (size == 0 || vx_roms.z80.size() < size) return {nullptr, 0};
    return {vx_roms.z80.data(), size - 1};
}

// Where a ROM address below 0xF800 lands in the program ROM: the fixed
// first 32 KiB, then the four bank windows of 16, 8, 4 and 2 KiB.
inline uint32_t rom_offset(uint32_t address) {
    if (address < 0x8000) return address;
    if (address < 0xC000) return (uint32_t{s.bank[3]} << 14) | (address & 0x3FFF);
    if (address < 0xE000) return (uint32_t{s.bank[2]} << 13) | (address & 0x1FFF);
    if (address < 0xF000) return (uint32_t{s.bank[1]} << 12) | (address & 0x0FFF);
    return (uint32_t{s.bank[0]} << 11) | (address & 0x07FF);
}

inline uint8_t memory_read(const Rom& rom, uint16_t address) {
    if (address >= 0xF800) return s.z80_ram[address & 0x7FF];
    return rom.data ? rom.data[rom_offset(address) & rom.mask] : 0xFF;
}

// What reads return where no program ROM is loaded.
constexpr std::array<uint8_t, 2048> OPEN_BUS = [] {
    std::array<uint8_t, 2048> page{};
    page.fill(0xFF);
    return page;
}();

// The address space in 2 KiB pages as the bank registers map it now, the
// same bytes memory_read gives. A ROM too small to fill a page (its bytes
// would repeat inside one) is left to memory_read: false.
bool map_pages(const Rom& rom, Z80Memory& memory) {
    if (rom.data && (rom.mask & 0x7FF) != 0x7FF) return false;
    for (uint32_t page = 0; page < 31; ++page) {
        const uint32_t offset = rom_offset(page << 11);
        memory.read[page] = rom.data ? rom.data + (offset & rom.mask) : OPEN_BUS.data();
        memory.write[page] = nullptr;
    }
    memory.read[31] = s.z80_ram;
    memory.write[31] = s.z80_ram;
    return true;
}

// The page map for the current ROM and banks, rebuilt only when they have
// changed; null when the ROM cannot be paged.
struct PageMap {
    Z80Memory memory;
    const uint8_t* rom = nullptr;
    uint32_t mask = 0;
    uint8_t bank[4] = {};
    bool valid = false;
    bool usable = false;
};
PageMap page_map;

const Z80Memory* mapped_pages(const Rom& rom) {
    PageMap& m = page_map;
    if (!m.valid || m.rom != rom.data || m.mask != rom.mask || std::memcmp(m.bank, s.bank, 4) != 0) {
        m.usable = map_pages(rom, m.memory);
        m.rom = rom.data;
        m.mask = rom.mask;
        std::memcpy(m.bank, s.bank, 4);
        m.valid = true;
    }
    return m.usable ? &m.memory : nullptr;
}

// Counts the sound events a register write starts, then writes the chip.
void ym_port_write(uint8_t port, uint8_t value) {
    if ((port & 1) == 0) {
        ym_addr[(port >> 1) & 1] = value;
    } else if (port == 5) {
        const uint8_t r = ym_addr[0];
        if (r == 0x28 && value >= 0x10) {
            ++vx_notes[VX_NOTE_FM];
        } else if (r >= 8 && r <= 10 && (value & 0x1F) != 0) {
            ++vx_notes[VX_NOTE_SSG];
            s.ssg_clocks = 0;
        } else if (r == 0x10 && (value & 0x80)) {
            ++vx_notes[VX_NOTE_ADPCM_B];
        } else if (r <= 15) {
            s.ssg_clocks = 0;
        }
    } else if (port == 7) {
        if ((value & 0x3F) != 0 && (value & 0x80) == 0 && ym_addr[1] == 0)
            ++vx_notes[VX_NOTE_ADPCM_A];
    }
    ym_write(port & 3, value);
}

uint8_t io_read(uint16_t address) {
    const uint8_t p = static_cast<uint8_t>(address);
    if (p == 0x00) {
        s.command_pending = 0;
        return s.command;
    }
    if (p >= 0x04 && p <= 0x07) return ym_read(p & 3);
    if ((p & 0x0C) == 0x08) {
        // The bank registers latch the upper half of the port address.
        s.bank[p & 3] = static_cast<uint8_t>(address >> 8);
        return 0;
    }
    return 0;
}

void io_write(uint16_t address, uint8_t value) {
    const uint8_t p = static_cast<uint8_t>(address);
    if (z80_trace && ym_trace && in_trace_window(s.z80_time))
        std::fprintf(z80_trace, "%.3f %02X %02X\n", static_cast<double>(s.z80_time) / 24.0, p,
                     value);
    switch (p) {
        case 0x00: s.command = 0; break;
        case 0x04: case 0x05: case 0x06: case 0x07: ym_port_write(p, value); break;
        case 0x08: s.nmi_enabled = 1; break;
        case 0x0C:
            s.reply = value;
            if (vx_trace)
                std::fprintf(vx_trace, "%.3f RESP %02X\n", static_cast<double>(s.z80_time) / 24.0,
                             value);
            break;
        case 0x18: s.nmi_enabled = 0; break;
        default: break;
    }
}

// Answers an I/O request (IORQ) the last tick put on the pins.
uint64_t service_io(uint64_t pins) {
    const uint16_t address = z80_addr(pins);
    if (pins & Z80_M1) {
        // Interrupt acknowledge: an NMI latched during this instruction is
        // dropped, and nothing drives the bus.
        s.int_ack = 1;
        z80_discard_nmi(s.z80_regs);
        return z80_set_data(pins, 0xFF);
    }
    if (pins & Z80_RD) return z80_set_data(pins, io_read(address));
    if (pins & Z80_WR) io_write(address, z80_data(pins));
    return pins;
}

// ---- samples and timers ------------------------------------------------------

inline int16_t mix(int32_t fm, int32_t ssg) {
    constexpr float SCALE = 1.0f / 32768.0f;
    const float v = (static_cast<float>(fm) * SCALE * 0.98f +
                     static_cast<float>(ssg) * SCALE * 0.84f) * 32768.0f;
    if (v > 32767.0f) return 32767;
    return static_cast<int16_t>(std::max(-32768.0f, v));
}

// One sample from the chip, stored when audio is enabled.
void output_sample() {
    int32_t out[3];
    ym_generate(out);
    if (!vx_audio_enabled) return;
    int16_t* frame = s.ring[s.ring_write & (VX_RING_FRAMES - 1)];
    frame[0] = mix(out[0], out[2]);
    frame[1] = mix(out[1], out[2]);
    ++s.ring_write;
    if (s.ring_write - s.ring_read > VX_RING_FRAMES) s.ring_read = s.ring_write - (VX_RING_FRAMES - 1);
}

inline int64_t ssg_clocks_this_sample() { return (s.ssg_sample_count & 1) ? 4 : 5; }

void produce_sample(int64_t tick) {
    const int64_t window = tick / SSG_WINDOW_TICKS;
    if (window != s.ssg_window) {
        s.ssg_window = window;
        s.ssg_clocks = 0;
    }
    s.ssg_clocks += ssg_clocks_this_sample();
    ++s.ssg_sample_count;
    output_sample();
    // 55,555 samples a second on the 24 MHz clock: every 432 or 433 ticks.
    s.next_sample = static_cast<int64_t>(
        (s.sample_index * static_cast<uint64_t>(TICKS_PER_SECOND) + 48055554ull) /
            static_cast<uint64_t>(VX_SAMPLE_RATE) +
        6);
    ++s.sample_index;
}

// A stopped timer (-1) compares as the latest possible tick.
inline uint64_t timer_key(int t) { return static_cast<uint64_t>(s.ym_timer[t]); }
inline uint64_t earliest_timer() { return std::min(timer_key(0), timer_key(1)); }

void expire_timer(int t) {
    s.ym_time = s.ym_timer[t];
    s.ym_timer[t] = -1;
    ym_timer_expired(t);
}

// Timers due by `limit` (timer A first on a tie); expiring one may restart it.
void expire_timers_until(int64_t limit) {
    while (earliest_timer() <= static_cast<uint64_t>(limit))
        expire_timer(timer_key(0) <= timer_key(1) ? 0 : 1);
}

// The end of the Z80 clock cycle in which `tick` falls, given `limit` on a
// cycle boundary.
inline int64_t cycle_end(int64_t tick, int64_t limit) {
    const int64_t r = (limit - tick) % TICKS_PER_Z80_CYCLE;
    return tick + (r < 0 ? r + TICKS_PER_Z80_CYCLE : r);
}

// Samples and timers due by `limit` (a Z80 cycle boundary), in time order:
// on a tie the sample comes first, then timer A, then timer B. Each sees the
// Z80's time at the end of the cycle its tick falls in.
void process_events_until(int64_t limit) {
    for (;;) {
        const uint64_t timer = earliest_timer();
        const uint64_t sample = static_cast<uint64_t>(s.next_sample);
        if (sample <= timer) {
            if (s.next_sample > limit) return;
            s.z80_time = cycle_end(s.next_sample, limit);
            s.ym_time = s.next_sample;
            produce_sample(s.next_sample);
        } else {
            if (timer > static_cast<uint64_t>(limit)) return;
            s.z80_time = cycle_end(static_cast<int64_t>(timer), limit);
            expire_timer(timer_key(0) <= timer_key(1) ? 0 : 1);
        }
    }
}

void trace_instruction() {
    if (ym_trace || !z80_opdone(s.z80_regs) || !in_trace_window(s.z80_time)) return;
    std::fprintf(z80_trace, "C=%lld %04X:\n", static_cast<long long>(s.z80_time / 6),
                 z80_get(s.z80_regs, Z80_PC));
}

// The interrupt lines as the latches and the chip drive them, apart from
// the acknowledge rule applied per cycle.
struct Lines {
    uint64_t irq;   // Z80_INT or 0
    bool nmi;       // command waiting and NMI allowed
};

inline Lines current_lines() {
    return {s.ym_irq ? Z80_INT : 0, s.command_pending && s.nmi_enabled};
}

// Runs the Z80 clock cycle by clock cycle while a whole cycle fits before
// `end`, with the chip's timers and samples interleaved at their ticks.
//
// Only an I/O request and an expiring timer pass anything between the Z80
// and the chip: a sample changes neither the interrupt nor the timers, and
// the Z80 sees its effects (the ADPCM flags, the SSG clock ledger) only
// through a port. So the samples due are produced in one go just before
// each of those and on the way out, each at its own tick and in the same
// order with the timers as if they had been produced after every clock
// cycle. Between them the Z80 runs in batches inside the core (z80_run)
// with its memory mapped in pages; the cycle-by-cycle path serves traces
// and the few cycles after an interrupt acknowledge, when the NMI is held
// off until the instruction ends. What the loop needs of the latches and
// the timers is kept in locals and refreshed after each of those events.
void run_until(int64_t end) {
    if (!z80_trace_ready) open_z80_trace();
    if (s.z80_time + TICKS_PER_Z80_CYCLE > end) return;
    const bool tracing = z80_trace != nullptr;
    const Rom rom = current_rom();
    const bool batch = vx_z80_batch != 0;
    const Z80Memory* memory = tracing || !batch ? nullptr : mapped_pages(rom);
    int64_t t = s.z80_time;
    uint64_t pins = s.pins;
    Lines lines = current_lines();
    uint64_t timer_due = earliest_timer();

    // Samples and timers due by `tick`, in time order.
    auto catch_up = [&](int64_t tick) {
        if (std::min(static_cast<uint64_t>(s.next_sample), timer_due) > static_cast<uint64_t>(tick)) return;
        process_events_until(tick);
        lines = current_lines();
        timer_due = earliest_timer();
    };

    // The chip's notion of now is the start of the current Z80 cycle, or
    // the tick of the event being processed. It is only stored where the
    // chip can see it: before I/O, around events, and on the way out.
    do {
        if (timer_due <= static_cast<uint64_t>(t + TIMER_LEAD)) {
            catch_up(t);
            s.z80_time = t;
            expire_timers_until(t + TIMER_LEAD);
            s.ym_time = t;
            lines = current_lines();
            timer_due = earliest_timer();
        }
        // Cycles from here on that need nothing from the loop: each ends by
        // `end` and starts before a running timer's lead.
        int64_t room = end - t;
        if (timer_due != UINT64_MAX)
            room = std::min<int64_t>(room, static_cast<int64_t>(timer_due) - TIMER_LEAD - t + TICKS_PER_Z80_CYCLE - 1);

        if (tracing) {
            s.z80_time = t;
            trace_instruction();
        } else if (s.z80_regs.step < 2 && vx_z80_skip_idle) {
            // A halted Z80, or one spinning on JR $ until an interrupt, runs
            // whole repeats at once: the same state and pins as cycle by
            // cycle.
            const uint16_t pc = s.z80_regs.pc;
            const uint8_t op = memory_read(rom, pc);
            if (op == 0x18 || s.z80_regs.halted) {
                const uint8_t arg = memory_read(rom, static_cast<uint16_t>(pc + 1));
                const int cycles = z80_idle_period(s.z80_regs, lines.irq != 0, lines.nmi, op, arg);
                const int64_t n = cycles ? room / (cycles * TICKS_PER_Z80_CYCLE) : 0;
                if (n > 0) {
                    s.int_ack = 0;
                    pins = z80_idle_skip(s.z80_regs, (pins & ~(Z80_INT | Z80_NMI)) | lines.irq,
                                         static_cast<uint32_t>(n), op, arg);
                    t += n * cycles * TICKS_PER_Z80_CYCLE;
                    continue;
                }
            }
        }

        bool io = false;
        if (memory && !s.int_ack) {
            uint32_t ran = static_cast<uint32_t>(std::min<int64_t>(room / TICKS_PER_Z80_CYCLE, UINT32_MAX));
            const uint64_t in = (pins & ~(Z80_INT | Z80_NMI)) | lines.irq | (lines.nmi ? Z80_NMI : 0);
            pins = z80_run(s.z80_regs, in, *memory, ran);
            t += static_cast<int64_t>(ran) * TICKS_PER_Z80_CYCLE;
            io = (pins & Z80_IORQ) != 0;
        } else {
            // An acknowledge cycle holds the NMI off until the instruction ends.
            uint64_t in = (pins & ~(Z80_INT | Z80_NMI)) | lines.irq;
            bool nmi = lines.nmi;
            if (s.int_ack) {
                if (z80_opdone(s.z80_regs))
                    s.int_ack = 0;
                else
                    nmi = false;
            }
            if (nmi) in |= Z80_NMI;
            pins = z80_tick(s.z80_regs, in);
            t += TICKS_PER_Z80_CYCLE;
            if (pins & Z80_MREQ) {
                const uint16_t address = z80_addr(pins);
                if (pins & Z80_RD)
                    pins = z80_set_data(pins, memory_read(rom, address));
                else if ((pins & Z80_WR) && address >= 0xF800)
                    s.z80_ram[address & 0x7FF] = z80_data(pins);
            } else {
                io = (pins & Z80_IORQ) != 0;
            }
        }
        if (io) {
            // The request belongs to the cycle that has just run.
            const int64_t at = t - TICKS_PER_Z80_CYCLE;
            catch_up(at);
            s.z80_time = at;
            s.ym_time = at;
            pins = service_io(pins);
            if (memory) memory = mapped_pages(rom);  // a bank register may have moved
            lines = current_lines();
            timer_due = earliest_timer();
        }
        // A timer started too short for its lead expires after the cycle.
        if (timer_due <= static_cast<uint64_t>(t) || !batch) catch_up(t);
    } while (t + TICKS_PER_Z80_CYCLE <= end);
    catch_up(t);

    // Events of the last cycle come after its start; otherwise the chip's
    // time is that start.
    s.ym_time = std::max(s.ym_time, t - TICKS_PER_Z80_CYCLE);
    s.z80_time = t;
    s.pins = pins;
}

}  // namespace

// ---- the YM2610's requests ---------------------------------------------------

void vx_ym_timer(int timer, int32_t duration_clocks) {
    s.ym_timer[timer & 1] =
        duration_clocks < 0 ? -1 : s.ym_time + TICKS_PER_YM_CLOCK * duration_clocks;
}

void vx_ym_busy_until(int32_t clocks) { s.ym_busy_until = s.ym_time + TICKS_PER_YM_CLOCK * clocks; }

bool vx_ym_busy() { return s.ym_time < s.ym_busy_until; }

void vx_ym_irq(int asserted) { s.ym_irq = asserted ? 1 : 0; }

uint8_t vx_ym_rom(int access_class, uint32_t address) {
    if (access_class != YM_ACCESS_ADPCM_A && access_class != YM_ACCESS_ADPCM_B) return 0;
    const uint32_t a = address & 0xFFFFFF;
    const size_t size = std::min<size_t>(vx_roms.adpcm_size, vx_roms.adpcm.size());
    return a < size ? vx_roms.adpcm[a] : 0;
}

// ---- lifecycle -------------------------------------------------------------------

void vx_sound_init() {
    if (!ym_constructed) {
        ym_core_init();
        ym_constructed = true;
    }
    std::memset(&s, 0, sizeof s);
    s.pins = z80_init(s.z80_regs);
    restore_registers(s.z80_regs, KeptRegisters{});
    z80_set(s.z80_regs, Z80_WZ, 0);
    s.bank[0] = 0x1E;
    s.bank[1] = 0x0E;
    s.bank[2] = 0x06;
    s.bank[3] = 0x02;
    s.ym_timer[0] = s.ym_timer[1] = -1;
    s.next_sample = FIRST_SAMPLE_TICK;
    ym_addr[0] = ym_addr[1] = 0;
    traced_reply = -1;
    ym_reset();
}

void vx_sound_reset() {
    const KeptRegisters kept = keep_registers(s.z80_regs);
    s.pins = z80_reset(s.z80_regs);
    restore_registers(s.z80_regs, kept);
    s.command_pending = 0;
    s.nmi_enabled = 0;
    s.ym_irq = 0;
    s.ym_timer[0] = s.ym_timer[1] = -1;
    s.ym_busy_until = 0;
    ym_reset();

    // The chip's reset silences the SSG; bring its clock-driven state
    // forward by what has elapsed in the current window.
    const int64_t c = ssg_clocks_this_sample();
    int64_t k = 0;
    if (s.z80_time / SSG_WINDOW_TICKS == s.ssg_window)
        k = s.ssg_clocks;
    else
        s.ssg_clocks = 0;
    if (k > c) ym_ssg_clock(static_cast<int>(k - c));
    ++s.ssg_sample_count;
    s.ssg_clocks = k + c;
    output_sample();
}

// ---- the 68000's side --------------------------------------------------------------

void vx_sound_until(int64_t t) { run_until(2 * t); }

int64_t vx_sound_next_event() {
    const uint64_t t = earliest_timer();
    if (t > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return (static_cast<int64_t>(t) + 1) >> 1;
}

void vx_sound_command(uint8_t byte, int64_t t) {
    if (vx_trace) {
        const int64_t c = vx_cpu.cycles;
        std::fprintf(vx_trace, "%.3f f=%llu line=%lld pc=%06X CMD %02X\n",
                     static_cast<double>(c) / 12.0,
                     static_cast<unsigned long long>(vx.frame_counter),
                     static_cast<long long>((c - vx.frame_base) / VX_CYCLES_PER_LINE), vx_cpu.pc,
                     byte);
    }
    run_until(2 * t - 7);
    s.command = byte;
    s.command_pending = 1;
    s.command_fresh_until = vx_cpu.cycles + COMMAND_FRESH_CYCLES;
    if (listeners_held == 0)
        for (int i = 0; i < listener_count; ++i) listeners[i](byte);
}

int vx_sound_listen(VxSoundListener listener) {
    if (!listener) return -1;
    if (vx_sound_listening(listener)) return 0;
    if (listener_count == VX_SOUND_LISTENERS) return -1;
    listeners[listener_count++] = listener;
    return 0;
}

void vx_sound_unlisten(VxSoundListener listener) {
    for (int i = 0; i < listener_count; ++i)
        if (listeners[i] == listener) {
            for (int k = i + 1; k < listener_count; ++k) listeners[k - 1] = listeners[k];
            listeners[--listener_count] = nullptr;
            return;
        }
}

int vx_sound_listening(VxSoundListener listener) {
    for (int i = 0; i < listener_count; ++i)
        if (listeners[i] == listener) return 1;
    return 0;
}

void vx_sound_listeners_hold() { ++listeners_held; }

void vx_sound_listeners_release() {
    if (listeners_held > 0) --listeners_held;
}

uint8_t vx_sound_reply() {
    const int64_t c = vx_cpu.cycles;
    if (c <= s.command_fresh_until) {
        run_until(2 * c);
    } else {
        const int64_t limit = vx_next_limit();
        if (c - 8 >= limit) run_until(2 * limit);
    }
    if (vx_trace && s.reply != traced_reply) {
        std::fprintf(vx_trace, "%.3f VISTO %02X\n", static_cast<double>(c) / 12.0, s.reply);
        traced_reply = s.reply;
    }
    return s.reply;
}

void vx_sound_only_command(uint8_t byte) {
    vx_cpu.cycles = s.z80_time / 2;
    vx_sound_command(byte, vx_cpu.cycles);
}

void vx_sound_only_advance(int64_t cycles) { run_until(2 * (s.z80_time / 2 + cycles)); }

size_t vx_audio_read(int16_t* buffer, size_t capacity) {
    size_t n = 0;
    while (n < capacity && s.ring_read != s.ring_write) {
        const int16_t* frame = s.ring[s.ring_read & (VX_RING_FRAMES - 1)];
        buffer[2 * n] = frame[0];
        buffer[2 * n + 1] = frame[1];
        ++s.ring_read;
        ++n;
    }
    return n;
}

// ---- snapshots ---------------------------------------------------------------------

void vx_sound_state(StateStream& stream) {
    vx_state_block(stream, &s, sizeof s);
    const bool loading = stream.data && !stream.saving;
    // Samples waiting when the snapshot was taken are not played again.
    if (loading) s.ring_read = s.ring_write;

    const size_t ym_size = ym_state_size();
    uint32_t stored = static_cast<uint32_t>(ym_size);
    vx_state_block(stream, &stored, sizeof stored);
    if (stream.data && stream.pos + ym_size <= stream.size) {
        if (stream.saving)
            ym_state_save(stream.data + stream.pos);
        else if (stored == ym_size)
            ym_state_load(stream.data + stream.pos);
    }
    stream.pos += ym_size;
}
