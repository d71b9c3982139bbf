// ADPCM parts of the YM2610: six ADPCM-A channels playing 4-bit samples at
// a fixed rate, and the ADPCM-B (delta-T) channel with a variable rate.
// Both read the sample ROM through the board, high nibble first.
#include <algorithm>

#include "board/cores/ym2610.h"
#include "board/cores/ym2610_chip.h"

namespace ym {
namespace {

constexpr int16_t ADPCMA_STEP[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                                     55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                                     190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                                     658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
constexpr int8_t ADPCMA_INDEX[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
// ADPCM-B step size scale (in 1/64) by the nibble's magnitude.
constexpr int32_t ADPCMB_SCALE[8] = {57, 57, 57, 57, 77, 102, 128, 153};
// An ADPCM-A channel whose last nibble is sounding stops at its next
// decoding step and raises its end flag; one keyed off holds its last value
// until then too, without the flag.
constexpr uint8_t ENDING = 2;
constexpr uint8_t KEYED_OFF = 4;

// Output of channel c from its sample, its level, the total level and pan.
// The chip adds the channel and total attenuations (0.75 dB units) and
// turns the sum into a multiplier of 15/16 down to 8/16 and a shift, one
// more per eight units. At 0 dB a 12-bit sample comes out at 7.5 times its
// value, the two lowest bits cleared; from 63 units on the channel is mute.
void adpcma_scale(int c) {
    AdpcmA& a = chip.pa[c];
    int32_t vol = (31 - a.level) + (63 - chip.adpcma_total);
    int32_t v = 0;
    if (vol < 63) v = ((a.acc * 16 * (15 - (vol & 7))) >> (5 + (vol >> 3))) & ~3;
    a.out_left = (a.pan & 2) ? v : 0;
    a.out_right = (a.pan & 1) ? v : 0;
}

void adpcma_keyon(int c) {
    AdpcmA& a = chip.pa[c];
    const uint8_t* r = chip.regs + 0x100;
    a.addr = ((uint32_t{r[0x18 + c]} << 8) | r[0x10 + c]) << 8;
    a.end = (uint32_t{r[0x28 + c]} << 8) | r[0x20 + c];
    a.acc = 0;
    a.step = 0;
    a.low = 0;
    a.playing = 1;
    adpcma_scale(c);
}

void adpcma_decode(int c) {
    AdpcmA& a = chip.pa[c];
    uint32_t nibble;
    if (!a.low) {
        a.data = vx_ym_rom(YM_ACCESS_ADPCM_A, a.addr & 0xFFFFFF);
        nibble = a.data >> 4;
    } else {
        nibble = a.data & 15;
    }
    int32_t step = ADPCMA_STEP[a.step];
    int32_t delta = ((2 * static_cast<int32_t>(nibble & 7) + 1) * step) >> 3;
    if (nibble & 8) delta = -delta;
    // The accumulator is 12 bits wide and wraps.
    int32_t acc = (a.acc + delta) & 0xFFF;
    a.acc = acc >= 0x800 ? acc - 0x1000 : acc;
    a.step = static_cast<uint8_t>(std::clamp(a.step + ADPCMA_INDEX[nibble & 7], 0, 48));
    adpcma_scale(c);
    if (!a.low) {
        a.low = 1;
        return;
    }
    a.low = 0;
    // The channel ends after the last byte of its end unit has been heard.
    if ((a.addr & 0xFF) == 0xFF && ((a.addr >> 8) & 0xFFFF) == a.end) a.playing = ENDING;
    a.addr = (a.addr + 1) & 0xFFFFFF;
}

// Back to the start address with the decoder cleared.
void adpcmb_start() {
    AdpcmB& b = chip.pb;
    b.addr = b.start << 8;
    b.delta = 127;
    b.low = 0;
    b.acc = 0;
    b.prev = 0;
    b.pos = 0;
    b.playing = 1;
}

void adpcmb_end_flag() {
    if (!(chip.adpcm_mask & 0x80)) chip.adpcm_status |= 0x80;
}

// One step of the decoder: the next nibble moves the sample on. The end
// address is passed with the low nibble of the end unit's last byte: there
// the channel stops without playing it, or, repeating, starts over from
// the start address at once (that nibble then moves the cleared decoder).
void adpcmb_decode() {
    AdpcmB& b = chip.pb;
    uint32_t nibble;
    if (!b.low) {
        b.data = vx_ym_rom(YM_ACCESS_ADPCM_B, b.addr & 0xFFFFFF);
        nibble = b.data >> 4;
        b.low = 1;
    } else {
        nibble = b.data & 15;
        b.low = 0;
        if ((b.addr & 0xFF) == 0xFF && ((b.addr >> 8) & 0xFFFF) == b.end) {
            adpcmb_end_flag();
            if (!b.repeat) {
                b.playing = 0;
                b.acc = b.prev = 0;
                return;
            }
            adpcmb_start();
        } else {
            b.addr = (b.addr + 1) & 0xFFFFFF;
        }
    }
    int32_t diff = ((2 * static_cast<int32_t>(nibble & 7) + 1) * b.delta) >> 3;
    b.prev = b.acc;
    b.acc = std::clamp(b.acc + ((nibble & 8) ? -diff : diff), -32768, 32767);
    b.delta = std::clamp((b.delta * ADPCMB_SCALE[nibble & 7]) >> 6, 127, 24576);
}

}  // namespace

void adpcm_reset() {
    for (auto& a : chip.pa) a = AdpcmA{};
    chip.pb = AdpcmB{};
    chip.pb.delta = 127;
    chip.adpcma_div = 0;
    chip.adpcma_total = 0;
}

void adpcma_write(uint8_t addr, uint8_t data) {
    if (addr == 0x00) {
        for (int c = 0; c < 6; ++c) {
            if (!(data & (1 << c))) continue;
            if (data & 0x80) {
                // Keyed off: the value heard now lasts to the next decoding step.
                if (chip.pa[c].playing) chip.pa[c].playing = KEYED_OFF;
            } else {
                adpcma_keyon(c);
            }
        }
    } else if (addr == 0x01) {
        chip.adpcma_total = data & 63;
        for (int c = 0; c < 6; ++c) adpcma_scale(c);
    } else if (addr >= 0x08 && addr <= 0x0D) {
        int c = addr - 0x08;
        chip.pa[c].pan = data >> 6;
        chip.pa[c].level = data & 31;
        adpcma_scale(c);
    }
}

void adpcmb_write(uint8_t addr, uint8_t data) {
    AdpcmB& b = chip.pb;
    const uint8_t* r = chip.regs;
    switch (addr) {
    case 0x10:
        b.repeat = (data >> 4) & 1;
        if (data & 1) {
            b.playing = 0;
            b.acc = b.prev = 0;
        } else if (data & 0x80) {
            adpcmb_start();
        } else {
            b.playing = 0;
            b.acc = b.prev = 0;
        }
        break;
    case 0x11: b.pan = data >> 6; break;
    case 0x12:
    case 0x13: b.start = (uint32_t{r[0x13]} << 8) | r[0x12]; break;
    case 0x14:
    case 0x15: b.end = (uint32_t{r[0x15]} << 8) | r[0x14]; break;
    case 0x19:
    case 0x1A: b.delta_n = static_cast<uint16_t>((r[0x1A] << 8) | r[0x19]); break;
    case 0x1B: b.level = data; break;
    case 0x1C:
        chip.adpcm_mask = data & 0xBF;
        chip.adpcm_status &= static_cast<uint8_t>(~chip.adpcm_mask);
        break;
    default: break;
    }
}

void adpcm_render(int32_t& left, int32_t& right) {
    bool tick = ++chip.adpcma_div >= 3;
    if (tick) chip.adpcma_div = 0;
    for (int c = 0; c < 6; ++c) {
        AdpcmA& a = chip.pa[c];
        if (!a.playing) continue;
        if (tick) {
            if (a.playing == ENDING || a.playing == KEYED_OFF) {
                if (a.playing == ENDING && !(chip.adpcm_mask & (1 << c)))
                    chip.adpcm_status |= static_cast<uint8_t>(1 << c);
                a.playing = 0;
                a.acc = 0;
                adpcma_scale(c);
                continue;
            }
            adpcma_decode(c);
        }
        left += a.out_left;
        right += a.out_right;
    }
    AdpcmB& b = chip.pb;
    if (b.playing) {
        b.pos += b.delta_n;
        if (b.pos >= 0x10000) {
            b.pos -= 0x10000;
            adpcmb_decode();
        }
        if (b.playing) {
            int32_t s = b.prev + static_cast<int32_t>((static_cast<int64_t>(b.acc - b.prev) * b.pos) >> 16);
            int32_t v = (s * b.level) >> 9;
            if (b.pan & 2) left += v;
            if (b.pan & 1) right += v;
        }
    }
}

}  // namespace ym
