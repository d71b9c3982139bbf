// The 68000 execution runtime. Each step is either a translated function
// registered for the current address or one instruction of the interpreter
// core, charged with the board's cycle accounting. Events and interrupts are
// only looked at when the cycle counter reaches rc_cycle_limit or a pending
// interrupt is above the mask, so the per-step path is a compare, a table
// index and the core's own work.
#include "board/runtime.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/cores/m68k.h"
#include "board/cores/m68k_timing.h"
#include "board/rc_cycles.h"
#include "board/sound.h"
#include "board/timing.h"
#include "files/romset.h"

RcFunction table_p1[524288];
RcFunction table_bios[65536];
int rc_interpreter_only;
int cpu_turbo;
int64_t rc_cycle_limit = std::numeric_limits<int64_t>::max();
int rc_exit;
int rc_irq_level;
void (*rc_trace)(const CpuState& cpu);
uint64_t rc_recompiled_steps;
uint64_t rc_interpreted_steps;
uint32_t vx_pc_vblank;

namespace {

void take_interrupt(CpuState& cpu, int level) {
    if (level == 1) vx_pc_vblank = cpu.pc;
    const uint16_t old_sr = cpu_sr(cpu);
    if (!cpu.supervisor) {
        cpu.usp = cpu.a[7];
        cpu.a[7] = cpu.ssp;
        cpu.supervisor = 1;
    }
    cpu.a[7] -= 4;
    bus_w16(cpu.a[7], static_cast<uint16_t>(cpu.pc >> 16));
    bus_w16(cpu.a[7] + 2, static_cast<uint16_t>(cpu.pc));
    cpu.a[7] -= 2;
    bus_w16(cpu.a[7], old_sr);
    cpu.ssp = cpu.a[7];
    cpu.trace = 0;
    cpu.int_mask = static_cast<uint8_t>(level);
    const uint32_t vector = 0x60 + 4 * static_cast<uint32_t>(level);
    cpu.pc = ((static_cast<uint32_t>(bus_r16(vector)) << 16) | bus_r16(vector + 2)) & 0xFFFFFF;
    cpu.opcode = 0x4E75;
    cpu.insn_start = cpu.cycles;
    cpu.stopped = 0;
    // The autovector acknowledge waits for the 10-cycle E clock, whose
    // phase counts from the last reset.
    int64_t h = (cpu.cycles - vx.last_reset_cycle + 10) % 10;
    if (h < 0) h += 10;
    cpu.cycles += ((h < 7 ? 10 : 20) - h + 45) >> cpu_turbo;
}

// Per opcode, in one load: the core's base count, and the correction when
// the opcode alone settles it. Only the few opcodes whose correction
// depends on their operands (MULS, DIVU, DIVS, BCHG/BCLR/BSET on a
// register) call out per step.
struct StepEntry {
    uint16_t base;
    int8_t k;
    uint8_t operand_dependent;
};
StepEntry step_table[65536];

// The opcode fetch, with direct reads where code normally runs (program
// and BIOS ROM); anything else goes through the bus.
inline uint16_t fetch_opcode(uint32_t pc) {
    const std::vector<uint8_t>* region = nullptr;
    uint32_t offset = pc;
    if (pc < 0x100000) {
        if (pc >= 0x80 || vx.cart_vectors) region = &vx_roms.program;
    } else if ((pc >> 20) == 0xC) {
        region = &vx_roms.bios;
        offset = pc & 0x1FFFE;
    }
    if (region && offset + 1 < region->size()) {
        const uint8_t* p = region->data() + offset;
        return static_cast<uint16_t>((p[0] << 8) | p[1]);
    }
    return bus_r16(pc);
}

// One interpreted instruction.
[[gnu::always_inline]] inline uint32_t interpret(CpuState& cpu) {
    const uint16_t opcode = fetch_opcode(cpu.pc);
    const StepEntry entry = step_table[opcode];
    const int base = entry.base;
    const int k = entry.operand_dependent ? rc_cycle_correction(cpu, opcode) : entry.k;
    const int turbo = cpu_turbo;
    cpu.opcode = opcode;
    cpu.insn_start = cpu.cycles;
    // Charge the expected whole cost first: the bus times the instruction's
    // writes back from its end.
    cpu.cycles += (base + k) >> turbo;
    const int used = m68k_execute_fetched(cpu, opcode);
    cpu.cycles += (used >> turbo) - (base >> turbo);
    cpu.pc &= 0xFFFFFF;
    // The stack pointer of the current mode mirrors A7 after every step, so
    // a saved machine never holds a stale one.
    if (cpu.supervisor) cpu.ssp = cpu.a[7];
    else cpu.usp = cpu.a[7];
    return cpu.pc;
}

// Earliest raise time among the pending levels the mask admits.
int64_t admitted_raise(const CpuState& cpu, int64_t limit) {
    for (int level = 1; level <= 3; ++level)
        if (vx.irq_pending[level - 1] && cpu.int_mask < level) limit = std::min(limit, irq_since[level]);
    return limit;
}

// The cycle within the last instruction (cpu.opcode, started at
// cpu.insn_start, ending at cpu.cycles) at which the 68000 sampled its
// interrupt lines: an interrupt raised later is taken after the next one.
int64_t rc_sample_point(const CpuState& cpu) {
    return m68k::sample_point(cpu.opcode, cpu.insn_start, cpu.cycles);
}

}  // namespace

