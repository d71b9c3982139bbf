// The 68000 execution runtime. Each step is either a translated function
// registered for the current address or one instruction of the interpreter
// core, charged with the board's cycle accounting. Events and interrupts are
// only looked at when the cycle counter reaches rc_cycle_limit or a pending
// interrupt is above the mask, so the per-step path is two compares and the
// core's own work.
#include "board/runtime.h"

#include <algorithm>
#include <limits>

#include "board/board.h"
#include "board/bus.h"
#include "board/cores/m68k.h"
#include "board/cores/m68k_timing.h"
#include "board/irq.h"
#include "board/rc_cycles.h"
#include "board/sound.h"
#include "board/timing.h"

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

// The number of translated functions registered: while there are none, no
// step needs to consult the registry, whatever rc_interpreter_only says.
unsigned registry_used;

void registry_store(RcFunction& entry, RcFunction function) {
    registry_used += static_cast<unsigned>(function != nullptr) - static_cast<unsigned>(entry != nullptr);
    entry = function;
}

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
        registry_store(table_p1[address / 2], function);
        return static_cast<int>(address / 2);
    }
    if (address >= 0xC00000 && address < 0xC20000) {
        registry_store(table_bios[(address - 0xC00000) / 2], function);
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
        const int m = vx_irq_sampled(rc_sample_point(cpu));
        if (cpu.int_mask < m) {
            take_interrupt(cpu, m);
            continue;
        }
        if (!cpu.stopped) break;
        // Stopped: time jumps to the next moment something can happen.
        cpu.cycles = std::max(cpu.cycles + 1, vx_irq_admitted(cpu.int_mask, g));
    }
    rc_cycle_limit = vx_irq_admitted(cpu.int_mask, g);
    return rc_cycle_limit;
}

namespace {

// The core wrote the status register, stopped or halted. If that admits a
// pending interrupt or stops the processor, the next step must take the
// slow path, which then runs exactly as if it had been checked on every
// step: the limit is parked and LOOK_NOW put in its place until then.
constexpr int64_t LOOK_NOW = std::numeric_limits<int64_t>::min();
int64_t parked_limit;

void status_changed(const CpuState& cpu) {
    if ((rc_irq_level > cpu.int_mask || cpu.stopped) && rc_cycle_limit != LOOK_NOW) {
        parked_limit = rc_cycle_limit;
        rc_cycle_limit = LOOK_NOW;
    }
}

// The registered translated function for the current address, if any (only
// while the registry is consulted and the cycle is before the limit).
RcFunction translated(const CpuState& cpu) {
    if ((cpu.pc & 1) || cpu.cycles >= rc_cycle_limit) return nullptr;
    if (cpu.pc < 0x100000) return table_p1[cpu.pc >> 1];
    if ((cpu.pc & 0xFE0000) == 0xC00000) return table_bios[(cpu.pc - 0xC00000) >> 1];
    return nullptr;
}

// A step that has more to do than interpret one instruction: events or an
// interrupt are due, the CPU is stopped, a trace hook is set, or translated
// functions may be registered. Returns whether the interpreter still runs
// an instruction.
[[gnu::noinline]] bool step_slow(CpuState& cpu) {
    // The usual step leaves the pc as the processor has it: cleared here
    // before anything looks at it (an interrupt stacks it).
    cpu.pc &= 0xFFFFFF;
    if (rc_cycle_limit == LOOK_NOW) rc_cycle_limit = parked_limit;
    // Every frame starts here (the limit is cleared), as does every event:
    // a ROM set loaded since the fetch pages were built is picked up.
    bus_fetch_check();
    if (cpu.cycles >= rc_cycle_limit || rc_irq_level > cpu.int_mask) {
        rc_event(cpu);
        if (rc_exit) return false;
    }
    if (cpu.stopped) {
        cpu.cycles = rc_cycle_limit;
        return false;
    }
    if (rc_trace) rc_trace(cpu);
    if (!rc_interpreter_only) {
        if (const RcFunction function = translated(cpu)) {
            ++rc_recompiled_steps;
            function(cpu);
            return false;
        }
    }
    return true;
}

// Whether a step has more to do than interpret one instruction (the
// registry is looked at only while something is registered). An
// interrupt pending above the mask, or a stopped processor, needs no test
// here: the scheduler's limit covers every raise, and the core reports the
// instructions that lower the mask or stop (status_changed above), which
// bring the limit forward.
[[gnu::always_inline]] inline bool attention(const CpuState& cpu) {
    return cpu.cycles >= rc_cycle_limit || (reinterpret_cast<uintptr_t>(rc_trace) | registry_used);
}

// A step with more to do, then (unless it was taken by an event, a stopped
// processor or a translated function) one interpreted instruction at the
// speed set. The core reads the opcode (ROM in place through its fetch
// pages) and charges the expected whole cost (its base count and the
// correction) first: the bus times the instruction's writes back from its
// end.
[[gnu::noinline]] void step_attended(CpuState& cpu) {
    if (!step_slow(cpu)) return;
    ++rc_interpreted_steps;
    m68k_execute_charged(cpu, cpu_turbo);
}

// One runtime step; rc_run and rc_call loop over it without a call per step.
// The usual path (no event due, not stopped, no trace, interpreter only) is
// a few compares and the core's call, which leaves bits 24-31 of the pc for
// the next step to clear.
[[gnu::always_inline]] inline void step(CpuState& cpu) {
    if (attention(cpu)) [[unlikely]] return step_attended(cpu);
    ++rc_interpreted_steps;
    m68k_execute_charged_back_to_back(cpu, cpu_turbo);
}

}  // namespace

void rc_step(CpuState& cpu) { step(cpu); }

void rc_look_by(int64_t t) {
    if (t < 0) return;
    int64_t& limit = rc_cycle_limit == LOOK_NOW ? parked_limit : rc_cycle_limit;
    if (t < limit) limit = t;
}

void rc_run(CpuState& cpu) {
    while (!rc_exit) step(cpu);
}

int rc_call(CpuState& cpu, uint32_t target, uint32_t return_address) {
    const uint32_t base = cpu.a[7] + 4;
    cpu.pc = target & 0xFFFFFF;
    bus_fetch_check();
    for (;;) {
        cpu.pc &= 0xFFFFFF;  // the usual step may leave bits 24-31
        if (cpu.pc == return_address && cpu.a[7] == base) return 1;
        if (rc_exit || cpu.a[7] > base) return 0;
        step(cpu);
    }
}

void rc_interpreter_init() {
    m68k_init();
    m68k_on_status_change = status_changed;
}

uint32_t rc_interpreter_step(CpuState& cpu) {
    m68k_execute_charged(cpu, cpu_turbo);
    return cpu.pc;
}
