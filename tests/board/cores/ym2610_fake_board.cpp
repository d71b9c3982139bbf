/*
 * Simulates the sound board that the YM2610 core talks to, for tests: a clock counted in chip
 * clocks, two timers, a busy end, the IRQ line and a sample ROM with read counters. Tests call
 * power_on, then write registers and render samples. Each sample first moves the clock one sample
 * period, firing due timers in time order through ym_timer_expired, then calls ym_generate. The
 * core calls back into the vx_ym_* functions to arm timers, set busy, drive IRQ and read the ROM.
 */
#include "board/cores/ym2610_fake_board.h"

#include <algorithm>
#include <cstdio>

#include "board/cores/ym2610.h"

namespace fake_ym {

Board board;

void power_on() {
    static bool built = false;
    if (!built) {
        ym_core_init();
        built = true;
    }
    // The ROM is moved out and back so that resetting the board keeps the test's sample data.
    std::vector<uint8_t> rom = std::move(board.rom);
    board = Board{};
    board.rom = std::move(rom);
    ym_reset();
    // Zeroed after ym_reset, so IRQ calls made during the reset are not counted.
    board.irq_calls = 0;
}

void write(int part, uint8_t addr, uint8_t data) {
    ym_write(part * 2, addr);
    ym_write(part * 2 + 1, data);
}

void advance(int64_t clocks) {
    int64_t end = board.now + clocks;
    for (;;) {
        int t = -1;
        // Picks the earliest timer due by the end; on a tie the strict comparison keeps timer 0.
        for (int i = 0; i < 2; ++i)
            if (board.timer[i] >= 0 && board.timer[i] <= end && (t < 0 || board.timer[i] < board.timer[t])) t = i;
        if (t < 0) break;
        // The clock sits at the expiry and the timer is stopped before the callback, so a timer
        // re-armed inside ym_timer_expired counts from the expiry and can fire again within this
        // advance.
        board.now = board.timer[t];
        board.timer[t] = -1;
        board.expiries[t].push_back(board.now);
        ym_timer_expired(t);
    }
    board.now = end;
}

void sample(int32_t out[3]) {
    advance(YM_CLOCKS_PER_SAMPLE);
    ym_generate(out);
}

std::vector<int32_t> render(int n, int output) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    int32_t out[3];
    for (auto& x : v) {
        sample(out);
        x = out[output];
    }
    return v;
}

void write_wav(const std::string& path, const std::vector<int32_t>& samples, double gain) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    // Header declares 55555 Hz, mono, 16-bit samples.
    u32(55555);
    u32(55555 * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (int32_t s : samples) {
        double v = std::clamp(s * gain, -32768.0, 32767.0);
        int16_t x = static_cast<int16_t>(v);
        std::fwrite(&x, 2, 1, f);
    }
    std::fclose(f);
}

}  // namespace fake_ym

// The board's side of the core's interface.
void vx_ym_timer(int timer, int32_t duration_clocks) {
    using fake_ym::board;
    // A negative duration stops the timer.
    board.timer[timer] = duration_clocks < 0 ? -1 : board.now + duration_clocks;
    board.timer_started[timer] = duration_clocks < 0 ? -1 : board.now;
}

void vx_ym_busy_until(int32_t clocks) { fake_ym::board.busy_end = fake_ym::board.now + clocks; }

bool vx_ym_busy() { return fake_ym::board.now < fake_ym::board.busy_end; }

void vx_ym_irq(int asserted) {
    fake_ym::board.irq = asserted;
    ++fake_ym::board.irq_calls;
}

uint8_t vx_ym_rom(int access_class, uint32_t address) {
    using fake_ym::board;
    // Only the access class's low bit picks the counter.
    int k = access_class & 1;
    ++board.rom_reads[k];
    address &= 0xFFFFFF;
    board.rom_lowest[k] = std::min(board.rom_lowest[k], address);
    board.rom_highest[k] = std::max(board.rom_highest[k], address);
    // Addresses past the ROM's end read as 0.
    return address < board.rom.size() ? board.rom[address] : 0;
}