void program_register() {}

int rc_register(uint32_t address, RcFunction function) {
    address &= 0xFFFFFF;
    if (address < 0x100000) {
        table_p1[address / 2] = function;
        return static_cast<int>(address / 2);
    }
    if (address >= 0xC00000 && address < 0xC20000) {
        table_bios[(address - 0xC00000) / 2] = function;
        return static_cast<int>((address - 0xC00000) / 2);
    }
    return static_cast<int>(address);
}

RcFunction rc_lookup(uint32_t address) {
    if (address & 1) return nullptr;
    if (address < 0x100000) return table_p1[address / 2];
    if (address >= 0xC00000 && address < 0xC20000) return table_bios[(address - 0xC00000) / 2];
    return nullptr;
}

int64_t rc_event(CpuState& cpu) {
    int64_t g;
    for (;;) {
        g = vx_next_limit();
        if (cpu.cycles >= g) {
            vx_sound_until(g);
            if (process_event(g)) {
                rc_exit = 1;
                break;
            }
            continue;
        }
        const int64_t t = rc_sample_point(cpu);
        int m = 0;
        for (int level = 3; level >= 1; --level) {
            if (vx.irq_pending[level - 1] && irq_since[level] <= t) {
                m = level;
                break;
            }
        }
        if (cpu.int_mask < m) {
            take_interrupt(cpu, m);
            continue;
        }
        if (!cpu.stopped) break;
        // Stopped: time jumps to the next moment something can happen.
        cpu.cycles = std::max(cpu.cycles + 1, admitted_raise(cpu, g));
    }
    rc_cycle_limit = admitted_raise(cpu, g);
    return rc_cycle_limit;
}

namespace {

// One runtime step; rc_run and rc_call loop over it without a call per step.
[[gnu::always_inline]] inline void step(CpuState& cpu) {
    if (cpu.cycles >= rc_cycle_limit || rc_irq_level > cpu.int_mask) {
        rc_event(cpu);
        if (rc_exit) return;
    }
    if (cpu.stopped) {
        cpu.cycles = rc_cycle_limit;
        return;
    }
    cpu.pc &= 0xFFFFFF;
    if (rc_trace) rc_trace(cpu);
    if (!rc_interpreter_only && !(cpu.pc & 1) && cpu.cycles < rc_cycle_limit) {
        RcFunction function = nullptr;
        if (cpu.pc < 0x100000)
            function = table_p1[cpu.pc >> 1];
        else if ((cpu.pc & 0xFE0000) == 0xC00000)
            function = table_bios[(cpu.pc - 0xC00000) >> 1];
        if (function) {
            ++rc_recompiled_steps;
            function(cpu);
            return;
        }
    }
    ++rc_interpreted_steps;
    interpret(cpu);
}

}  // namespace

void rc_step(CpuState& cpu) { step(cpu); }

void rc_look_by(int64_t t) {
    if (t >= 0 && t < rc_cycle_limit) rc_cycle_limit = t;
}

void rc_run(CpuState& cpu) {
    while (!rc_exit) step(cpu);
}

int rc_call(CpuState& cpu, uint32_t target, uint32_t return_address) {
    const uint32_t base = cpu.a[7] + 4;
    cpu.pc = target & 0xFFFFFF;
    for (;;) {
        if (cpu.pc == return_address && cpu.a[7] == base) return 1;
        if (rc_exit || cpu.a[7] > base) return 0;
        step(cpu);
    }
}

void rc_interpreter_init() {
    m68k_init();
    for (uint32_t op = 0; op < 65536; ++op) {
        const uint16_t opcode = static_cast<uint16_t>(op);
        const int k = rc_opcode_correction(opcode);
        const bool dependent = k == RC_OPERAND_DEPENDENT;
        step_table[op] = {static_cast<uint16_t>(m68k_cycles(opcode)), static_cast<int8_t>(dependent ? 0 : k),
                          static_cast<uint8_t>(dependent)};
    }
}

uint32_t rc_interpreter_step(CpuState& cpu) { return interpret(cpu); }
