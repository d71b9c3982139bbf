// Speed of the 68000 core: emulated instructions per second on a game-like
// instruction mix, through a bus shaped like the board's (a switch on
// address bits 20-23 into arrays), and the same for an interpreter of the
// classic table-driven kind (m68k_classic.cpp) as the yardstick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "board/board.h"
#include "board/cores/m68k.h"
#include "board/rc_cycles.h"
#include "m68k_classic.h"

namespace {

std::vector<uint16_t> rom(0x80000);  // 1 MiB of program, host-order words
// The same program in the 68000's byte order, where the core fetches its
// instructions from (the board's ROM arrays are kept this way).
std::vector<uint8_t> rom_bytes(0x100000);
uint8_t ram[0x10000];                // work RAM in 68000 byte order
uint8_t backup[0x10000];
uint64_t unmapped;

bool load_program() {
    std::ifstream f(M68K_BENCH_PROGRAM, std::ios::binary);
    if (!f) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 1 < bytes.size() && i / 2 < rom.size(); i += 2) {
        rom[i / 2] = static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]);
        rom_bytes[i] = bytes[i];
        rom_bytes[i + 1] = bytes[i + 1];
    }
    // ROM answers reads with no side effect: the core may fetch from it
    // directly.
    for (uint32_t page = 0; page < 0x100000 >> M68K_FETCH_PAGE_BITS; ++page)
        m68k_fetch_page[page] = rom_bytes.data() + (page << M68K_FETCH_PAGE_BITS);
    return true;
}

}  // namespace

uint16_t m68k_read_memory_16(uint32_t a) {
    switch ((a >> 20) & 0xF) {
    case 0x0: return rom[(a & 0xFFFFF) >> 1];
    case 0x1: return static_cast<uint16_t>(ram[a & 0xFFFF] << 8 | ram[(a + 1) & 0xFFFF]);
    case 0xD: return static_cast<uint16_t>(backup[a & 0xFFFF] << 8 | backup[(a + 1) & 0xFFFF]);
    default: ++unmapped; return 0xFFFF;
    }
}
uint8_t m68k_read_memory_8(uint32_t a) {
    switch ((a >> 20) & 0xF) {
    case 0x0: { const uint16_t w = rom[(a & 0xFFFFF) >> 1]; return static_cast<uint8_t>(a & 1 ? w : w >> 8); }
    case 0x1: return ram[a & 0xFFFF];
    case 0xD: return backup[a & 0xFFFF];
    default: ++unmapped; return 0xFF;
    }
}
uint32_t m68k_read_memory_32(uint32_t a) {
    return static_cast<uint32_t>(m68k_read_memory_16(a)) << 16 | m68k_read_memory_16(a + 2);
}
void m68k_write_memory_8(uint32_t a, uint8_t v) {
    switch ((a >> 20) & 0xF) {
    case 0x1: ram[a & 0xFFFF] = v; break;
    case 0xD: backup[a & 0xFFFF] = v; break;
    default: ++unmapped; break;
    }
}
void m68k_write_memory_16(uint32_t a, uint16_t v) {
    switch ((a >> 20) & 0xF) {
    case 0x1: ram[a & 0xFFFF] = static_cast<uint8_t>(v >> 8); ram[(a + 1) & 0xFFFF] = static_cast<uint8_t>(v); break;
    case 0xD: backup[a & 0xFFFF] = static_cast<uint8_t>(v >> 8); backup[(a + 1) & 0xFFFF] = static_cast<uint8_t>(v); break;
    default: ++unmapped; break;
    }
}
void m68k_write_memory_32(uint32_t a, uint32_t v) {
    m68k_write_memory_16(a, static_cast<uint16_t>(v >> 16));
    m68k_write_memory_16(a + 2, static_cast<uint16_t>(v));
}
void m68k_reset_instruction() {}

namespace {

void setup(CpuState& cpu) {
    m68k_init();
    std::fill(std::begin(ram), std::end(ram), uint8_t{0});
    // Power-on: supervisor mode, interrupts masked, SSP and PC from the
    // first two vectors.
    cpu = CpuState{};
    cpu.supervisor = 1;
    cpu.int_mask = 7;
    cpu.a[7] = m68k_read_memory_32(0);
    cpu.pc = m68k_read_memory_32(4);
}

// The core alone, as the interpreter loop drives it.
void BM_m68k_execute(benchmark::State& state) {
    if (!load_program()) {
        state.SkipWithError("bench program missing");
        return;
    }
    CpuState cpu;
    setup(cpu);
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) cycles += m68k_execute(cpu);
    }
    benchmark::DoNotOptimize(cycles);
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["emulated_MHz"] =
        benchmark::Counter(static_cast<double>(cycles) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_m68k_execute);

// The core plus what the runtime does per step: base cycles and the cycle
// correction worked out before each instruction.
void BM_m68k_execute_with_correction(benchmark::State& state) {
    if (!load_program()) {
        state.SkipWithError("bench program missing");
        return;
    }
    CpuState cpu;
    setup(cpu);
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const uint16_t op = m68k_read_memory_16(cpu.pc);
            const int base = m68k_cycles(op);
            const int k = rc_cycle_correction(cpu, op);
            cycles += base + k;
            cycles += m68k_execute(cpu) - base;
        }
    }
    benchmark::DoNotOptimize(cycles);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_m68k_execute_with_correction);

// The classic interpreter on the same program. Before timing it, both run
// the same stretch of the program from the same start and must agree on
// every register, so that the two really do the same work.
void BM_classic_execute(benchmark::State& state) {
    if (!load_program()) {
        state.SkipWithError("bench program missing");
        return;
    }
    constexpr int CHECK = 200000;
    CpuState cpu;
    setup(cpu);
    for (int i = 0; i < CHECK; ++i) m68k_execute(cpu);
    std::fill(std::begin(ram), std::end(ram), uint8_t{0});
    classic_reset(m68k_read_memory_32(0), m68k_read_memory_32(4));
    classic_run(CHECK);
    bool same = !classic_halted() && classic_register(16) == cpu.pc;
    for (int i = 0; i < 8; ++i) same = same && classic_register(i) == cpu.d[i] && classic_register(8 + i) == cpu.a[i];
    if (!same) {
        state.SkipWithError("the classic interpreter does not follow the core on the program");
        return;
    }
    int64_t cycles = 0;
    for (auto _ : state) cycles = classic_run(1000);
    benchmark::DoNotOptimize(cycles);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_classic_execute);

}  // namespace

BENCHMARK_MAIN();
