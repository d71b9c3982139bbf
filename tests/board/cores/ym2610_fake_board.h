// A stand-in for the sound board as our YM2610 core sees it: a clock counted
// in chip clocks, the two timers, the busy end, the IRQ line and a sample ROM.
// Used by the core's tests and its benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fake_ym {

struct Board {
    int64_t now = 0;              // chip clocks since power-on
    int64_t timer[2] = {-1, -1};  // expiry clock, -1 when stopped
    int64_t timer_started[2] = {-1, -1};
    int64_t busy_end = 0;
    int irq = 0;
    int irq_calls = 0;
    std::vector<int64_t> expiries[2];                   // clocks at which each timer expired
    std::vector<uint8_t> rom;                           // the ADPCM region
    uint64_t rom_reads[2] = {0, 0};                     // by access class
    uint32_t rom_lowest[2] = {0xFFFFFFFF, 0xFFFFFFFF};  // address range read
    uint32_t rom_highest[2] = {0, 0};
};

extern Board board;

// Build the core's tables once, clear the board and reset the chip.
void power_on();
// One register write: the address to port 2 * part, the data to the next.
void write(int part, uint8_t addr, uint8_t data);
// Move the clock forward, expiring due timers in time order on the way.
void advance(int64_t clocks);
// One output sample: the clock moves by one sample period, then the chip
// produces it.
void sample(int32_t out[3]);
// n samples of one output (0 left, 1 right, 2 SSG).
std::vector<int32_t> render(int n, int output);

// A mono 16-bit WAV of the samples (scaled by gain) at `path`.
void write_wav(const std::string& path, const std::vector<int32_t>& samples, double gain = 1.0);

}  // namespace fake_ym
