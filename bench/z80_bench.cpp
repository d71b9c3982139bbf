// Z80 core speed: clock cycles per second. The loop services the pins the
// way the sound board does: a memory read or write through an array, an
// I/O request through a small switch. The board needs 4 M cycles per
// emulated second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

#include "board/cores/z80.h"

namespace {

struct Bench {
    Z80 cpu{};
    uint64_t pins = 0;
    std::array<uint8_t, 65536> mem{};
    uint8_t latch = 0;
    bool ok = false;

    Bench() {
        if (std::FILE* f = std::fopen(Z80_BENCH_PROGRAM, "rb")) {
            ok = std::fread(mem.data(), 1, mem.size(), f) > 0;
            std::fclose(f);
        }
        pins = z80_init(cpu);
    }
};

void BM_Z80Ticks(benchmark::State& state) {
    static Bench b;
    if (!b.ok) {
        state.SkipWithError("no benchmark program");
        return;
    }
    constexpr int TICKS = 1 << 20;
    uint64_t pins = b.pins;
    for (auto _ : state) {
        for (int i = 0; i < TICKS; ++i) {
            pins = z80_tick(b.cpu, pins);
            if (pins & Z80_MREQ) {
                const uint16_t a = z80_addr(pins);
                if (pins & Z80_RD)
                    pins = z80_set_data(pins, b.mem[a]);
                else if (pins & Z80_WR)
                    b.mem[a] = z80_data(pins);
            } else if (pins & Z80_IORQ) {
                if (pins & Z80_WR)
                    b.latch = z80_data(pins);
                else
                    pins = z80_set_data(pins, 0xFF);
            }
        }
    }
    b.pins = pins;
    benchmark::DoNotOptimize(b.latch);
    state.SetItemsProcessed(state.iterations() * TICKS);
    state.counters["Mcycles/s"] =
        benchmark::Counter(double(state.iterations()) * TICKS / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80Ticks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
