// The YM2610's ports, register routing, timers, status and interrupt, the
// per-sample mix and the saved state.
#include "board/cores/ym2610.h"

#include <cmath>
#include <cstring>

#include "board/cores/ym2610_chip.h"

namespace ym {

Chip chip;
uint16_t LOG_SIN[256];
uint16_t EXP[256];
uint16_t LOG_SIN_HALF[512];
uint16_t POW[POW_SIZE];
int32_t SSG_AMP[32];

void tables_init() {
    static bool built = false;
    if (built) return;
    built = true;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 256; ++i) {
        // Quarter sine as -log2, 8 fractional bits.
        double s = std::sin((2 * i + 1) * pi / 1024.0);
        LOG_SIN[i] = static_cast<uint16_t>(std::lround(-std::log2(s) * 256.0));
        // 2^-x for the fraction x = i / 256, scaled to 11 bits (1024..2047).
        EXP[i] = static_cast<uint16_t>(std::lround(std::exp2((255 - i) / 256.0) * 1024.0));
    }
    // The operator's lookups unrolled: the second quarter mirrors the first,
    // and the exponent's shift is folded into one table over every sum of a
    // sine value and an attenuation.
    for (int i = 0; i < 512; ++i) LOG_SIN_HALF[i] = LOG_SIN[(i & 0x100) ? (~i & 0xFF) : (i & 0xFF)];
    for (int x = 0; x < POW_SIZE; ++x) {
        int shift = x >> 8;
        POW[x] = static_cast<uint16_t>(shift < 16 ? (EXP[x & 0xFF] << 2) >> shift : 0);
    }
    // The SSG's DAC levels as measured on the chip, over the envelope's 32
    // steps (a fixed volume v sits at step 2v + 1). They drift from an even
    // 1.5 dB per step: volume 2 is 1.6 dB and volume 10 0.5 dB louder than
    // that. Scaled so that three channels at full level just fit 15 bits.
    constexpr int32_t MEASURED[32] = {0,    32,   78,   141,  178,  222,  262,  306,   369,   441,  509,
                                      585,  701,  836,  965,  1112, 1334, 1595, 1853,  2146,  2576, 3081,
                                      3576, 4135, 5000, 6006, 7005, 8119, 9853, 11848, 13848, 16383};
    for (int i = 0; i < 32; ++i) SSG_AMP[i] = static_cast<int32_t>((MEASURED[i] * 10922 + 8191) / 16383);
}

namespace {

// Data writes keep the chip busy: the FM operator registers longest.
int32_t busy_clocks(int part, uint8_t addr) {
    bool fm = part == 0 ? addr >= 0x20 : addr >= 0x30;
    if (fm && addr < 0xA0) return 83;
    return 47;
}

int32_t timer_a_clocks() {
    uint32_t na = (uint32_t{chip.regs[0x24]} << 2) | (chip.regs[0x25] & 3);
    return static_cast<int32_t>(144 * (1024 - na));
}

int32_t timer_b_clocks() { return static_cast<int32_t>(144 * 16 * (256 - chip.regs[0x26])); }

void irq_update() {
    uint8_t level = (chip.status & 3) ? 1 : 0;
    if (level != chip.irq) {
        chip.irq = level;
        vx_ym_irq(level);
    }
}

void mode_write(uint8_t data) {
    uint8_t old = chip.mode;
    chip.mode = data;
    if (data & 0x10) chip.status &= static_cast<uint8_t>(~1);
    if (data & 0x20) chip.status &= static_cast<uint8_t>(~2);
    irq_update();
    if ((data ^ old) & 1) vx_ym_timer(0, (data & 1) ? timer_a_clocks() : -1);
    if ((data ^ old) & 2) vx_ym_timer(1, (data & 2) ? timer_b_clocks() : -1);
    if ((data ^ old) & 0xC0) fm_refresh(2);
}

void data_write(int part, uint8_t data) {
    uint8_t addr = chip.addr[part];
    chip.regs[part * 0x100 + addr] = data;
    if (part == 0) {
        if (addr < 0x10)
            ssg_write(addr, data);
        else if (addr < 0x20)
            adpcmb_write(addr, data);
        else if (addr == 0x27)
            mode_write(data);
        else
            fm_write(0, addr, data);
    } else {
        if (addr < 0x30)
            adpcma_write(addr, data);
        else
            fm_write(1, addr, data);
    }
    vx_ym_busy_until(busy_clocks(part, addr));
}

}  // namespace
}  // namespace ym

using namespace ym;

void ym_core_init() {
    tables_init();
    std::memset(&chip, 0, sizeof chip);
    fm_reset();
    ssg_reset();
    adpcm_reset();
}

void ym_reset() {
    tables_init();  // in case the board resets before constructing
    std::memset(&chip, 0, sizeof chip);
    fm_reset();
    ssg_reset();
    adpcm_reset();
    vx_ym_timer(0, -1);
    vx_ym_timer(1, -1);
    vx_ym_irq(0);
}

uint8_t ym_read(int port) {
    switch (port & 3) {
    case 0: return static_cast<uint8_t>((chip.status & 3) | (vx_ym_busy() ? 0x80 : 0));
    case 1: return chip.addr[0] < 0x10 ? chip.regs[chip.addr[0]] : 0;
    case 2: return chip.adpcm_status;
    default: return 0;
    }
}

void ym_write(int port, uint8_t data) {
    int part = (port >> 1) & 1;
    if (port & 1)
        data_write(part, data);
    else
        chip.addr[part] = data;
}

void ym_generate(int32_t out[3]) {
    int32_t left = 0, right = 0;
    fm_render(left, right);
    if (chip.csm_keyed) fm_release_csm();
    adpcm_render(left, right);
    // The chip's output is 16 bits wide: this is the one place it clips.
    out[0] = left < -32768 ? -32768 : left > 32767 ? 32767 : left;
    out[1] = right < -32768 ? -32768 : right > 32767 ? 32767 : right;
    out[2] = ssg_render();
}

void ym_ssg_clock(int n) { ssg_clock(n); }

void ym_timer_expired(int t) {
    if (t == 0) {
        if (chip.mode & 4) chip.status |= 1;
        if ((chip.mode & 0xC0) == 0x80) fm_keyon_csm();
        if (chip.mode & 1) vx_ym_timer(0, timer_a_clocks());
    } else {
        if (chip.mode & 8) chip.status |= 2;
        if (chip.mode & 2) vx_ym_timer(1, timer_b_clocks());
    }
    irq_update();
}

size_t ym_state_size() { return sizeof(Chip); }

void ym_state_save(uint8_t* out) { std::memcpy(out, &chip, sizeof chip); }

void ym_state_load(const uint8_t* in) {
    std::memcpy(&chip, in, sizeof chip);
    // States saved before the tremolo rested at its full depth hold 0 there.
    if (!chip.lfo_on) chip.lfo_am = 126;
    // States saved when the LFO stepped every divider samples hold a count
    // of 0 .. divider - 1, which reads as the sub-counter as it is: their
    // next step comes one sample late, the chip's cadence after it.
}
